/*
 * Packs many files into one archive and reads them back by path. An archive is a 16-byte header
 * (total size, table offset), then the encoded bodies, then a table of paths, positions and sizes.
 * The writer fills a temporary file, patches the header last and renames the file into place on
 * Dispose. The reader checks the header, loads the table into a hash map, and then fetches bodies
 * with positioned reads. Entry names are lower-cased when written and names are lower-cased again
 * when looked up, so both sides must use the same mapping.
 */
#include "foundation/MurFS.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "foundation/ByteArray.h"
#include "foundation/FileUtils.h"
#include "foundation/Utf8Codec.h"

namespace KivCommon::Utils {

// Adds K to each byte modulo 256, and DecryptoInPlace subtracts it again. The length never
// changes, so the sizes in the table hold for both the encoded and the plain form.
void MurFSFileCode::EncryptoInPlace(uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(data[i] + K);
}

void MurFSFileCode::DecryptoInPlace(uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(data[i] - K);
}

std::vector<uint8_t> MurFSFileCode::Encrypto(const std::vector<uint8_t>& Source) const {
  std::vector<uint8_t> out(Source);
  EncryptoInPlace(out.data(), out.size());
  return out;
}

std::vector<uint8_t> MurFSFileCode::Decrypto(const std::vector<uint8_t>& Source) const {
  std::vector<uint8_t> out(Source);
  DecryptoInPlace(out.data(), out.size());
  return out;
}

}  // namespace KivCommon::Utils

namespace MurFS {
namespace {

// Reads exactly `size` bytes at `offset`, or throws.
void PreadAll(int fd, uint8_t* out, size_t size, int64_t offset) {
  size_t done = 0;
  while (done < size) {
    // pread takes its own offset and leaves the descriptor's file position alone, so reads do not
    // depend on one another's order. It may return fewer bytes than asked, hence the loop.
    ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("MurFS: read failed: ") + std::strerror(errno));
    }
    // Zero means end of file; without this throw the loop would never finish.
    if (n == 0) throw std::runtime_error("MurFS: entry runs past the end of the archive");
    done += static_cast<size_t>(n);
  }
}

// Builds the value from its bytes, lowest first, so the header layout does not depend on the
// host's byte order.
int64_t LoadI64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return static_cast<int64_t>(v);
}

void StoreI64(uint8_t* p, int64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
}

}  // namespace

// Path table --------------------------------------------------------------------------------

uint64_t MurFSPathTable::Hash(std::string_view s) {
  // Eight bytes at a time, each word folded in with a multiply and a shift.
  uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  // The last 0 to 7 bytes are padded with zeros. Because the length is mixed into the starting
  // value, a path and the same path followed by a zero byte still start from different states.
  uint64_t tail = 0;
  std::memcpy(&tail, s.data() + i, s.size() - i);
  h ^= tail;
  // Final avalanche so that the low bits, which pick the slot, depend on every byte.
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

void MurFSPathTable::reserve(size_t n) {
  entries_.reserve(n);
  hashes_.reserve(n);
  keyOf_.reserve(n);
  size_t want = 16;
  while (want < n * 2) want <<= 1;
  // The slot count is a power of two, at least 16 and at least twice n: 100 entries ask for 256
  // slots. The table never shrinks here.
  if (want > slots_.size()) rehash(want);
}

// Rebuilds the slots from the stored hashes without reading a path; the entries are already
// distinct, so the first free slot will do. The count must be a power of two for the mask to work.
void MurFSPathTable::rehash(size_t count) {
  slots_.assign(count, Slot{});
  mask_ = count - 1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    size_t at = hashes_[i] & mask_;
    while (slots_[at].key) at = (at + 1) & mask_;
    slots_[at] = Slot{static_cast<uint32_t>(hashes_[i] >> 32), keyOf_[i]};
  }
}

