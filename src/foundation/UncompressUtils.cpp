#include "foundation/UncompressUtils.h"

#include <algorithm>

#include "foundation/ZipExtractor.h"

namespace KivUtils {

std::atomic<float> UncompressUtils::rate{0.0f};

namespace {

// Both routines make the folders an entry needs, deleting a file that stands inside the
// destination where a folder must be.
KivZip::ExtractOptions FirstRunOptions(const std::atomic<bool>* cancel) {
  KivZip::ExtractOptions o;
  o.chunkSize = 10240;
  o.pauseMsPerChunk = 1;
  o.cancel = cancel;
  o.replaceObstacles = true;
  // The progress is the share of all declared bytes written so far.
  o.onBytes = [](uint64_t done, uint64_t total) {
    if (total > 0)
      UncompressUtils::rate = static_cast<float>(std::min(1.0, static_cast<double>(done) / static_cast<double>(total)));
  };
  return o;
}

}  // namespace

bool UncompressUtils::UnZipFiles(const std::string& FileToUpZip, const std::string& ZipedFolder,
                                 const ProgressHandler& /*processHandler*/) {
  return UnZipFilesUntil(FileToUpZip, ZipedFolder, nullptr);
}

bool UncompressUtils::UnZipFilesUntil(const std::string& FileToUpZip, const std::string& ZipedFolder,
                                      const std::atomic<bool>* cancel) {
  rate = 0.0f;
  const auto result = KivZip::ExtractZip(FileToUpZip, ZipedFolder, FirstRunOptions(cancel));
  if (result.ok()) rate = 1.0f;
  return result.ok();
}

bool UncompressUtils::UnZip(const std::string& FileToUpZip, const std::string& ZipedFolder,
                            const ProgressHandler& processHandler) {
  KivZip::ExtractOptions o;
  o.chunkSize = 2048;
  o.replaceObstacles = true;
  if (processHandler) {
    o.onEntry = [&processHandler](int64_t done, int64_t total) {
      processHandler(static_cast<float>(done) / static_cast<float>(total));
    };
  }
  return KivZip::ExtractZip(FileToUpZip, ZipedFolder, o).ok();
}

UnzipWorker::~UnzipWorker() {
  Cancel();
  Join();
}

bool UnzipWorker::Start(const std::string& zipFile, const std::string& folder) {
  if (thread_.joinable() && !done_) return false;
  Join();
  done_ = false;
  result_ = false;
  cancel_ = false;
  UncompressUtils::rate = 0.0f;
  thread_ = std::thread([this, zipFile, folder] {
    result_ = UncompressUtils::UnZipFilesUntil(zipFile, folder, &cancel_);
    done_ = true;
  });
  return true;
}

void UnzipWorker::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace KivUtils
