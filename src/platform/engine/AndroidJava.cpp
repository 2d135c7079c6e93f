/*
 * Keeps one process-wide table of simulated Java classes behind a single mutex, and runs the C++
 * callables stored in it. A call looks its class and member up under the lock, copies the callable
 * out, releases the lock and then runs the copy, so a callable may itself register, look up or
 * remove classes. A failed lookup raises AndroidJavaException with Java's own error name in the
 * text. Fields of an object are guarded by that object's own mutex, not by the table's.
 */
#include "platform/engine/AndroidJava.h"

#include <filesystem>
#include <fstream>

#include "platform/engine/Application.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Members are keyed by name alone, so there are no overloads: a callable has to tell argument
// lists apart itself. Statics and instance methods sit in separate maps, so one name may be used
// in both.
struct ClassDef {
  std::map<std::string, JavaStaticMethod> statics;
  std::map<std::string, JavaValue> staticFields;
  std::map<std::string, JavaInstanceMethod> methods;
  JavaConstructor constructor;
};
using ClassTable = std::map<std::string, ClassDef>;

// A missing argument, a null and a value of another type all raise the same exception; nothing is
// converted to text.
std::string ArgText(const JavaArgs& args, size_t i, const char* method) {
  if (i >= args.size() || !std::holds_alternative<std::string>(args[i]))
    throw AndroidJavaException(std::string("java.lang.IllegalArgumentException: ") + method +
                               " expects a String argument");
  return std::get<std::string>(args[i]);
}

// The packaged asset at a relative path, as the Android asset manager finds it: only paths
// inside the packaged folder resolve (no absolute paths, no "..").
std::optional<fs::path> PackagedAsset(const std::string& rel) {
  const std::string& root = Application::streamingAssetsPath();
  // The leading '/' has to be refused here because joining an absolute path to the root with
  // operator/ would drop the root and leave the absolute path.
  if (root.empty() || rel.empty() || rel.front() == '/') return std::nullopt;
  fs::path p(rel);
  // Compares whole path components, so "a..b/c" passes while "a/../b" is refused, even though it
  // would stay inside the folder.
  for (const auto& part : p)
    if (part == "..") return std::nullopt;
  fs::path full = fs::path(root) / p;
  // The error_code overload reports a file system error as "not a regular file" instead of
  // throwing.
  std::error_code ec;
  if (!fs::is_regular_file(full, ec)) return std::nullopt;
  return full;
}

// Works on the table it is given and must not call R(): the first run happens inside the Registry
// constructor, while R()'s static is still being initialised.
void RegisterDefaults(ClassTable& t) {
  // Indexing alone creates the empty class, so HasClass finds it and New builds it when given no
  // arguments.
  t[AndroidJavaRegistry::kActivityClass];
  t[AndroidJavaRegistry::kPlayerClass].staticFields["currentActivity"] =
      JavaValue(std::make_shared<JavaInstance>(AndroidJavaRegistry::kActivityClass));
  auto& app = t[AndroidJavaRegistry::kApplicationClass].statics;
  // long getFileSize(String path): the size of a packaged asset, -1 when there is none.
  app["getFileSize"] = [](const JavaArgs& args) -> JavaValue {
    auto asset = PackagedAsset(ArgText(args, 0, "getFileSize"));
    // The explicit int64_t picks the variant's long alternative; a plain -1 would be stored as an
    // int.
    if (!asset) return JavaValue(int64_t{-1});
    std::error_code ec;
    auto size = fs::file_size(*asset, ec);
    if (ec) return JavaValue(int64_t{-1});
    return JavaValue(static_cast<int64_t>(size));
  };
  // byte[] getNativeStreamFromAssets(String path): the whole asset, null when there is none.
  app["getNativeStreamFromAssets"] = [](const JavaArgs& args) -> JavaValue {
    auto asset = PackagedAsset(ArgText(args, 0, "getNativeStreamFromAssets"));
    // monostate is the bridge's null, which a caller asking for std::optional<JavaBytes> reads as
    // nullopt. An empty asset gives an empty array instead.
    if (!asset) return JavaValue(std::monostate{});
    std::ifstream in(*asset, std::ios::binary);
    if (!in) return JavaValue(std::monostate{});
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    JavaBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return JavaValue(std::move(bytes));
  };
}

struct Registry {
  std::mutex mutex;
  ClassTable classes;
  Registry() { RegisterDefaults(classes); }
};

// Built on first use, so registrations made during static initialisation in other source files
// find a ready table.
Registry& R() {
  static Registry registry;
  return registry;
}

}  // namespace

// Creates the class when it is new and replaces an earlier callable of the same name. A call that
// has already copied the old one finishes with it.
void AndroidJavaRegistry::RegisterStatic(const std::string& className, const std::string& method, JavaStaticMethod fn) {
  std::lock_guard lock(R().mutex);
  R().classes[className].statics[method] = std::move(fn);
}

void AndroidJavaRegistry::SetStaticField(const std::string& className, const std::string& field, JavaValue value) {
  std::lock_guard lock(R().mutex);
  R().classes[className].staticFields[field] = std::move(value);
}

JavaValue AndroidJavaRegistry::GetStaticField(const std::string& className, const std::string& field) {
  std::lock_guard lock(R().mutex);
  // Uses find rather than operator[], which would add the unknown class and hide the error from
  // later lookups.
  auto it = R().classes.find(className);
  if (it == R().classes.end()) throw AndroidJavaException("java.lang.ClassNotFoundException: " + className);
  auto f = it->second.staticFields.find(field);
  if (f == it->second.staticFields.end())
    throw AndroidJavaException("java.lang.NoSuchFieldError: no static field \"" + field + "\" in class " + className);
  // The value is copied while the lock is still held. For an object field this copies the
  // reference, so callers share one instance.
  return f->second;
}

