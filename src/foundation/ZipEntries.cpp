/*
 * Walks a zip through one minizip handle and keeps a copy of the current entry's name, sizes, CRC
 * and method. Each successful move refreshes that copy, so a move must succeed before the entry's
 * details or data are used. Data then comes either inflated through minizip or still compressed
 * through a separate file descriptor. The destructor releases both handles.
 */
#include "foundation/ZipEntries.h"

#include <minizip/unzip.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace KivZip::detail {

bool IsFolderEntry(const std::string& name) { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }

ZipReader::ZipReader(const std::string& path) : path_(path) { handle_ = unzOpen64(path.c_str()); }

ZipReader::~ZipReader() {
  if (handle_) unzClose(static_cast<unzFile>(handle_));
  if (fd_ >= 0) ::close(fd_);
}

int64_t ZipReader::EntryCount() const {
  unz_global_info64 info{};
  if (!handle_ || unzGetGlobalInfo64(static_cast<unzFile>(handle_), &info) != UNZ_OK) return 0;
  return static_cast<int64_t>(info.number_entry);
}

// Asks minizip twice: the first call gives the name's length, the second fills a string of exactly
// that length.
void ZipReader::ReadInfo() {
  auto zf = static_cast<unzFile>(handle_);
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(zf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    throw std::runtime_error("zip: damaged entry header");
  name_.assign(info.size_filename, '\0');
  if (info.size_filename > 0 && unzGetCurrentFileInfo64(zf, &info, name_.data(), static_cast<uLong>(name_.size()),
                                                        nullptr, 0, nullptr, 0) != UNZ_OK)
    throw std::runtime_error("zip: damaged entry header");
  compressed_ = info.compressed_size;
  uncompressed_ = info.uncompressed_size;
  crc_ = static_cast<uint32_t>(info.crc);
  method_ = static_cast<int>(info.compression_method);
}

bool ZipReader::First() {
  if (!handle_) throw std::runtime_error("zip: not open");
  int rc = unzGoToFirstFile(static_cast<unzFile>(handle_));
  if (rc == UNZ_END_OF_LIST_OF_FILE) return false;
  if (rc != UNZ_OK) throw std::runtime_error("zip: damaged directory");
  ReadInfo();
  return true;
}

bool ZipReader::Next() {
  int rc = unzGoToNextFile(static_cast<unzFile>(handle_));
  if (rc == UNZ_END_OF_LIST_OF_FILE) return false;
  if (rc != UNZ_OK) throw std::runtime_error("zip: damaged directory");
  ReadInfo();
  return true;
}

// Answers offset 0 and index 0 when there is no handle or minizip gives no position.
ZipReader::Position ZipReader::position() const {
  unz64_file_pos pos{};
  if (!handle_ || unzGetFilePos64(static_cast<unzFile>(handle_), &pos) != UNZ_OK) return {};
  return Position{static_cast<uint64_t>(pos.pos_in_zip_directory), static_cast<uint64_t>(pos.num_of_file)};
}

// A move that minizip refuses leaves the previous entry's name and sizes in place, so check the
// result before using them.
bool ZipReader::GoTo(const Position& at) {
  if (!handle_) return false;
  unz64_file_pos pos{};
  pos.pos_in_zip_directory = at.directoryOffset;
  pos.num_of_file = at.index;
  if (unzGoToFilePos64(static_cast<unzFile>(handle_), &pos) != UNZ_OK) return false;
  ReadInfo();
  return true;
}

bool ZipReader::Open() { return unzOpenCurrentFile(static_cast<unzFile>(handle_)) == UNZ_OK; }

bool ZipReader::ReadStored(std::vector<unsigned char>& into) {
  // Opening the entry raw reads its local header, which says where its data starts.
  auto zf = static_cast<unzFile>(handle_);
  int method = 0, level = 0;
  if (!zf || unzOpenCurrentFile2(zf, &method, &level, 1) != UNZ_OK) return false;
  const ZPOS64_T at = unzGetCurrentFileZStreamPos64(zf);
  unzCloseCurrentFile(zf);
  // A local header precedes the data, so 0 can only mean that no position was found.
  if (at == 0) return false;
  // Opened on first use and kept for later entries.
  if (fd_ < 0) fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  into.resize(compressed_);
  size_t got = 0;
  // One pread may return less than asked: with 100 bytes wanted and 60 read, the next asks for 40
  // at `at` + 60. End of file before the last byte gives false.
  while (got < into.size()) {
    const ssize_t n = ::pread(fd_, into.data() + got, into.size() - got, static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

int ZipReader::Read(void* buffer, unsigned size) {
  return unzReadCurrentFile(static_cast<unzFile>(handle_), buffer, size);
}

// minizip compares the CRC only once all the data has been read, so true after a partial read
// proves nothing about the data.
bool ZipReader::Close() { return unzCloseCurrentFile(static_cast<unzFile>(handle_)) == UNZ_OK; }

}  // namespace KivZip::detail
