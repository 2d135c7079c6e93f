#pragma once
// Zip reading for the extractor: a minizip reader over one file, entry by entry.
#include <cstdint>
#include <string>
#include <vector>

namespace KivZip::detail {

// Entry names that end in a slash or a backslash are folders.
bool IsFolderEntry(const std::string& name);

class ZipReader {
 public:
  // Where an entry stands in the central directory: another reader of the same file can go
  // straight to it.
  struct Position {
    uint64_t directoryOffset = 0;
    uint64_t index = 0;
  };

  explicit ZipReader(const std::string& path);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  bool ok() const { return handle_ != nullptr; }
  // Moves to the first / next entry; false at the end. Throws on a damaged directory.
  bool First();
  bool Next();
  int64_t EntryCount() const;
  // The current entry's position, and a move to a position taken from a reader of the same
  // file (false when it names no entry).
  Position position() const;
  bool GoTo(const Position& at);

  const std::string& name() const { return name_; }
  uint64_t compressedSize() const { return compressed_; }
  uint64_t uncompressedSize() const { return uncompressed_; }
  // The CRC-32 the entry declares for its data, and its compression method (8: deflate).
  uint32_t crc() const { return crc_; }
  int method() const { return method_; }

  // Reading the current entry's data: Open, then Read until it gives 0 (the end) or a negative
  // number (damaged data), then Close, which is false when the data fails its CRC.
  bool Open();
  int Read(void* buffer, unsigned size);
  bool Close();
  // The current entry's data as it is stored (compressed), read straight from the file into
  // `into` (compressedSize() bytes). False when it cannot be read whole.
  bool ReadStored(std::vector<unsigned char>& into);

 private:
  void ReadInfo();
  std::string path_;
  int fd_ = -1;  // opened for ReadStored
  void* handle_ = nullptr;
  std::string name_;
  uint64_t compressed_ = 0, uncompressed_ = 0;
  uint32_t crc_ = 0;
  int method_ = 0;
};

}  // namespace KivZip::detail
