/*
 * Answers each lookup from one platform handler first and from an optional archive second, both
 * kept in a single ProxyState shared by the static FileProxy methods. What the handler loads
 * passes through GetDecodeBytes, while archive content is returned as the archive gives it. The
 * handler is made on demand, but the archive takes part only between Initilize and Release.
 * FileProxy's two main load methods turn standard exceptions into a log line and nullopt; the
 * other methods let them through.
 */
#include "foundation/FileProxy.h"

#include <filesystem>

#include "foundation/FileUtils.h"
#include "foundation/Utf8Codec.h"
#include "foundation/ZipClass.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"

namespace KivFile {
namespace {

using KivCommon::Utils::FileUtilsCommon;

struct ProxyState {
  // Null until handler() is first called, and again after ResetHandler.
  std::unique_ptr<IFileHandler> handler;
  // Null while no archive is open; lookups test for this before using it.
  std::unique_ptr<MurFSProxy> luaFs;
  uint64_t maxInflated = FileProxy::kDefaultMaxInflatedSize;
};

// A function-local static is built on the first call, so the state is ready even when another
// static initialiser asks for it.
ProxyState& S() {
  static ProxyState state;
  return state;
}

void LogFailure(const std::string& absFile, const std::exception& e) {
  engine::Debug::LogError("absFile : " + absFile + "  Exception :" + e.what());
}

// Missing and empty input both become "", so a caller that must tell them apart has to look at the
// bytes.
std::string TextOf(const std::optional<Bytes>& bytes) {
  if (!bytes || bytes->empty()) return "";
  return Utf8Codec::Sanitize(bytes->data(), bytes->size());
}

}  // namespace

// BaseFileHandler -------------------------------------------------------------------------

std::string BaseFileHandler::InsidePath(const std::string& absFile) {
  return FileUtilsCommon::GetFullPath(engine::Application::streamingAssetsPath(), absFile);
}

// The test for an empty root matters: GetFullPath would then return absFile alone, and the lookup
// would run against the working directory.
bool BaseFileHandler::IsFileInSide(const std::string& absFile) {
  return !engine::Application::streamingAssetsPath().empty() && FileUtilsCommon::IsFileExists(InsidePath(absFile));
}

std::optional<Bytes> BaseFileHandler::LoadInSideBytes(const std::string& absFile) {
  if (!IsFileInSide(absFile)) return std::nullopt;
  return FileUtilsCommon::LoadByteFile(InsidePath(absFile));
}

// The qualified calls here and in the two methods below bypass virtual dispatch, so a derived
// handler that calls a base method gets the base lookup and not its own override.
bool BaseFileHandler::IsFileExists(const std::string& wholeFile, const std::string& absFile) {
  return FileUtilsCommon::IsFileExists(wholeFile) || BaseFileHandler::IsFileInSide(absFile);
}

std::optional<Bytes> BaseFileHandler::LoadFileBytes(const std::string& wholeFile, const std::string& absFile) {
  if (FileUtilsCommon::IsFileExists(wholeFile)) return FileUtilsCommon::LoadByteFile(wholeFile);
  return BaseFileHandler::LoadInSideBytes(absFile);
}

std::string BaseFileHandler::LoadFile(const std::string& wholeFile, const std::string& absFile) {
  auto bytes = BaseFileHandler::LoadFileBytes(wholeFile, absFile);
  if (!bytes) return "";
  return Utf8Codec::DecodeByBom(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

// AndroidFileHandler ----------------------------------------------------------------------

std::unique_ptr<engine::AndroidJavaClass> AndroidFileHandler::_current;

// The class handle is made on the first call under Android and then kept for reuse.
const engine::AndroidJavaClass* AndroidFileHandler::Current() {
  if (engine::Application::platform() != engine::Platform::Android) return nullptr;
  if (!_current) _current = std::make_unique<engine::AndroidJavaClass>(kApplicationClass);
  return _current.get();
}

// Uses -1 for "no application class", so callers can treat any negative size as a missing asset.
int64_t AndroidFileHandler::AssetSize(const std::string& absFile) {
  const auto* app = Current();
  if (!app) return -1;
  return app->CallStatic<int64_t>("getFileSize", absFile);
}

std::optional<Bytes> AndroidFileHandler::AssetBytes(const std::string& absFile) {
  const auto* app = Current();
  if (!app) return std::nullopt;
  return app->CallStatic<std::optional<Bytes>>("getNativeStreamFromAssets", absFile);
}

// An asset of size 0 counts as present here, while IsFileExists below asks for a size above 0.
bool AndroidFileHandler::IsFileInSide(const std::string& absFile) { return AssetSize(absFile) >= 0; }

std::optional<Bytes> AndroidFileHandler::LoadInSideBytes(const std::string& absFile) {
  const int64_t size = AssetSize(absFile);
  if (size < 0) return std::nullopt;
  // An empty asset is answered without opening a stream, and stays distinct from a missing one,
  // which is nullopt.
  if (size == 0) return Bytes{};
  return AssetBytes(absFile);
}

bool AndroidFileHandler::IsFileExists(const std::string& wholeFile, const std::string& absFile) {
  return FileUtilsCommon::IsFileExists(wholeFile) || AssetSize(absFile) > 0;
}

std::optional<Bytes> AndroidFileHandler::LoadFileBytes(const std::string& wholeFile, const std::string& absFile) {
  // The base method is entered only when the loose file exists, so it reads that file and its
  // packaged folder lookup is not used on Android.
  if (FileUtilsCommon::IsFileExists(wholeFile)) return BaseFileHandler::LoadFileBytes(wholeFile, absFile);
  return LoadInSideBytes(absFile);
}

std::string AndroidFileHandler::LoadFile(const std::string& wholeFile, const std::string& absFile) {
  return TextOf(LoadFileBytes(wholeFile, absFile));
}

// FileProxy -------------------------------------------------------------------------------

IFileHandler& FileProxy::handler() {
  // A reference to the stored pointer, so the assignments below fill the shared state.
  auto& h = S().handler;
  if (!h) {
    if (engine::Application::platform() == engine::Platform::Android)
      h = std::make_unique<AndroidFileHandler>();
    else
      h = std::make_unique<BaseFileHandler>();
  }
  return *h;
}

// Destroys the handler, so a reference obtained earlier from handler() must not be used
// afterwards.
void FileProxy::ResetHandler() { S().handler.reset(); }

// The pointer is not owned by the caller and ends with the next Initilize or Release.
const MurFS::MurFSFileReader* FileProxy::Archive() { return S().luaFs.get(); }

// An archive that is already open is disposed before the new one is opened.
void FileProxy::Initilize(const std::string& filePath) {
  if (S().luaFs) S().luaFs->Dispose();
  S().luaFs = MurFSProxy::GetReader(filePath);
}

void FileProxy::Release() {
  if (S().luaFs) S().luaFs->Dispose();
  S().luaFs.reset();
}

bool FileProxy::IsFileExists(const std::string& wholeFile, const std::string& absFile) {
  if (handler().IsFileExists(wholeFile, absFile)) return true;
  return S().luaFs && S().luaFs->IsFileExists(absFile);
}

std::optional<Bytes> FileProxy::LoadFileBytes(const std::string& wholeFile, const std::string& absFile) {
  try {
    // The existence test settles the source: once the handler claims the file, the archive is not
    // tried, even if the load then yields nothing. A refusal by the size limit is thrown inside
    // this try block and so ends as nullopt.
    if (handler().IsFileExists(wholeFile, absFile)) return GetDecodeBytes(handler().LoadFileBytes(wholeFile, absFile));
    if (S().luaFs) return S().luaFs->LoadFileBytes(absFile);
    return std::nullopt;
  } catch (const std::exception& e) {
    LogFailure(absFile, e);
    return std::nullopt;
  }
}

std::optional<std::string> FileProxy::LoadFile(const std::string& wholeFile, const std::string& absFile) {
  try {
    // Text is built from the raw bytes through GetDecodeStr and not through the handler's own
    // LoadFile, because the wrapper has to be removed before the bytes are treated as text.
    if (handler().IsFileExists(wholeFile, absFile)) return GetDecodeStr(handler().LoadFileBytes(wholeFile, absFile));
    if (S().luaFs) return S().luaFs->LoadFile(absFile);
    return std::string();
  } catch (const std::exception& e) {
    LogFailure(absFile, e);
    return std::nullopt;
  }
}

bool FileProxy::IsFileInSide(const std::string& absFile) { return handler().IsFileInSide(absFile); }

// Returns the packaged bytes as stored: a wrapped file comes back with its length head and still
// compressed.
std::optional<Bytes> FileProxy::LoadInSideBytes(const std::string& absFile) {
  return handler().LoadInSideBytes(absFile);
}

std::optional<Bytes> FileProxy::GetDecodeBytes(const std::optional<Bytes>& bytes) {
  if (!bytes) return std::nullopt;
  const Bytes& b = *bytes;
  // Too short to hold a length head, so it is plain data.
  if (b.size() < static_cast<size_t>(HEAD_SIZE)) return b;
  // Built byte by byte, so the result does not depend on the host's byte order.
  const uint32_t n = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                     (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  // A 104-byte file needs a head of 100, stored as 64 00 00 00. The head is read as signed, so one
  // with its top bit set is negative and cannot match. Four zero bytes do match (0 == 4 - 4), and
  // the size test below returns them as plain data before b[4] is read.
  if (static_cast<int64_t>(static_cast<int32_t>(n)) != static_cast<int64_t>(b.size()) - HEAD_SIZE) return b;
  // A file whose length head merely matches but whose body is no gzip stream is plain data.
  if (b.size() < 6 || b[4] != 0x1F || b[5] != 0x8B) return b;
  return KivZip::ZipClass::DeCompress(b.data() + HEAD_SIZE, b.size() - HEAD_SIZE, S().maxInflated);
}

uint64_t FileProxy::MaxInflatedSize() { return S().maxInflated; }

// The limit is read at each decode, so a change applies from the next load on.
void FileProxy::MaxInflatedSize(uint64_t bytes) { S().maxInflated = bytes; }

std::string FileProxy::GetDecodeStr(const std::optional<Bytes>& bytes) {
  if (!bytes) return "";
  return TextOf(GetDecodeBytes(bytes));
}

}  // namespace KivFile