void AndroidJavaRegistry::RegisterConstructor(const std::string& className, JavaConstructor fn) {
  std::lock_guard lock(R().mutex);
  R().classes[className].constructor = std::move(fn);
}

void AndroidJavaRegistry::RegisterMethod(const std::string& className, const std::string& method,
                                         JavaInstanceMethod fn) {
  std::lock_guard lock(R().mutex);
  R().classes[className].methods[method] = std::move(fn);
}

// Without a registered constructor only an empty argument list is accepted. If the constructor
// throws, the exception passes to the caller and no object is returned.
JavaObjectRef AndroidJavaRegistry::New(const std::string& className, const JavaArgs& args) {
  JavaConstructor ctor;
  {
    std::lock_guard lock(R().mutex);
    auto it = R().classes.find(className);
    if (it == R().classes.end()) throw AndroidJavaException("java.lang.ClassNotFoundException: " + className);
    // Copied so that it can run after the lock is released; the mutex is not recursive, and a
    // constructor that used the registry under it would deadlock.
    ctor = it->second.constructor;
  }
  auto self = std::make_shared<JavaInstance>(className);
  if (ctor) {
    ctor(*self, args);
  } else if (!args.empty()) {
    throw AndroidJavaException("java.lang.NoSuchMethodError: no constructor of " + className + " takes " +
                               std::to_string(args.size()) + " arguments");
  }
  return self;
}

// The class is looked up by name on each call, so objects made earlier see methods registered or
// replaced later, and raise ClassNotFoundException once their class has been removed.
JavaValue AndroidJavaRegistry::InvokeMethod(JavaInstance& self, const std::string& method, const JavaArgs& args) {
  JavaInstanceMethod fn;
  {
    std::lock_guard lock(R().mutex);
    auto it = R().classes.find(self.className);
    if (it == R().classes.end()) throw AndroidJavaException("java.lang.ClassNotFoundException: " + self.className);
    auto m = it->second.methods.find(method);
    if (m == it->second.methods.end())
      throw AndroidJavaException("java.lang.NoSuchMethodError: no method \"" + method + "\" in class " +
                                 self.className);
    fn = m->second;
  }
  return fn(self, args);
}

// Existing objects keep their fields and class name, but their method calls fail until the class
// is registered again. An unknown name is ignored.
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
  return it != R().classes.end() && it->second.statics.count(method) != 0;
}

JavaValue AndroidJavaRegistry::Invoke(const std::string& className, const std::string& method, const JavaArgs& args) {
  JavaStaticMethod fn;
  {
    std::lock_guard lock(R().mutex);
    auto it = R().classes.find(className);
    if (it == R().classes.end()) throw AndroidJavaException("java.lang.ClassNotFoundException: " + className);
    auto m = it->second.statics.find(method);
    if (m == it->second.statics.end())
      throw AndroidJavaException("java.lang.NoSuchMethodError: no static method \"" + method + "\" in class " +
                                 className);
    fn = m->second;
  }
  return fn(args);
}

// Clearing and refilling happen under one lock, so no other thread sees the table without its
// defaults. "currentActivity" becomes a new object; references to the former one stay valid but
// are no longer the registered activity.
void AndroidJavaRegistry::Reset() {
  std::lock_guard lock(R().mutex);
  R().classes.clear();
  RegisterDefaults(R().classes);
}

// A second handler for the same method replaces the first. Returns the proxy so that registrations
// can be chained.
AndroidJavaProxy& AndroidJavaProxy::On(std::string method, Method fn) {
  methods_[std::move(method)] = std::move(fn);
  return *this;
}

// Runs the handler on the calling thread and reads the handler map without a lock, which is why
// On() must not run at the same time.
JavaValue AndroidJavaProxy::Invoke(const std::string& method, const JavaArgs& args) {
  auto it = methods_.find(method);
  if (it == methods_.end())
    throw AndroidJavaException("java.lang.NoSuchMethodError: " + javaInterface_ + " has no method \"" + method + "\"");
  return it->second(args);
}

// The reference stays valid only while some JavaObjectRef still holds the object; `what` names the
// member in the exception text.
JavaInstance& AndroidJavaObject::Self(const std::string& what) const {
  if (!ref_) throw AndroidJavaException("java.lang.NullPointerException: " + what + " on a null object");
  return *ref_;
}

JavaValue AndroidJavaObject::GetField(JavaInstance& self, const std::string& field) {
  std::lock_guard lock(self.mutex);
  auto it = self.fields.find(field);
  if (it == self.fields.end())
    throw AndroidJavaException("java.lang.NoSuchFieldError: no field \"" + field + "\" in class " + self.className);
  return it->second;
}

namespace detail {
// A null object becomes monostate rather than an empty JavaObjectRef, because the null checks in
// JavaCast look for monostate.
JavaValue ObjectToJava(const AndroidJavaObject& obj) {
  if (obj.isNull()) return JavaValue(std::monostate{});
  return JavaValue(obj.ref());
}
}  // namespace detail

void ThrowJavaCast(const std::string& where, const char* wanted) {
  throw AndroidJavaException("java.lang.ClassCastException: result of " + where + " is not a " + wanted);
}

}  // namespace engine
