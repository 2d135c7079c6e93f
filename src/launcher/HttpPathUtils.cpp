/*
 * Prepares the folders downloads are saved in and puts package contents into their destination.
 * Paths are brought to forward slashes first, and a file's folder is made either anywhere or only
 * inside a given root. Unpacking resolves the destination to an absolute path and leaves the rest
 * to the zip extractor. A staged tree is moved in three passes: list the entries, check every
 * target, then move. The classes at the end only forward to these functions.
 */
#include "launcher/HttpPathUtils.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "foundation/ZipExtractor.h"
#include "platform/engine/Debug.h"
#include "platform/engine/WorkerPool.h"

namespace fs = std::filesystem;

namespace KivDownload {

namespace {

std::string Slashes(std::string s) {
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return s;
}

// Cuts at the last slash after converting backslashes: "a\b.zip" gives "a", and "/b.zip" gives "/"
// rather than an empty string.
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
  // The returned bool is ignored because it is false when the folder already exists, for instance
  // when another thread has just made it; the error code and a second look decide instead.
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

namespace {

// Moves what `staging` holds into `dest`, folders first (pre-order walk). Something standing
// in an entry's way inside `dest` (a file where a folder goes, a folder where a file goes) is
// replaced.
bool Promote(const fs::path& staging, const fs::path& dest, bool logErrors, const std::string& zipFile,
             const std::atomic<bool>* cancel) {
  std::error_code ec;
  const std::string root = dest.string();
  auto fail = [&](const std::string& why) {
    if (logErrors) engine::Debug::LogError("UnZip " + zipFile + " failed: " + why);
    return false;
  };
  struct Move {
    fs::path from, to;
    bool folder;
  };
  // The whole list is taken before anything moves, since renaming files during the walk would
  // change the tree being walked.
  std::vector<Move> moves;
  for (auto it = fs::recursive_directory_iterator(staging, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path target = dest / it->path().lexically_relative(staging);
    // is_directory follows links, so a link to a folder is ruled out here and moved as a file, as
    // the link itself.
    const bool folder = it->is_directory(ec) && !it->is_symlink(ec);
    moves.push_back({it->path(), target, folder});
  }
  // A failed step also ends the loop, so without this check a partial list would pass for the
  // whole tree.
  if (ec) return fail(ec.message());
  // Every place must lie inside the folder once the links already there are resolved, before
  // anything moves; a link standing at a file's own name is replaced, never written through.
  for (const Move& m : moves) {
    // Later entries are placed through a folder, so its own path is checked; for a file the parent
    // is enough.
    const fs::path place = m.folder ? m.to : m.to.parent_path();
    if (!KivZip::LiesInside(root, place.string())) return fail("entry leads outside the folder: " + m.to.string());
  }
  for (const Move& m : moves) {
    // Entries moved before the stop stay in the destination, and nothing is logged.
    if (cancel != nullptr && cancel->load()) return false;  // stopped between two files
    if (m.folder) {
      if (!KivZip::MakeFolderInside(root, m.to.string(), true)) return fail("cannot make " + m.to.string());
      continue;
    }
    if (!KivZip::MakeFolderInside(root, m.to.parent_path().string(), true)) {
      return fail("cannot make " + m.to.parent_path().string());
    }
    std::error_code e2;
    // A file cannot be renamed over a folder, so a real folder is removed first; symlink_status
    // keeps a link to a folder out of this. If the removal fails, the rename reports it.
    if (fs::is_directory(fs::symlink_status(m.to, e2))) fs::remove_all(m.to, e2);
    // Renaming works only within one file system, so staging must be on the same volume as the
    // destination.
    fs::rename(m.from, m.to, e2);
    if (e2) return fail("cannot place " + m.to.string() + ": " + e2.message());
  }
  return true;
}

}  // namespace

bool MoveIntoPlace(const std::string& staging, const std::string& dest, const std::atomic<bool>* cancel, bool logErrors,
                   const std::string& zipFile) {
  std::error_code ec;
  const fs::path d = fs::absolute(dest, ec).lexically_normal();
  if (ec) return false;
  return Promote(fs::path(staging), d, logErrors, zipFile, cancel);
}

// A CPU count of 0 still gives one thread; the clamp needs kMaxUnpackThreads to be at least 1.
int UnpackThreads() { return std::clamp(engine::WorkerPool::AllowedCpus(), 1, kMaxUnpackThreads); }

bool UnZipInto(const std::string& zipFile, const std::string& folder, const std::function<void(float)>& progress,
               const std::atomic<bool>* cancel, bool logErrors) {
  std::error_code ec;
  std::string d = Slashes(folder);
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  const fs::path dest = fs::absolute(d, ec).lexically_normal();
  // Trailing slashes were trimmed above because "res/" would have an empty filename too; what this
  // refuses is a file system root such as "/".
  if (ec || dest.filename().empty()) return false;
  // The package goes whole or not at all: its entries are written and checked before any of
  // them takes its place.
  KivZip::ExtractOptions o;
  o.chunkSize = 65536;
  o.cancel = cancel;
  o.replaceObstacles = true;
  o.logErrors = logErrors;
  o.threads = UnpackThreads();
  o.wholeOrNothing = true;
  if (progress) {
    // Holding progress by reference is enough, as the options last no longer than this call. With
    // 3 of 4 done it receives 0.75.
    o.onEntry = [&progress](int64_t done, int64_t total) {
      progress(static_cast<float>(done) / static_cast<float>(total));
    };
  }
  return KivZip::ExtractZip(zipFile, dest.string(), o).ok();
}

}  // namespace KivDownload

namespace KivCommon::HTTP::Utils {

bool HttpUtils::RecursionCreateFolder(const std::string& path) { return KivDownload::EnsureFolder(path); }

bool HttpUtils::CheckFileSavePath(const std::string& path) { return KivDownload::EnsureFileFolder(path); }

// Passes no cancel flag, so an unpack started here cannot be stopped by the caller, and has errors
// logged.
bool UncompressUtils::UnZip(const std::string& FileToUpZip, const std::string& ZipedFolder,
                            const std::function<void(float)>& processHandler) {
  return KivDownload::UnZipInto(FileToUpZip, ZipedFolder, processHandler, nullptr, true);
}

}  // namespace KivCommon::HTTP::Utils