// Returns the slot holding the path, or the free slot where it would go. It ends because insert
// keeps at least half the slots free, and it must not be called while slots_ is empty. The tag,
// the hash's upper 32 bits, rules out most mismatches before the key bytes are touched.
size_t MurFSPathTable::probe(std::string_view path, uint64_t hash) const {
  const auto tag = static_cast<uint32_t>(hash >> 32);
  for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
    const Slot& s = slots_[at];
    if (!s.key) return at;
    if (s.tag != tag) continue;
    // A slot's key is the record's offset plus one, so that 0 can mean free. The record is a
    // 4-byte length, a 4-byte entry index and then the path.
    const char* rec = keys_.data() + (s.key - 1);
    uint32_t length;
    std::memcpy(&length, rec, 4);
    if (length == path.size() && std::memcmp(rec + 8, path.data(), path.size()) == 0) return at;
  }
}

bool MurFSPathTable::insert(const MurFSFileInfo& info) {
  // Growing comes before the probe, since a rehash would make the slot index stale. With 16 slots
  // the ninth entry triggers it: 9 * 2 is over 16.
  if ((entries_.size() + 1) * 2 > slots_.size()) rehash(slots_.empty() ? 16 : slots_.size() * 2);
  const std::string& path = info.FilePath();
  const uint64_t hash = Hash(path);
  const size_t at = probe(path, hash);
  if (slots_[at].key) return false;
  // Nine is the 8-byte record prefix plus the one added to the offset, so offset + 1 always fits
  // in 32 bits.
  if (keys_.size() + path.size() + 9 > UINT32_MAX) throw std::length_error("MurFS: path table too large");
  const auto offset = static_cast<uint32_t>(keys_.size());
  const auto length = static_cast<uint32_t>(path.size());
  const auto index = static_cast<uint32_t>(entries_.size());
  keys_.append(reinterpret_cast<const char*>(&length), 4);
  keys_.append(reinterpret_cast<const char*>(&index), 4);
  keys_ += path;
  hashes_.push_back(hash);
  keyOf_.push_back(offset + 1);
  entries_.push_back(info);
  slots_[at] = Slot{static_cast<uint32_t>(hash >> 32), offset + 1};
  return true;
}

const MurFSFileInfo* MurFSPathTable::find(std::string_view path) const {
  if (slots_.empty()) return nullptr;
  const Slot& s = slots_[probe(path, Hash(path))];
  if (!s.key) return nullptr;
  uint32_t index;
  std::memcpy(&index, keys_.data() + (s.key - 1) + 4, 4);
  // The pointer refers into entries_, so a later insert that reallocates it leaves the pointer
  // dangling.
  return &entries_[index];
}

// Reader --------------------------------------------------------------------------------------

MurFSFileReader::MurFSFileReader(int fd) : _FileHandler(fd) {
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0) _FileLength = static_cast<int64_t>(st.st_size);
}

MurFSFileReader::~MurFSFileReader() { MurFSFileReader::Dispose(); }

// May be called repeatedly: the handle becomes -1 after the first close, and _Read then throws.
void MurFSFileReader::Dispose() {
  if (_FileHandler >= 0) ::close(_FileHandler);
  _FileHandler = -1;
}

bool MurFSFileReader::_Init() {
  if (!_InitHead()) return false;
  return _InitFileInfos();
}

bool MurFSFileReader::_InitHead() {
  if (_FileHandler < 0 || _FileLength < 16) return false;
  uint8_t head[16];
  try {
    PreadAll(_FileHandler, head, sizeof head, 0);
  } catch (const std::exception&) {
    return false;
  }
  const int64_t fileSize = LoadI64(head);
  // The stored size must equal the real one, which turns away truncated files and those still
  // carrying the writer's zero placeholder header.
  if (fileSize != _FileLength) return false;
  _Header = MurFSHeader(fileSize, LoadI64(head + 8));
  return true;
}

