#pragma once
// The unzip worker of a downloader copy: one thread that checks the digest of finished
// downloads and unpacks zip packages, so that hashing and unpacking never stall the main
// thread. Tasks go in through a wait list (SendTask, main thread) and results come back
// through a finish list that the main thread drains each frame (OnUpdate). Each list has its
// own lock; no code holds both, and no callback runs under either.
//
// Every task handed to SendTask gets exactly one OnFinishUnCompress: its result, or eAborted
// when End stops the worker before the task was done. A callback that throws is logged and
// the other results are still delivered. While tasks are queued or in hand the main thread's
// waits between frames sleep until the worker posts a result (engine::Wakeup). A zip's entries
// are unpacked on several threads (UnzipFunction); the tasks themselves run one at a time, in
// the order they were sent.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "launcher/HttpLoadTypes.h"

namespace KivDownload {

// SHA-1 of a file as standard Base64 (RFC 4648, 28 characters), the downloads' digest.
class CrcVerify {
 public:
  static CrcVerify& Instance();
  // Streams the file through the digest. Throws std::runtime_error when the file cannot be
  // opened or read.
  std::string GenHash(const std::string& file) const;
  // The same, giving up (std::runtime_error) once `cancel` reads true between blocks.
  std::string GenHash(const std::string& file, const std::atomic<bool>* cancel) const;
};

// SHA-1 fed piece by piece, ending in the same text as CrcVerify::GenHash of those bytes.
class Sha1Stream {
 public:
  Sha1Stream();
  ~Sha1Stream();
  Sha1Stream(const Sha1Stream&) = delete;
  Sha1Stream& operator=(const Sha1Stream&) = delete;

  // Starts again with no bytes.
  void Reset();
  void Update(const void* data, size_t size);
  // The digest of the bytes so far as Base64, or "" when the digest failed; then starts again.
  std::string Final();

 private:
  void* ctx_ = nullptr;
  bool ok_ = false;
};

class UncompressManager {
 public:
  // Extracts a zip into a folder with progress; stops early (false) once `cancel` is true.
  using UnzipFunction =
      std::function<bool(const std::string& zip, const std::string& folder, const std::function<void(float)>& progress,
                         const std::atomic<bool>* cancel)>;

  struct FinishTask {
    std::shared_ptr<IUnCompressTask> mTask;
    HttpLoadCode mResultCode;
  };

  explicit UncompressManager(UnzipFunction unzip);
  ~UncompressManager();
  UncompressManager(const UncompressManager&) = delete;
  UncompressManager& operator=(const UncompressManager&) = delete;

  // Starts the worker thread (again after End).
  void Start();
  bool running() const { return thread_.joinable() && !stop_.load(); }

  // Queues a task (main thread). False, and nothing queued, while the worker is stopped: the
  // caller answers the task itself.
  bool SendTask(std::shared_ptr<IUnCompressTask> task);
  // Delivers finished results in order, then the current task's unpack progress (main thread).
  void OnUpdate();
  // Stops the worker (main thread). The hash or unpack in hand stops between blocks and
  // entries; results not yet delivered are delivered now, and the task in hand and the queued
  // ones are answered with eAborted, each once.
  void End();
  // Results waiting for the next OnUpdate.
  size_t finishedCount();

  bool CrcVerifyOp(IUnCompressTask& task) const;
  bool unpack(IUnCompressTask& task) const;

 private:
  void TheadFunc();

  UnzipFunction unzip_;
  std::mutex finishLock_;
  std::vector<FinishTask> _mFinishTaskList;
  std::mutex waitLock_;
  std::condition_variable waitCv_;
  std::deque<std::shared_ptr<IUnCompressTask>> _mWaitTaskList;
  std::shared_ptr<IUnCompressTask> task_;  // the task in hand; guarded by finishLock_
  std::atomic<bool> stop_{false};          // also the cancel flag of the hash and unpack in hand
  std::thread thread_;
};

}  // namespace KivDownload

namespace KivCommon::HTTP {
using KivDownload::CrcVerify;
using KivDownload::UncompressManager;
}  // namespace KivCommon::HTTP

namespace KivNet {
using KivDownload::CrcVerify;
using KivDownload::UncompressManager;
}  // namespace KivNet
