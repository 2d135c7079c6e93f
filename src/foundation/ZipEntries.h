#pragma once
// Zip reading shared by the extraction helpers: a minizip reader over one file, the safe
// placement of an entry under its target folder, and streaming one entry into a file.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace KivZip::detail {

// Entry names that end in a slash or a backslash are folders.
bool IsFolderEntry(const std::string& name);

// Where `entryName` lands under `folder`, or nullopt when the name is absolute, has a ".."
// part, or resolves (through symbolic links that already exist) outside `folder`.
std::optional<std::string> SafeEntryTarget(const std::string& folder, const std::string& entryName);

class ZipReader {
 public:
  explicit ZipReader(const std::string& path);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  bool ok() const { return handle_ != nullptr; }
  // Moves to the first / next entry; false at the end. Throws on a damaged directory.
  bool First();
  bool Next();
  int64_t EntryCount() const;

  const std::string& name() const { return name_; }
  uint64_t compressedSize() const { return compressed_; }
  uint64_t uncompressedSize() const { return uncompressed_; }

  // Streams the current entry into `target` through a temporary file renamed into place, in
  // chunks of `chunk` bytes; `onChunk` runs after each chunk with its size. Throws on any error
  // (damaged data, CRC mismatch, failed write), leaving no partial file behind.
  void ExtractTo(const std::string& target, size_t chunk, const std::function<void(size_t)>& onChunk = {});

 private:
  void ReadInfo();
  void* handle_ = nullptr;
  std::string name_;
  uint64_t compressed_ = 0, uncompressed_ = 0;
};

}  // namespace KivZip::detail
