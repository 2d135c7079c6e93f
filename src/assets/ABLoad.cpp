/*
 * Loads asset bundles from a patched copy at a given path when that file exists, otherwise from
 * the copy packaged with the app. Without a callback the bundle is read at once and returned; with
 * one, the call returns null and a task started through syncLoader delivers the bundle or an error
 * text through Answer. A reader holds a single callback, so it serves one such request at a time.
 * On Android the packaged copy is read through the Java application class instead of the file
 * system.
 */
#include "assets/ABLoad.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "assets/AssetPaths.h"
#include "assets/AssetThread.h"
#include "platform/engine/AndroidJava.h"
#include "platform/engine/Application.h"

namespace KivBundle {

namespace {

using engine::Application;
using engine::Platform;

// StripFilePrefix erases exactly 7 characters, the length of this text; change both together.
constexpr const char* kFilePrefix = "file://";

bool IsFile(const std::string& path) {
  // The error_code overload makes a failed lookup answer false instead of throwing.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

std::string StripFilePrefix(std::string url) {
  for (size_t p = url.find(kFilePrefix); p != std::string::npos; p = url.find(kFilePrefix)) url.erase(p, 7);
  return url;
}

std::optional<std::vector<uint8_t>> ReadAll(const std::string& path) {
  // Opening a directory as a stream can succeed on some systems, so the file type is tested first.
  // An empty file gives an empty vector, which callers can tell from a missing one.
  if (!IsFile(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The platforms whose sources carry the "file://" prefix: the Windows and macOS editors and
// players, iOS (for both copies) and Android (for the patched copy only). The desktop player
// of this build (Linux) is none of them.
bool PrefixedPlatform(Platform p) {
  return p == Platform::WindowsPlayer || p == Platform::Editor || p == Platform::IPhone;
}

std::string StatusText(const std::shared_ptr<engine::AssetBundle>& bundle, const std::string& error) {
  // An absent bundle has the empty text form.
  std::string form = bundle ? bundle->name() + " (AssetBundle)" : std::string();
  return "Statu = True AB - " + form + " Error = " + error;
}

}  // namespace

// The patched copy wins when it exists. On Android it gets the prefix but the packaged path does
// not; on Linux neither does.
std::string BaseABLoad::ChooseSource(const std::string& absFileName, const std::string& url) {
  const Platform p = Application::platform();
  if (IsFile(url)) return (PrefixedPlatform(p) || p == Platform::Android) ? kFilePrefix + url : url;
  std::string packaged = JoinPath(Application::streamingAssetsPath(), absFileName);
  return PrefixedPlatform(p) ? kFilePrefix + packaged : packaged;
}

std::shared_ptr<engine::AssetBundle> BaseABLoad::getAssetBundle(const std::string& absFileName, const std::string& url,
                                                                SyncLoadCallBack callBack) {
  if (!callBack) {
    auto bytes = ReadAll(url);
    // The packaged copy is tried only when the patched one cannot be opened; an empty patched file
    // still counts as read.
    if (!bytes) bytes = ReadAll(JoinPath(Application::streamingAssetsPath(), absFileName));
    if (!bytes) return nullptr;
    return engine::AssetBundle::LoadFromMemory(std::move(*bytes));
  }
  // Stored before the task starts, because doLoad can answer without ever suspending.
  _callBack = std::move(callBack);
  syncLoader(ChooseSource(absFileName, url));
  return nullptr;
}

namespace {
// Keeps a shared reader alive while its read task runs, so the task never outlives it.
engine::Task KeepAlive(std::shared_ptr<BaseABLoad> reader, engine::Task inner) {
  // The reader parameter lives in this coroutine's frame, so the object behind doLoad's this
  // pointer stays until the inner task has finished.
  co_await std::move(inner);
  (void)reader;
}
}  // namespace

void BaseABLoad::syncLoader(const std::string& url) {
  if (auto self = weak_from_this().lock()) {
    AssetThread::DoTaskAnsyc(KeepAlive(std::move(self), doLoad(url)));
  } else {
    // A reader not owned by a shared_ptr cannot be kept alive here, so its owner must hold it
    // until the answer has come.
    AssetThread::DoTaskAnsyc(doLoad(url));
  }
}

void BaseABLoad::Answer(std::shared_ptr<engine::AssetBundle> bundle, const std::string& reason) {
  // The slot is emptied before the call, so the callback may start another request on this reader
  // without its new callback being wiped, and a second answer does nothing.
  SyncLoadCallBack cb = std::move(_callBack);
  _callBack = nullptr;
  if (cb) cb(std::move(bundle), reason);
}

std::optional<std::vector<uint8_t>> BaseABLoad::Fetch(const std::string& source, std::string& error) {
  std::string path = StripFilePrefix(source);
  const std::string& packaged = Application::streamingAssetsPath();
  // The '/' test keeps the match on a folder boundary: with a package root of "/pkg", "/pkg/a.ab"
  // is read as "a.ab", while "/pkg2/a.ab" is treated as an ordinary file.
  if (Application::platform() == Platform::Android && !packaged.empty() && path.size() > packaged.size() &&
      path.compare(0, packaged.size(), packaged) == 0 && path[packaged.size()] == '/') {
    // Inside the app package: read through the application class.
    std::string rel = path.substr(packaged.size() + 1);
    std::vector<uint8_t> buffer;
    if (AndroidABLoad::getNativeStreamFromAssets(rel, buffer)) return buffer;
    error = "Failed to open " + source + ": file not found";
    return std::nullopt;
  }
  auto bytes = ReadAll(path);
  if (!bytes) error = "Failed to open " + source + ": file not found";
  return bytes;
}

// The url is taken by value because the coroutine goes on after syncLoader's reference may have
// ended.
engine::Task BaseABLoad::doLoad(std::string url) {
  const Platform p = Application::platform();
  if (p == Platform::WindowsPlayer || p == Platform::Editor) {
    std::string path = StripFilePrefix(url);
    auto bytes = ReadAll(path);
    if (!bytes) {
      Answer(nullptr, "reason: " + path + " not found");
      co_return;
    }
    auto request = engine::AssetBundle::LoadFromMemoryAsync(std::move(*bytes));
    co_await request;
    if (request->isDone()) {
      Answer(request->assetBundle(), "");
    } else {
      Answer(nullptr, "reason: " + path + " not found");
    }
    co_return;
  }
  // Every other platform goes through the engine's web request: an error known at once is
  // reported in this frame, a finished request at an end of frame.
  std::string error;
  auto bytes = Fetch(url, error);
  if (!bytes) {
    Answer(nullptr, error);
    co_return;
  }
  co_await engine::EndOfFrame{};
  std::string why;
  // An empty file skips the decoder and is answered with a null bundle.
  std::shared_ptr<engine::AssetBundle> bundle =
      bytes->empty() ? nullptr : engine::AssetBundle::LoadFromMemory(std::move(*bytes), &why);
  Answer(bundle, StatusText(bundle, ""));
}

// Away from Android this defers to the base reader. On Android a patched copy that exists but
// cannot be read gives null, without turning to the packaged one.
std::shared_ptr<engine::AssetBundle> AndroidABLoad::getAssetBundle(const std::string& absFileName,
                                                                   const std::string& url, SyncLoadCallBack callBack) {
  if (Application::platform() != Platform::Android)
    return BaseABLoad::getAssetBundle(absFileName, url, std::move(callBack));
  const bool exists = IsFile(url);
  if (callBack) {
    _callBack = std::move(callBack);
    // Makes the same choice as ChooseSource does on Android; the unprefixed packaged path is what
    // lets Fetch recognise it.
    syncLoader(exists ? kFilePrefix + url : JoinPath(Application::streamingAssetsPath(), absFileName));
    return nullptr;
  }
  if (exists) {
    auto bytes = ReadAll(url);
    return bytes ? engine::AssetBundle::LoadFromMemory(std::move(*bytes)) : nullptr;
  }
  std::vector<uint8_t> buffer;
  if (!getNativeStreamFromAssets(absFileName, buffer)) return nullptr;
  return engine::AssetBundle::LoadFromMemory(std::move(buffer));
}

// Sizes are clamped to the int32 range, so 3000000000 becomes 2147483647. A Java exception counts
// as size 0, which getNativeStreamFromAssets treats as failure.
int32_t AndroidABLoad::getFileSize(const std::string& fileName) {
  engine::AndroidJavaClass app(engine::AndroidJavaRegistry::kApplicationClass);
  try {
    int64_t n = app.CallStatic<int64_t>("getFileSize", fileName);
    return n > 0x7fffffff ? 0x7fffffff : static_cast<int32_t>(n);
  } catch (const std::exception&) {
    return 0;
  }
}

bool AndroidABLoad::getNativeStreamFromAssets(const std::string& fileName, std::vector<uint8_t>& buffer) {
  const int32_t size = getFileSize(fileName);
  if (size < 1) return false;
  engine::AndroidJavaClass app(engine::AndroidJavaRegistry::kApplicationClass);
  try {
    auto bytes = app.CallStatic<std::optional<std::vector<uint8_t>>>("getNativeStreamFromAssets", fileName);
    // A null array or a length that differs from the reported size is refused, and buffer is
    // assigned only after this test, so a failed call leaves it unchanged.
    if (!bytes || bytes->size() != static_cast<size_t>(size)) return false;
    buffer = std::move(*bytes);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The platform is asked at run time, and the caller owns the new reader.
std::unique_ptr<ILoad> MakeReader() {
  if (Application::platform() == Platform::Android) return std::make_unique<AndroidABLoad>();
  return std::make_unique<BaseABLoad>();
}

}  // namespace KivBundle
