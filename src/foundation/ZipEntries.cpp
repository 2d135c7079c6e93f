#include "foundation/ZipEntries.h"

#include <minizip/unzip.h>

#include <stdexcept>

namespace KivZip::detail {

bool IsFolderEntry(const std::string& name) { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }

ZipReader::ZipReader(const std::string& path) { handle_ = unzOpen64(path.c_str()); }

ZipReader::~ZipReader() {
  if (handle_) unzClose(static_cast<unzFile>(handle_));
}

int64_t ZipReader::EntryCount() const {
  unz_global_info64 info{};
  if (!handle_ || unzGetGlobalInfo64(static_cast<unzFile>(handle_), &info) != UNZ_OK) return 0;
  return static_cast<int64_t>(info.number_entry);
}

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

ZipReader::Position ZipReader::position() const {
  unz64_file_pos pos{};
  if (!handle_ || unzGetFilePos64(static_cast<unzFile>(handle_), &pos) != UNZ_OK) return {};
  return Position{static_cast<uint64_t>(pos.pos_in_zip_directory), static_cast<uint64_t>(pos.num_of_file)};
}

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

int ZipReader::Read(void* buffer, unsigned size) {
  return unzReadCurrentFile(static_cast<unzFile>(handle_), buffer, size);
}

bool ZipReader::Close() { return unzCloseCurrentFile(static_cast<unzFile>(handle_)) == UNZ_OK; }

}  // namespace KivZip::detail
