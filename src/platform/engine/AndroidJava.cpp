#include "platform/engine/AndroidJava.h"

#include <filesystem>
#include <fstream>

#include "platform/engine/Application.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

using ClassTable = std::map<std::string, std::map<std::string, JavaStaticMethod>>;

std::string ArgText(const JavaArgs& args, size_t i, const char* method) {
  if (i >= args.size() || !std::holds_alternative<std::string>(args[i]))
    throw AndroidJavaException(std::string("java.lang.IllegalArgumentException: ") + method + " expects a String argument");
  return std::get<std::string>(args[i]);
}

// The packaged asset at a relative path, as the Android asset manager finds it: only paths
// inside the packaged folder resolve (no absolute paths, no "..").
std::optional<fs::path> PackagedAsset(const std::string& rel) {
  const std::string& root = Application::streamingAssetsPath();
  if (root.empty() || rel.empty() || rel.front() == '/') return std::nullopt;
  fs::path p(rel);
  for (const auto& part : p)
    if (part == "..") return std::nullopt;
  fs::path full = fs::path(root) / p;
  std::error_code ec;
  if (!fs::is_regular_file(full, ec)) return std::nullopt;
  return full;
}

void RegisterDefaults(ClassTable& t) {
  auto& app = t[AndroidJavaRegistry::kApplicationClass];
  // long getFileSize(String path): the size of a packaged asset, -1 when there is none.
  app["getFileSize"] = [](const JavaArgs& args) -> JavaValue {
    auto asset = PackagedAsset(ArgText(args, 0, "getFileSize"));
    if (!asset) return JavaValue(int64_t{-1});
    std::error_code ec;
    auto size = fs::file_size(*asset, ec);
    if (ec) return JavaValue(int64_t{-1});
    return JavaValue(static_cast<int64_t>(size));
  };
  // byte[] getNativeStreamFromAssets(String path): the whole asset, null when there is none.
  app["getNativeStreamFromAssets"] = [](const JavaArgs& args) -> JavaValue {
    auto asset = PackagedAsset(ArgText(args, 0, "getNativeStreamFromAssets"));
    if (!asset) return JavaValue(std::monostate{});
    std::ifstream in(*asset, std::ios::binary);
    if (!in) return JavaValue(std::monostate{});
    JavaBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return JavaValue(std::move(bytes));
  };
}

struct Registry {
  std::mutex mutex;
  ClassTable classes;
  Registry() { RegisterDefaults(classes); }
};

Registry& R() {
  static Registry registry;
  return registry;
}

}  // namespace

void AndroidJavaRegistry::RegisterStatic(const std::string& className, const std::string& method, JavaStaticMethod fn) {
  std::lock_guard lock(R().mutex);
  R().classes[className][method] = std::move(fn);
}

void AndroidJavaRegistry::RemoveClass(const std::string& className) {
  std::lock_guard lock(R().mutex);
  R().classes.erase(className);
}

bool AndroidJavaRegistry::HasClass(const std::string& className) {
  std::lock_guard lock(R().mutex);
  return R().classes.count(className) != 0;
}

bool AndroidJavaRegistry::HasStatic(const std::string& className, const std::string& method) {
  std::lock_guard lock(R().mutex);
  auto it = R().classes.find(className);
  return it != R().classes.end() && it->second.count(method) != 0;
}

JavaValue AndroidJavaRegistry::Invoke(const std::string& className, const std::string& method, const JavaArgs& args) {
  JavaStaticMethod fn;
  {
    std::lock_guard lock(R().mutex);
    auto it = R().classes.find(className);
    if (it == R().classes.end())
      throw AndroidJavaException("java.lang.ClassNotFoundException: " + className);
    auto m = it->second.find(method);
    if (m == it->second.end())
      throw AndroidJavaException("java.lang.NoSuchMethodError: no static method \"" + method + "\" in class " + className);
    fn = m->second;
  }
  return fn(args);
}

void AndroidJavaRegistry::Reset() {
  std::lock_guard lock(R().mutex);
  R().classes.clear();
  RegisterDefaults(R().classes);
}

void ThrowJavaCast(const std::string& where, const char* wanted) {
  throw AndroidJavaException("java.lang.ClassCastException: result of " + where + " is not a " + wanted);
}

}  // namespace engine