bool MurFSFileReader::_InitFileInfos() {
  const int64_t head = _Header.HeadPoisition();
  // The table must lie between the header and the end of the file.
  if (head < 16 || head > _FileLength) return false;
  const int64_t tableSize = _FileLength - head;
  if (tableSize > INT32_MAX) return false;
  std::vector<uint8_t> table(static_cast<size_t>(tableSize));
  try {
    PreadAll(_FileHandler, table.data(), table.size(), head);
    KivCommon::Utils::ByteArray buff(std::move(table));
    const int32_t count = buff.ReadInt();
    // Each record takes at least 20 bytes (empty path, position, size).
    if (count < 0 || static_cast<int64_t>(count) * 20 > buff.BytesAvailable()) return false;
    // The count has just been checked against the bytes left, so a corrupt count cannot force a
    // huge reservation.
    _Map.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      std::string path = buff.ReadUTFString();
      const int64_t position = buff.ReadLong();
      const int64_t size = buff.ReadLong();
      // A record must lie inside the file and fit one in-memory array.
      if (position < 0 || size < 0 || size > INT32_MAX || position > _FileLength || size > _FileLength - position)
        return false;
      MurFSFileInfo info;
      info.FilePath(std::move(path));
      info.FilePosition(position);
      info.FileSize(size);
      _Map.insert(info);  // of two records with one path the first wins
    }
  } catch (const std::exception&) {
    // Records inserted before the failure stay in _Map, so a reader whose _Init returned false has
    // to be discarded, as GetReader does.
    return false;
  }
  return true;
}

std::vector<uint8_t> MurFSFileReader::_Read(int64_t Position, int64_t size, bool needDecode) const {
  if (_FileHandler < 0) throw std::logic_error("MurFS: the archive is closed");
  if (size < 0 || size > INT32_MAX) throw std::runtime_error("MurFS: bad entry size");
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  PreadAll(_FileHandler, bytes.data(), bytes.size(), Position);
  if (needDecode) KivCommon::Utils::MurFSFileCode::DecryptoInPlace(bytes.data(), bytes.size());
  return bytes;
}

std::vector<uint8_t> MurFSFileReader::_ReadBytes(const MurFSFileInfo& info, bool needDecode) const {
  return _Read(info.FilePosition(), info.FileSize(), needDecode);
}

std::string MurFSFileReader::_Read(const MurFSFileInfo& info) const {
  auto bytes = _ReadBytes(info, true);
  if (bytes.empty()) return "";
  return Utf8Codec::Sanitize(bytes.data(), bytes.size());
}

