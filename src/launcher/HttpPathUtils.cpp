#include "launcher/HttpPathUtils.h"

#include <filesystem>
#include <system_error>

#include "foundation/ZipExtractor.h"

namespace fs = std::filesystem;

namespace KivDownload {

namespace {

std::string Slashes(std::string s) {
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return s;
}

std::string FolderOf(const std::string& path) {
  const std::string p = Slashes(path);
  const auto slash = p.rfind('/');
  if (slash == 0) return "/";
  return slash == std::string::npos ? p : p.substr(0, slash);
}

}  // namespace

std::optional<std::string> JoinInside(const std::string& root, const std::string& name) {
  return KivZip::ConfinedPath(root, name);
}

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
  const std::string folder = FolderOf(path);
  return folder == "/" || EnsureFolder(folder);
}

bool EnsureFileFolder(const std::string& path, const std::string& root) {
  return KivZip::MakeFolderInside(root, FolderOf(path), true);
}

bool UnZipInto(const std::string& zipFile, const std::string& folder, const std::function<void(float)>& progress,
               const std::atomic<bool>* cancel, bool logErrors) {
  KivZip::ExtractOptions o;
  o.chunkSize = 2048;
  o.cancel = cancel;
  o.replaceObstacles = true;
  o.logErrors = logErrors;
  if (progress) {
    o.onEntry = [&progress](int64_t done, int64_t total) {
      progress(static_cast<float>(done) / static_cast<float>(total));
    };
  }
  return KivZip::ExtractZip(zipFile, folder, o).ok();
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
