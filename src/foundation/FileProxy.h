#pragma once
// The one place through which the system reads its program files. A file is looked for, in
// order: loose at its full path, packaged with the app (the read-only packaged folder, or on
// Android the packaged assets read through the app's application class), and as an entry of
// the script archive opened at start-up.
//
// Loose and packaged copies may carry a wrapper: an int32 little-endian length n equal to the
// file's length minus 4, followed by a gzip stream of the content. Such files are returned
// gunzipped; archive entries are never gunzipped.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/MurFS.h"
#include "platform/engine/AndroidJava.h"

namespace KivFile {

using Bytes = std::vector<uint8_t>;

class IFileHandler {
 public:
  virtual ~IFileHandler() = default;
  virtual bool IsFileInSide(const std::string& absFile) = 0;
  virtual std::optional<Bytes> LoadInSideBytes(const std::string& absFile) = 0;
  virtual bool IsFileExists(const std::string& wholeFile, const std::string& absFile) = 0;
  virtual std::optional<Bytes> LoadFileBytes(const std::string& wholeFile, const std::string& absFile) = 0;
  virtual std::string LoadFile(const std::string& wholeFile, const std::string& absFile) = 0;
};

// Desktop and editor: packaged files lie in Application::streamingAssetsPath().
class BaseFileHandler : public IFileHandler {
 public:
  bool IsFileInSide(const std::string& absFile) override;
  std::optional<Bytes> LoadInSideBytes(const std::string& absFile) override;
  bool IsFileExists(const std::string& wholeFile, const std::string& absFile) override;
  std::string LoadFile(const std::string& wholeFile, const std::string& absFile) override;
  std::optional<Bytes> LoadFileBytes(const std::string& wholeFile, const std::string& absFile) override;

 protected:
  static std::string InsidePath(const std::string& absFile);
};

// Android: packaged assets come from the application class's "getFileSize" and
// "getNativeStreamFromAssets".
class AndroidFileHandler : public BaseFileHandler {
 public:
  static constexpr const char* kApplicationClass = engine::AndroidJavaRegistry::kApplicationClass;

  bool IsFileInSide(const std::string& absFile) override;
  std::optional<Bytes> LoadInSideBytes(const std::string& absFile) override;
  bool IsFileExists(const std::string& wholeFile, const std::string& absFile) override;
  std::optional<Bytes> LoadFileBytes(const std::string& wholeFile, const std::string& absFile) override;
  std::string LoadFile(const std::string& wholeFile, const std::string& absFile) override;

  // The handle of the application class when running on Android; null elsewhere.
  static const engine::AndroidJavaClass* Current();

 private:
  static int64_t AssetSize(const std::string& absFile);
  static std::optional<Bytes> AssetBytes(const std::string& absFile);
  static std::unique_ptr<engine::AndroidJavaClass> _current;
};

class FileProxy {
 public:
  static constexpr int32_t HEAD_SIZE = 4;

  // Opens the script archive at `filePath`; without it lookups use loose and packaged copies.
  static void Initilize(const std::string& filePath);
  static void Release();
  static bool IsFileExists(const std::string& wholeFile, const std::string& absFile);
  // The file's bytes, nullopt when it is nowhere or reading failed (logged).
  static std::optional<Bytes> LoadFileBytes(const std::string& wholeFile, const std::string& absFile);
  // The file's text; "" when it is nowhere; nullopt when reading failed (logged).
  static std::optional<std::string> LoadFile(const std::string& wholeFile, const std::string& absFile);
  static bool IsFileInSide(const std::string& absFile);
  static std::optional<Bytes> LoadInSideBytes(const std::string& absFile);

  // The platform handler, created on first use for the platform set at that time.
  static IFileHandler& handler();
  // Drops the handler so that the next use creates one for the current platform (tests).
  static void ResetHandler();
  static const MurFS::MurFSFileReader* Archive();

  // The wrapper test and gunzip applied to loose and packaged copies. A wrapped file that
  // inflates to more than MaxInflatedSize() bytes is refused (std::length_error), so a small
  // crafted file cannot make the proxy allocate without bound.
  static std::optional<Bytes> GetDecodeBytes(const std::optional<Bytes>& bytes);

  // The most bytes a gzip-wrapped loose or packaged file may inflate to (default 256 MiB).
  static constexpr uint64_t kDefaultMaxInflatedSize = 256ull << 20;
  static uint64_t MaxInflatedSize();
  static void MaxInflatedSize(uint64_t bytes);

 private:
  static std::string GetDecodeStr(const std::optional<Bytes>& bytes);
};

}  // namespace KivFile
