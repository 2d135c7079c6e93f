#pragma once
// Zip extraction into folders for the first-run install and the patch packages, over the one
// extractor (foundation/ZipExtractor.h). Both routines return false on any failure and never
// throw. Entry names are UTF-8; an entry that is absolute, climbs out with ".." or would land
// outside the folder (also through a symbolic link) is refused: nothing is written for it and
// the routine returns false. A file standing inside the folder where an entry needs a folder
// is deleted to make room.
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace KivUtils {

class UncompressUtils {
 public:
  using ProgressHandler = std::function<void(float)>;

  // Progress of the running UnZipFiles (0 to 1): bytes extracted over the uncompressed size of
  // all entries. Written by the worker, read by the main thread.
  static std::atomic<float> rate;

  // Extracts in chunks of 10240 bytes with a 1 ms pause after each; progress goes to `rate`
  // (`processHandler` is accepted and not called).
  static bool UnZipFiles(const std::string& FileToUpZip, const std::string& ZipedFolder,
                         const ProgressHandler& processHandler = {});
  // UnZipFiles that stops, between chunks, once `cancel` is true (false is returned, and
  // nothing is written after that point).
  static bool UnZipFilesUntil(const std::string& FileToUpZip, const std::string& ZipedFolder,
                              const std::atomic<bool>* cancel);
  // Counts the named entries first, then extracts in chunks of 2048 bytes, calling
  // `processHandler` with entries done / entries counted as each entry starts.
  static bool UnZip(const std::string& FileToUpZip, const std::string& ZipedFolder,
                    const ProgressHandler& processHandler = {});
};

// Runs UnZipFiles on a background thread; the main thread polls Progress() and IsDone() and
// may Cancel() it (the unpack stops at its next chunk).
class UnzipWorker {
 public:
  UnzipWorker() = default;
  ~UnzipWorker();
  UnzipWorker(const UnzipWorker&) = delete;
  UnzipWorker& operator=(const UnzipWorker&) = delete;

  // Starts the unpack; false when one is already running.
  bool Start(const std::string& zipFile, const std::string& folder);
  // Copies `source` to `zipFile` and then unpacks it, both on the worker. The copy goes in
  // chunks of `copyChunkBytes`, and Cancel stops it between chunks (the partial copy is
  // removed). A source that cannot be read, or a copy that cannot be written, is a false Result.
  bool StartFromFile(const std::string& source, const std::string& zipFile, const std::string& folder);
  // The same from bytes already in memory, written to `zipFile` in chunks on the worker.
  bool StartFromBytes(std::vector<uint8_t> bytes, const std::string& zipFile, const std::string& folder);
  // Bytes written to the zip file so far by the copy step.
  uint64_t bytesCopied() const { return copied_.load(); }
  // Why the copy step failed, once IsDone() (empty when it did not).
  std::string copyError() const;
  static constexpr size_t kDefaultCopyChunk = 1u << 20;
  size_t copyChunkBytes = kDefaultCopyChunk;
  bool IsDone() const { return done_.load(); }
  bool Result() const { return result_.load(); }
  float Progress() const { return UncompressUtils::rate.load(); }
  // Asks the running unpack to stop; Join then returns within one chunk, with Result() false.
  void Cancel() { cancel_ = true; }
  // Waits for the worker to finish.
  void Join();

 private:
  template <class Fill>
  bool StartWith(Fill fill, const std::string& zipFile, const std::string& folder);

  std::thread thread_;
  std::atomic<uint64_t> copied_{0};
  std::string copyError_;  // written by the worker before done_, read after
  std::atomic<bool> done_{false};
  std::atomic<bool> result_{false};
  std::atomic<bool> cancel_{false};
};

}  // namespace KivUtils
