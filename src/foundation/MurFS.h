#pragma once
// The script archive: one read-only file that packs the program's script and data files.
//
// Layout (little-endian, no magic, no checksum):
//   0   int64 FileSize       length of the whole file
//   8   int64 HeadPoisition  offset of the path table
//   16  bodies               each entry's bytes, scrambled byte by byte (MurFSFileCode)
//   HeadPoisition            path table in the byte-buffer encoding: int32 count, then per
//                            record a UTF string path, int64 position, int64 size
//
// The reader loads the table into a hash map at opening; a lookup lower-cases the path and
// probes the map. A table or record that runs outside the file makes the archive unreadable,
// like a bad header.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KivCommon::Utils {

// Body scrambling: every byte b is stored as (b + K) mod 256.
class MurFSFileCode {
 public:
  static constexpr uint8_t K = 0x6B;
  std::vector<uint8_t> Encrypto(const std::vector<uint8_t>& Source) const;
  std::vector<uint8_t> Decrypto(const std::vector<uint8_t>& Source) const;
  static void EncryptoInPlace(uint8_t* data, size_t size);
  static void DecryptoInPlace(uint8_t* data, size_t size);
};

}  // namespace KivCommon::Utils

namespace MurFS {

class MurFSHeader {
 public:
  MurFSHeader() = default;
  MurFSHeader(int64_t fileSize, int64_t headPosition) : _FileSize(fileSize), _HeadPoisition(headPosition) {}
  int64_t FileSize() const { return _FileSize; }
  void FileSize(int64_t v) { _FileSize = v; }
  int64_t HeadPoisition() const { return _HeadPoisition; }
  void HeadPoisition(int64_t v) { _HeadPoisition = v; }

 private:
  int64_t _FileSize = 0;
  int64_t _HeadPoisition = 0;
};

class MurFSFileInfo {
 public:
  const std::string& FilePath() const { return _absFilePath; }
  void FilePath(std::string p) { _absFilePath = std::move(p); }
  int64_t FilePosition() const { return _FilePosition; }
  void FilePosition(int64_t v) { _FilePosition = v; }
  int64_t FileSize() const { return _FileSize; }
  void FileSize(int64_t v) { _FileSize = v; }

 private:
  std::string _absFilePath;
  int64_t _FilePosition = 0;
  int64_t _FileSize = 0;
};

// The path table held by a reader: an open-addressing index over the records, with the keys
// side by side in one block so that a probe touches little memory.
class MurFSPathTable {
 public:
  void reserve(size_t n);
  // False when the path is already present (the first record of a path wins).
  bool insert(const MurFSFileInfo& info);
  const MurFSFileInfo* find(std::string_view path) const;
  size_t size() const { return entries_.size(); }
  static uint64_t Hash(std::string_view s);

 private:
  // Eight bytes a slot, so that the index of a large table stays in the near caches. A key
  // record in `keys_` is: uint32 length, uint32 entry index, then the path bytes.
  struct Slot {
    uint32_t tag = 0;  // high half of the path's hash
    uint32_t key = 0;  // offset of the key record + 1; 0 marks an empty slot
  };
  // The slot holding `path`, or the empty slot where it would go.
  size_t probe(std::string_view path, uint64_t hash) const;
  void rehash(size_t slots);

  std::vector<Slot> slots_;
  std::vector<uint64_t> hashes_;
  std::vector<uint32_t> keyOf_;  // key record offset + 1 of each entry
  std::vector<MurFSFileInfo> entries_;
  std::string keys_;
  uint64_t mask_ = 0;
};

class MurFSFile {
 public:
  MurFSFile() = default;
};

class MurFSFileReader {
 public:
  virtual ~MurFSFileReader();
  MurFSFileReader(const MurFSFileReader&) = delete;
  MurFSFileReader& operator=(const MurFSFileReader&) = delete;

  virtual bool IsFileExists(std::string_view absFile) const;
  // The unscrambled bytes of the entry, nullopt when there is none. Read errors throw.
  virtual std::optional<std::vector<uint8_t>> LoadFileBytes(std::string_view absFile) const;
  // The entry as UTF-8 text, "" when there is none.
  virtual std::string LoadFile(std::string_view absFile) const;
  virtual void Dispose();

  const MurFSHeader& Header() const { return _Header; }
  size_t EntryCount() const { return _Map.size(); }
  // The record for a path (lower-cased first), or null.
  const MurFSFileInfo* Find(std::string_view absFile) const;

  // Appends "yyyy-MM-dd HH:mm:ss[Info]:<context>" and a line end to `fileName`.
  static void WirteFile(const std::string& fileName, const std::string& context);

 protected:
  // Takes ownership of an open file descriptor.
  explicit MurFSFileReader(int fd);

  virtual bool _Init();
  virtual bool _InitHead();
  virtual bool _InitFileInfos();
  virtual std::vector<uint8_t> _Read(int64_t Position, int64_t size, bool needDecode) const;
  virtual std::vector<uint8_t> _ReadBytes(const MurFSFileInfo& info, bool needDecode) const;
  virtual std::string _Read(const MurFSFileInfo& info) const;

  std::string _FilePath;
  int _FileHandler = -1;
  int64_t _FileLength = 0;
  MurFSHeader _Header;
  MurFSPathTable _Map;
  KivCommon::Utils::MurFSFileCode code;
};

class MurFSFileWriter {
 public:
  // A writer for `path`. The archive is built in a temporary file beside `path` and replaces
  // any earlier file there only when `Dispose` follows a complete `WriteFiles`.
  static std::unique_ptr<MurFSFileWriter> GetWriter(const std::string& path);
  virtual ~MurFSFileWriter();

  // Packs every existing file of `files`; entry paths are the file paths with `rootPath`
  // removed, lower-cased, without a leading slash.
  virtual void WriteFiles(const std::string& rootPath, const std::vector<std::string>& files);
  virtual int64_t GetFilePosition() const;
  virtual int64_t GetFileLength() const;
  virtual void Dispose();

 protected:
  MurFSFileWriter(std::string path, std::string tempPath, FILE* f);
  virtual void _WriteBuff(const uint8_t* data, size_t size);
  virtual void WriteHead(const MurFS::MurFSHeader& header);
  virtual void WriteFileInfos(const std::vector<MurFSFileInfo>& infos);
  virtual void WriteContext(const std::vector<uint8_t>& body);
  virtual std::vector<uint8_t> GetFileBytes(const std::string& file) const;

  std::string _Path, _TempPath;
  FILE* _FileHandler = nullptr;
  bool _Complete = false;
  KivCommon::Utils::MurFSFileCode code;
};

}  // namespace MurFS

namespace KivFile {

class MurFSProxy : public MurFS::MurFSFileReader {
 public:
  // The opened archive, or null when the file is missing or its header or table is bad.
  static std::unique_ptr<MurFSProxy> GetReader(const std::string& path);

 private:
  explicit MurFSProxy(int fd) : MurFSFileReader(fd) {}
};

}  // namespace KivFile
