#include "launcher/HttpPathUtils.h"

#include <unzip.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/engine/Debug.h"

namespace fs = std::filesystem;

namespace KivDownload {

namespace {

std::string Slashes(std::string s) {
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return s;
}

bool IsAbsoluteName(const std::string& name) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
  // A drive letter ("C:") names another root.
  return name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

}  // namespace

std::optional<std::string> JoinInside(const std::string& root, const std::string& name) {
  if (name.empty() || IsAbsoluteName(name)) return std::nullopt;
  const std::string rel = Slashes(name);
  int depth = 0;
  size_t start = 0;
  while (start <= rel.size()) {
    size_t end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    const std::string_view part(rel.data() + start, end - start);
    if (part == "..") {
      if (--depth < 0) return std::nullopt;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    start = end + 1;
  }
  std::string base = Slashes(root);
  if (base.empty()) return rel;
  if (base.back() != '/') base += '/';
  return base + rel;
}

// Not FileUtils::RecursionCreateFolder: that one deletes a file standing where the folder
// goes, while the downloader must keep it and fail.
bool EnsureFolder(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return true;
  std::string p = Slashes(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p.empty()) return false;
  if (fs::exists(p, ec) && !fs::is_directory(p, ec)) return false;
  fs::create_directories(p, ec);
  return !ec && fs::is_directory(p, ec);
}

bool EnsureFileFolder(const std::string& path) {
  const std::string p = Slashes(path);
  const auto slash = p.rfind('/');
  if (slash == 0) return true;  // a file directly under the root folder
  return EnsureFolder(slash == std::string::npos ? p : p.substr(0, slash));
}

namespace {

struct ZipCloser {
  unzFile z;
  ~ZipCloser() {
    if (z) unzClose(z);
  }
};

bool Fail(bool log, const std::string& zipFile, const std::string& why) {
  if (log) engine::Debug::LogError("UnZip " + zipFile + " failed: " + why);
  return false;
}

// The current entry's name; `declaredSize`, when given, receives the uncompressed size the
// central directory declares for it.
std::string EntryName(unzFile z, uint64_t* declaredSize = nullptr) {
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(z, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return {};
  if (declaredSize) *declaredSize = info.uncompressed_size;
  std::string name(info.size_filename, '\0');
  if (info.size_filename > 0 &&
      unzGetCurrentFileInfo64(z, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr, 0) != UNZ_OK) {
    return {};
  }
  return name;
}

}  // namespace

// Kept apart from foundation's UncompressUtils: the downloader places entries with JoinInside
// and EnsureFolder (which never delete a file in the way), stops mid-entry when cancelled, and
// reports each failure on the error log.
bool UnZipInto(const std::string& zipFile, const std::string& folder, const std::function<void(float)>& progress,
               const std::atomic<bool>* cancel, bool logErrors) {
  std::error_code ec;
  if (!fs::is_regular_file(zipFile, ec)) return false;
  if (!EnsureFolder(folder)) return Fail(logErrors, zipFile, "cannot create the folder " + folder);

  // First pass: count the named entries.
  int64_t total = 0;
  {
    ZipCloser zc{unzOpen64(zipFile.c_str())};
    if (!zc.z) return Fail(logErrors, zipFile, "not a readable zip archive");
    int r = unzGoToFirstFile(zc.z);
    while (r == UNZ_OK) {
      if (!EntryName(zc.z).empty()) ++total;
      r = unzGoToNextFile(zc.z);
    }
    if (r != UNZ_END_OF_LIST_OF_FILE) return Fail(logErrors, zipFile, "damaged entry list");
  }

  ZipCloser zc{unzOpen64(zipFile.c_str())};
  if (!zc.z) return Fail(logErrors, zipFile, "not a readable zip archive");
  int64_t done = 0;
  std::vector<char> buf(2048);
  int r = unzGoToFirstFile(zc.z);
  while (r == UNZ_OK) {
    if (cancel && cancel->load()) return false;
    uint64_t declaredSize = 0;
    const std::string name = EntryName(zc.z, &declaredSize);
    if (!name.empty()) {
      ++done;
      if (progress) progress(static_cast<float>(done) / static_cast<float>(total));
      auto target = JoinInside(folder, name);
      if (!target) return Fail(logErrors, zipFile, "entry leads outside the folder: " + name);
      const char last = name.back();
      if (last == '/' || last == '\\') {
        if (!EnsureFolder(*target)) return Fail(logErrors, zipFile, "cannot create the folder " + *target);
      } else {
        if (!EnsureFileFolder(*target)) return Fail(logErrors, zipFile, "cannot create the folder of " + *target);
        if (unzOpenCurrentFile(zc.z) != UNZ_OK) return Fail(logErrors, zipFile, "cannot read entry " + name);
        // Written beside the target and renamed over it: a failed entry keeps the old file.
        const std::string part = *target + ".unzip-part";
        FILE* out = std::fopen(part.c_str(), "wb");
        if (!out) {
          unzCloseCurrentFile(zc.z);
          return Fail(logErrors, zipFile, "cannot write " + *target);
        }
        bool ok = true;
        uint64_t written = 0;
        for (;;) {
          if (cancel && cancel->load()) {
            ok = false;
            break;
          }
          const int n = unzReadCurrentFile(zc.z, buf.data(), static_cast<unsigned>(buf.size()));
          if (n < 0) {
            ok = false;
            break;
          }
          if (n == 0) break;
          if (std::fwrite(buf.data(), 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
            ok = false;
            break;
          }
          written += static_cast<uint64_t>(n);
        }
        const bool closed = std::fclose(out) == 0;
        const bool crcOk = unzCloseCurrentFile(zc.z) == UNZ_OK;
        // The reader checks the CRC only once the declared size has been read in full, so data
        // that ends early would pass as a shorter file: the length must match as well.
        const bool sizeOk = written == declaredSize;
        if (!ok || !closed || !crcOk || !sizeOk) {
          fs::remove(part, ec);
          if (cancel && cancel->load()) return false;
          return Fail(logErrors, zipFile, "cannot extract entry " + name);
        }
        fs::rename(part, *target, ec);
        if (ec) {
          fs::remove(part, ec);
          return Fail(logErrors, zipFile, "cannot write " + *target);
        }
      }
    }
    r = unzGoToNextFile(zc.z);
  }
  if (r != UNZ_END_OF_LIST_OF_FILE) return Fail(logErrors, zipFile, "damaged entry list");
  return true;
}

}  // namespace KivDownload

namespace KivCommon::HTTP::Utils {

bool HttpUtils::RecursionCreateFolder(const std::string& path) { return KivDownload::EnsureFolder(path); }

bool HttpUtils::CheckFileSavePath(const std::string& path) { return KivDownload::EnsureFileFolder(path); }

bool UncompressUtils::UnZip(const std::string& FileToUpZip, const std::string& ZipedFolder,
                            const std::function<void(float)>& processHandler) {
  return KivDownload::UnZipInto(FileToUpZip, ZipedFolder, processHandler, nullptr, true);
}

}  // namespace KivCommon::HTTP::Utils
