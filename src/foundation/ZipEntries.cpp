#include "foundation/ZipEntries.h"

#include <minizip/unzip.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace KivZip::detail {
namespace {

namespace fs = std::filesystem;
std::atomic<uint64_t> g_counter{0};

bool InsideFolder(const fs::path& root, const fs::path& p) {
  auto r = root.begin(), q = p.begin();
  for (; r != root.end(); ++r, ++q) {
    if (r->empty()) continue;  // trailing separator of the root
    if (q == p.end() || *q != *r) return false;
  }
  return true;
}

}  // namespace

bool IsFolderEntry(const std::string& name) {
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

std::optional<std::string> SafeEntryTarget(const std::string& folder, const std::string& entryName) {
  if (entryName.empty()) return std::nullopt;
  if (entryName.front() == '/' || entryName.front() == '\\') return std::nullopt;
  if (entryName.size() >= 2 && entryName[1] == ':') return std::nullopt;  // drive letter
  size_t start = 0;
  for (;;) {
    size_t end = entryName.find_first_of("/\\", start);
    std::string part = entryName.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") return std::nullopt;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string target = folder;
  if (!target.empty() && target.back() != '/' && target.back() != '\\') target += '/';
  target += entryName;
  std::error_code ec;
  fs::path root = fs::weakly_canonical(fs::path(folder.empty() ? "." : folder), ec);
  if (ec) return std::nullopt;
  fs::path resolved = fs::weakly_canonical(fs::path(target), ec);
  if (ec) return std::nullopt;
  if (!InsideFolder(root, resolved)) return std::nullopt;
  return target;
}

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
  unz_file_info64 info{};
  char name[4096];
  if (unzGetCurrentFileInfo64(static_cast<unzFile>(handle_), &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
    throw std::runtime_error("zip: damaged entry header");
  const size_t len = std::min<size_t>(info.size_filename, sizeof name - 1);
  name_.assign(name, len);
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

void ZipReader::ExtractTo(const std::string& target, size_t chunk, const std::function<void(size_t)>& onChunk) {
  auto zf = static_cast<unzFile>(handle_);
  if (unzOpenCurrentFile(zf) != UNZ_OK) throw std::runtime_error("zip: cannot open entry " + name_);
  const std::string temp = target + "." + std::to_string(::getpid()) + "-" + std::to_string(++g_counter) + ".unzip~";
  FILE* out = std::fopen(temp.c_str(), "wb");
  if (!out) {
    unzCloseCurrentFile(zf);
    throw std::runtime_error("zip: cannot create " + target);
  }
  std::vector<char> buffer(chunk ? chunk : 2048);
  std::setvbuf(out, nullptr, _IOFBF, 1 << 16);
  std::string error;
  uint64_t total = 0;
  for (;;) {
    int n = unzReadCurrentFile(zf, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (n < 0) {
      error = "zip: damaged data in " + name_;
      break;
    }
    if (n == 0) break;
    total += static_cast<uint64_t>(n);
    if (std::fwrite(buffer.data(), 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
      error = "zip: cannot write " + target;
      break;
    }
    if (onChunk) onChunk(static_cast<size_t>(n));
  }
  const int closeRc = unzCloseCurrentFile(zf);
  if (error.empty() && closeRc == UNZ_CRCERROR) error = "zip: CRC mismatch in " + name_;
  if (error.empty() && total != uncompressed_) error = "zip: size mismatch in " + name_;
  if (std::fclose(out) != 0 && error.empty()) error = "zip: cannot write " + target;
  if (error.empty()) {
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) error = "zip: cannot replace " + target;
  }
  if (!error.empty()) {
    std::remove(temp.c_str());
    throw std::runtime_error(error);
  }
}

}  // namespace KivZip::detail
