#include "launcher/UncompressManager.h"

#include <openssl/evp.h>

#include <cstdio>
#include <stdexcept>

#include "platform/engine/Debug.h"
#include "platform/engine/Wakeup.h"

namespace KivDownload {

CrcVerify& CrcVerify::Instance() {
  static CrcVerify instance;
  return instance;
}

std::string CrcVerify::GenHash(const std::string& file) const { return GenHash(file, nullptr); }

std::string CrcVerify::GenHash(const std::string& file, const std::atomic<bool>* cancel) const {
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) throw std::runtime_error("cannot open " + file);
  // One digest context per call: the two copies' workers may hash at the same time.
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr) == 1;
  bool cancelled = false;
  std::vector<unsigned char> buf(64 * 1024);
  while (ok) {
    if (cancel && cancel->load(std::memory_order_relaxed)) {
      cancelled = true;
      ok = false;
      break;
    }
    const size_t n = std::fread(buf.data(), 1, buf.size(), f);
    if (n > 0) ok = EVP_DigestUpdate(ctx, buf.data(), n) == 1;
    if (n < buf.size()) {
      if (std::ferror(f)) ok = false;
      break;
    }
  }
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int mdLen = 0;
  if (ok) ok = EVP_DigestFinal_ex(ctx, md, &mdLen) == 1;
  EVP_MD_CTX_free(ctx);
  std::fclose(f);
  if (cancelled) throw std::runtime_error("hashing of " + file + " stopped");
  if (!ok) throw std::runtime_error("cannot read " + file);
  unsigned char b64[64];
  const int len = EVP_EncodeBlock(b64, md, static_cast<int>(mdLen));
  return std::string(reinterpret_cast<char*>(b64), static_cast<size_t>(len));
}

Sha1Stream::Sha1Stream() {
  ctx_ = EVP_MD_CTX_new();
  Reset();
}

Sha1Stream::~Sha1Stream() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

void Sha1Stream::Reset() { ok_ = ctx_ && EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_sha1(), nullptr) == 1; }

void Sha1Stream::Update(const void* data, size_t size) {
  if (ok_ && size > 0) ok_ = EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data, size) == 1;
}

std::string Sha1Stream::Final() {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int mdLen = 0;
  const bool ok = ok_ && EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), md, &mdLen) == 1;
  Reset();
  if (!ok) return {};
  unsigned char b64[64];
  const int len = EVP_EncodeBlock(b64, md, static_cast<int>(mdLen));
  return std::string(reinterpret_cast<char*>(b64), static_cast<size_t>(len));
}

UncompressManager::UncompressManager(UnzipFunction unzip) : unzip_(std::move(unzip)) {}

UncompressManager::~UncompressManager() { End(); }

void UncompressManager::Start() {
  if (thread_.joinable()) return;
  stop_ = false;
  thread_ = std::thread([this] { TheadFunc(); });
}

bool UncompressManager::SendTask(std::shared_ptr<IUnCompressTask> task) {
  if (!running()) return false;
  if (task) engine::Wakeup::BeginWork();  // ended when the task's answer is delivered
  {
    std::lock_guard<std::mutex> l(waitLock_);
    _mWaitTaskList.push_back(std::move(task));
  }
  waitCv_.notify_one();
  return true;
}

bool UncompressManager::CrcVerifyOp(IUnCompressTask& task) const {
  const std::string expected = task.getFileCRC();
  if (expected.empty() || task.DigestChecked()) return true;
  try {
    return expected == CrcVerify::Instance().GenHash(task.getZipFileName(), &stop_);
  } catch (const std::exception& e) {
    // An unreadable file cannot match its digest; a hash stopped by End is no error.
    if (!stop_.load()) engine::Debug::LogError(std::string("CrcVerify: ") + e.what());
    return false;
  }
}

bool UncompressManager::unpack(IUnCompressTask& task) const {
  IUnCompressTask* t = &task;
  return unzip_(
      task.getZipFileName(), task.getDestFoldName(), [t](float p) { t->Process(p); }, &stop_);
}

void UncompressManager::TheadFunc() {
  for (;;) {
    std::shared_ptr<IUnCompressTask> task;
    {
      std::unique_lock<std::mutex> l(waitLock_);
      waitCv_.wait(l, [&] { return stop_.load() || !_mWaitTaskList.empty(); });
      if (stop_.load()) return;
      task = _mWaitTaskList.front();
      _mWaitTaskList.pop_front();
    }
    if (!task) continue;
    {
      std::lock_guard<std::mutex> fl(finishLock_);
      task_ = task;
    }
    HttpLoadCode result;
    if (!CrcVerifyOp(*task)) {
      result = HttpLoadCode::eCRCError;
    } else if (!task->IsZip()) {
      result = HttpLoadCode::eOK;
    } else {
      result = unpack(*task) ? HttpLoadCode::eOK : HttpLoadCode::eUncompressError;
    }
    // A check or unpack that failed while End was stopping it was cut short, not refused.
    const bool stopped = stop_.load();
    if (stopped && result != HttpLoadCode::eOK) result = HttpLoadCode::eAborted;
    {
      std::lock_guard<std::mutex> fl(finishLock_);
      task_.reset();
      _mFinishTaskList.push_back(FinishTask{std::move(task), result});
    }
    engine::Wakeup::Post();
    if (stopped) return;
  }
}

void UncompressManager::OnUpdate() {
  std::vector<FinishTask> finished;
  {
    std::lock_guard<std::mutex> l(finishLock_);
    finished.swap(_mFinishTaskList);
  }
  // Outside the lock: a callback may queue a new download or end this manager. Each result
  // is delivered even when an earlier callback threw or ended the manager.
  for (auto& f : finished) {
    engine::Wakeup::EndWork();
    RunGuarded("Download finish callback", [&] { f.mTask->OnFinishUnCompress(f.mResultCode); });
  }
  std::shared_ptr<IUnCompressTask> current;
  {
    std::lock_guard<std::mutex> l(finishLock_);
    current = task_;
  }
  if (current) RunGuarded("Download progress callback", [&] { current->OnUnZipProcess(current->Process()); });
}

size_t UncompressManager::finishedCount() {
  std::lock_guard<std::mutex> l(finishLock_);
  return _mFinishTaskList.size();
}

void UncompressManager::End() {
  {
    // Set under the wait lock: a worker between its check of the flag and its wait would
    // otherwise miss the wake-up and sleep for ever, and the join below with it.
    std::lock_guard<std::mutex> l(waitLock_);
    stop_ = true;
  }
  waitCv_.notify_all();
  if (thread_.joinable()) thread_.join();
  // The worker is gone: whatever it finished goes out with its result, the rest as aborted.
  std::vector<FinishTask> answers;
  {
    std::lock_guard<std::mutex> fl(finishLock_);
    answers.swap(_mFinishTaskList);
    task_.reset();
  }
  {
    std::lock_guard<std::mutex> wl(waitLock_);
    for (auto& t : _mWaitTaskList) {
      if (t) answers.push_back(FinishTask{std::move(t), HttpLoadCode::eAborted});
    }
    _mWaitTaskList.clear();
  }
  for (auto& f : answers) {
    engine::Wakeup::EndWork();
    RunGuarded("Download finish callback", [&] { f.mTask->OnFinishUnCompress(f.mResultCode); });
  }
}

}  // namespace KivDownload
