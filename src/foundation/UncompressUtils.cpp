#include "foundation/UncompressUtils.h"

#include <chrono>
#include <exception>

#include "foundation/FileUtils.h"
#include "foundation/ZipEntries.h"

namespace KivUtils {

std::atomic<float> UncompressUtils::rate{0.0f};

namespace {

using KivZip::detail::IsFolderEntry;
using KivZip::detail::SafeEntryTarget;
using KivZip::detail::ZipReader;

bool Prepare(const std::string& zipFile, const std::string& folder) {
  if (!FileUtils::IsFileExists(zipFile)) return false;
  FileUtils::CheckDirection(folder);
  return true;
}

enum class Placed { Unsafe, Folder, File };

// Where the entry `name` goes under `folder` (in `target`), with the folders it needs made: a
// folder entry is made itself, a file entry gets its parent folder.
Placed PlaceEntry(const std::string& folder, const std::string& name, std::string& target) {
  auto safe = SafeEntryTarget(folder, name);
  if (!safe) return Placed::Unsafe;
  target = std::move(*safe);
  if (IsFolderEntry(target)) {
    FileUtils::RecursionCreateFolder(target);
    return Placed::Folder;
  }
  FileUtils::CheckFileSavePath(target);
  return Placed::File;
}

}  // namespace

bool UncompressUtils::UnZipFiles(const std::string& FileToUpZip, const std::string& ZipedFolder,
                                 const ProgressHandler& /*processHandler*/) {
  try {
    if (!Prepare(FileToUpZip, ZipedFolder)) return false;
    rate = 0.0f;
    ZipReader zip(FileToUpZip);
    if (!zip.ok()) return false;
    // The progress is the share of all uncompressed bytes written so far.
    uint64_t total = 0;
    for (bool more = zip.First(); more; more = zip.Next()) total += zip.uncompressedSize();
    uint64_t done = 0;
    for (bool more = zip.First(); more; more = zip.Next()) {
      const std::string name = zip.name();
      if (name.empty()) continue;
      std::string target;
      const Placed placed = PlaceEntry(ZipedFolder, name, target);
      if (placed == Placed::Unsafe) return false;
      if (placed == Placed::Folder) continue;
      zip.ExtractTo(target, 10240, [&](size_t n) {
        done += n;
        if (total > 0) rate = static_cast<float>(std::min(1.0, static_cast<double>(done) / static_cast<double>(total)));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      });
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool UncompressUtils::UnZip(const std::string& FileToUpZip, const std::string& ZipedFolder,
                            const ProgressHandler& processHandler) {
  try {
    if (!Prepare(FileToUpZip, ZipedFolder)) return false;
    int64_t counted = 0;
    {
      ZipReader zip(FileToUpZip);
      if (!zip.ok()) return false;
      for (bool more = zip.First(); more; more = zip.Next())
        if (!zip.name().empty()) ++counted;
    }
    ZipReader zip(FileToUpZip);
    if (!zip.ok()) return false;
    int64_t done = 0;
    for (bool more = zip.First(); more; more = zip.Next()) {
      const std::string name = zip.name();
      if (name.empty()) continue;
      ++done;
      if (processHandler) processHandler(static_cast<float>(done) / static_cast<float>(counted));
      std::string target;
      const Placed placed = PlaceEntry(ZipedFolder, name, target);
      if (placed == Placed::Unsafe) return false;
      if (placed == Placed::Folder) continue;
      zip.ExtractTo(target, 2048);
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

UnzipWorker::~UnzipWorker() { Join(); }

bool UnzipWorker::Start(const std::string& zipFile, const std::string& folder) {
  if (thread_.joinable() && !done_) return false;
  Join();
  done_ = false;
  result_ = false;
  UncompressUtils::rate = 0.0f;
  thread_ = std::thread([this, zipFile, folder] {
    result_ = UncompressUtils::UnZipFiles(zipFile, folder);
    done_ = true;
  });
  return true;
}

void UnzipWorker::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace KivUtils