const MurFSFileInfo* MurFSFileReader::Find(std::string_view absFile) const {
  // ASCII paths are lower-cased into a stack buffer; others go through the full mapping.
  char local[256];
  const size_t n = absFile.size();
  if (n <= sizeof local) {
    // Eight bytes at a time: add 0x20 to every byte in 'A'..'Z' while no byte has its high bit.
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    uint64_t any = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      std::memcpy(&w, absFile.data() + i, 8);
      any |= w;
      // Adding 0x3F sets the high bit from 'A' up (0x41 + 0x3F = 0x80) and adding 0x25 sets it
      // from '[' up (0x5B + 0x25 = 0x80), so only 'A' to 'Z' stay marked. Shifting that bit right
      // by two gives 0x20, the case bit. A carry between bytes needs a byte of 0x80 or more, and
      // then this result is dropped below.
      const uint64_t upper = (w + 0x3F3F3F3F3F3F3F3Full) & ~(w + 0x2525252525252525ull) & kHigh;
      w |= upper >> 2;
      std::memcpy(local + i, &w, 8);
    }
    for (; i < n; ++i) {
      const auto c = static_cast<unsigned char>(absFile[i]);
      any |= c;
      local[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    if (!(any & kHigh)) return _Map.find(std::string_view(local, n));
  }
  // The same mapping that WriteFiles applies to entry names, so non-ASCII names meet the same key.
  return _Map.find(Utf8Codec::ToLower(absFile));
}

bool MurFSFileReader::IsFileExists(std::string_view absFile) const { return Find(absFile) != nullptr; }

// A missing entry gives nullopt and an empty one an empty vector; LoadFile returns "" for both.
std::optional<std::vector<uint8_t>> MurFSFileReader::LoadFileBytes(std::string_view absFile) const {
  const MurFSFileInfo* info = Find(absFile);
  if (!info) return std::nullopt;
  return _ReadBytes(*info, true);
}

std::string MurFSFileReader::LoadFile(std::string_view absFile) const {
  const MurFSFileInfo* info = Find(absFile);
  if (!info) return "";
  return _Read(*info);
}

// Appends one time-stamped line to an ordinary file on disk; the archive is not involved.
void MurFSFileReader::WirteFile(const std::string& fileName, const std::string& context) {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::ofstream out(fileName, std::ios::binary | std::ios::app);
  if (!out) throw std::runtime_error("MurFS: cannot open " + fileName);
  out << stamp << "[Info]:" << context << KivCommon::Utils::FileUtilsCommon::LineEnd();
  if (!out) throw std::runtime_error("MurFS: cannot write " + fileName);
}

// Writer ------------------------------------------------------------------------------------

MurFSFileWriter::MurFSFileWriter(std::string path, std::string tempPath, FILE* f)
    : _Path(std::move(path)), _TempPath(std::move(tempPath)), _FileHandler(f) {}

MurFSFileWriter::~MurFSFileWriter() {
  // An exception leaving a destructor would end the program, so failures are swallowed here. A
  // caller that needs to know whether the archive was put in place must call Dispose itself.
  try {
    MurFSFileWriter::Dispose();
  } catch (...) {
  }
}

std::unique_ptr<MurFSFileWriter> MurFSFileWriter::GetWriter(const std::string& path) {
  std::string temp;
  FILE* f = KivCommon::Utils::FileUtilsCommon::OpenTempBeside(path, temp, "w+b");
  // The buffer has to be set before any other operation on the stream.
  std::setvbuf(f, nullptr, _IOFBF, 1 << 20);
  return std::unique_ptr<MurFSFileWriter>(new MurFSFileWriter(path, temp, f));
}

void MurFSFileWriter::_WriteBuff(const uint8_t* data, size_t size) {
  if (!_FileHandler) throw std::logic_error("MurFS: the writer is closed");
  if (size && std::fwrite(data, 1, size, _FileHandler) != size)
    throw std::runtime_error("MurFS: write failed: " + _Path);
}

// Leaves the position at 16, right behind the header, which is where the first body goes.
void MurFSFileWriter::WriteHead(const MurFSHeader& header) {
  uint8_t head[16];
  StoreI64(head, header.FileSize());
  StoreI64(head + 8, header.HeadPoisition());
  if (std::fseek(_FileHandler, 0, SEEK_SET) != 0) throw std::runtime_error("MurFS: seek failed: " + _Path);
  _WriteBuff(head, sizeof head);
}

// The field order and widths must match what _InitFileInfos reads: count, then path, position and
// size for each record.
void MurFSFileWriter::WriteFileInfos(const std::vector<MurFSFileInfo>& infos) {
  KivCommon::Utils::ByteArray table;
  table.WriteInt(static_cast<int32_t>(infos.size()));
  for (const auto& info : infos) {
    table.WriteUTF(info.FilePath());
    table.WriteLong(info.FilePosition());
    table.WriteLong(info.FileSize());
  }
  _WriteBuff(table.View().data(), table.View().size());
}

void MurFSFileWriter::WriteContext(const std::vector<uint8_t>& body) { _WriteBuff(body.data(), body.size()); }

std::vector<uint8_t> MurFSFileWriter::GetFileBytes(const std::string& file) const {
  auto bytes = KivCommon::Utils::FileUtilsCommon::LoadByteFile(file);
  if (!bytes) throw std::runtime_error("MurFS: cannot read " + file);
  KivCommon::Utils::MurFSFileCode::EncryptoInPlace(bytes->data(), bytes->size());
  return std::move(*bytes);
}

int64_t MurFSFileWriter::GetFilePosition() const {
  if (!_FileHandler) return 0;
  return static_cast<int64_t>(std::ftell(_FileHandler));
}

// Measures by seeking to the end, then restores the position so that writing can go on where it
// was.
int64_t MurFSFileWriter::GetFileLength() const {
  if (!_FileHandler) return 0;
  const long here = std::ftell(_FileHandler);
  std::fseek(_FileHandler, 0, SEEK_END);
  const long end = std::ftell(_FileHandler);
  std::fseek(_FileHandler, here, SEEK_SET);
  return static_cast<int64_t>(end);
}

void MurFSFileWriter::WriteFiles(const std::string& rootPath, const std::vector<std::string>& files) {
  std::string root = rootPath;
  std::replace(root.begin(), root.end(), '\\', '/');
  // An empty root would match at every position without advancing, and the loop that cuts it out
  // below would never end.
  if (root.empty()) throw std::invalid_argument("MurFS: empty root path");
  // Stays false until the last flush succeeds, so an exception on the way makes Dispose delete the
  // temporary file and leave the target alone.
  _Complete = false;
  // A placeholder that reserves the 16 bytes; the real values are known only after the table is
  // written.
  WriteHead(MurFSHeader(0, 0));
  std::vector<MurFSFileInfo> infos;
  for (std::string path : files) {
    std::replace(path.begin(), path.end(), '\\', '/');
    // Files that do not exist are skipped without an error and get no table record.
    if (!KivCommon::Utils::FileUtilsCommon::IsFileExists(path)) continue;
    std::vector<uint8_t> body = GetFileBytes(path);
    std::string entry;
    // Cuts every occurrence of root out of the path. With root "/data/res", "/data/res/UI/A.png"
    // becomes "/UI/A.png", then "/ui/a.png" and finally "ui/a.png".
    for (size_t i = 0;;) {
      size_t j = path.find(root, i);
      entry.append(path, i, j == std::string::npos ? std::string::npos : j - i);
      if (j == std::string::npos) break;
      i = j + root.size();
    }
    entry = Utf8Codec::ToLower(entry);
    if (!entry.empty() && entry.front() == '/') entry.erase(0, 1);
    MurFSFileInfo info;
    info.FilePath(entry);
    // Taken before the body is written. Bodies of 100 and 50 bytes land at 16 and 116, and the
    // table then starts at 166.
    info.FilePosition(GetFilePosition());
    info.FileSize(static_cast<int64_t>(body.size()));
    WriteContext(body);
    infos.push_back(std::move(info));
  }
  const int64_t head = GetFilePosition();
  WriteFileInfos(infos);
  if (std::fflush(_FileHandler) != 0) throw std::runtime_error("MurFS: write failed: " + _Path);
  // The length is measured as an argument, with the table already written and before WriteHead
  // seeks to the start, so it is the full file size the reader compares against.
  WriteHead(MurFSHeader(GetFileLength(), head));
  if (std::fflush(_FileHandler) != 0) throw std::runtime_error("MurFS: write failed: " + _Path);
  _Complete = true;
}

void MurFSFileWriter::Dispose() {
  if (!_FileHandler) return;
  // Flush and close are evaluated separately so that the file is closed even when the flush fails.
  const bool flushed = std::fflush(_FileHandler) == 0;
  const bool closed = std::fclose(_FileHandler) == 0;
  _FileHandler = nullptr;
  std::error_code ec;
  if (_Complete && flushed && closed) {
    // The rename puts the finished archive at the target in one step, so a half-written file never
    // appears under that name.
    std::filesystem::rename(_TempPath, _Path, ec);
    if (!ec) return;
  }
  std::filesystem::remove(_TempPath, ec);
  // Only a finished archive that could not be put in place is an error; an abandoned one is just
  // removed.
  if (_Complete) throw std::runtime_error("MurFS: cannot write " + _Path);
}

}  // namespace MurFS

namespace KivFile {

// Returns null when the file is missing, cannot be opened or fails the header and table checks, so
// a reader that is returned is ready for lookups.
std::unique_ptr<MurFSProxy> MurFSProxy::GetReader(const std::string& path) {
  if (!KivCommon::Utils::FileUtilsCommon::IsFileExists(path)) return nullptr;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // From here the reader owns the descriptor and closes it on every path out.
  std::unique_ptr<MurFSProxy> reader(new MurFSProxy(fd));
  if (!reader->_Init()) {
    reader->Dispose();
    return nullptr;
  }
  return reader;
}

}  // namespace KivFile
