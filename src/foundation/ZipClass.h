#pragma once
// Build-time and byte-level compression helpers over zlib and minizip: gzip (RFC 1952) of
// byte arrays, zip files of one file or of folder trees, and a plain zip extraction.
// Every error is raised to the caller.
#include <cstdint>
#include <string>
#include <vector>

namespace KivZip {

// One folder tree to be zipped: the files to pack, the empty folders to record, and the prefix
// (`pathMark`, the folder's parent) removed from every entry name.
class ZipData {
 public:
  ZipData(const std::string& p, const std::vector<std::string>* fileFilter = nullptr);

  std::string path;
  std::string pathMark;
  std::vector<std::string> files;
  std::vector<std::string> paths;
  std::vector<std::string> filter;

 private:
  void GetAllDirectories(const std::string& rootPath);
  bool hasFilter_ = false;
};

class ZipClass {
 public:
  using Bytes = std::vector<uint8_t>;

  static Bytes Compress(const Bytes& binary);
  // The bytes of a gzip stream (concatenated members are joined); an invalid or truncated
  // stream throws std::runtime_error.
  static Bytes DeCompress(const Bytes& press);
  // As above; inflating to more than `maxSize` bytes stops with std::length_error.
  static Bytes DeCompress(const uint8_t* data, size_t size, uint64_t maxSize = UINT64_MAX);

  // A zip with one entry named `fileToZip` exactly as given.
  void ZipFile(const std::string& fileToZip, const std::string& zipedFile, int32_t compressionLevel, int32_t blockSize);
  void ZipFileFromDirectory(const std::vector<ZipData>& datas, const std::string& destinationPath,
                            int32_t compressLevel);
  // Extracts into `unzippath` (folder entries are passed over); stops at the first entry with
  // compressed size 0, and at an entry that would land outside `unzippath` (nothing of it is
  // written). Returns the extracted file paths. A missing or damaged zip or a failed write throws.
  std::vector<std::string> UnZip(const std::string& zipfilepath, const std::string& unzippath);

  std::vector<std::string> files;
  std::vector<std::string> paths;

  // Walks a tree into `files` (every file) and `paths` (folders with neither files nor subfolders).
  void GetAllDirectories(const std::string& rootPath);
};

}  // namespace KivZip
