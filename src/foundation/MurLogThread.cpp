/*
 * Runs a background loop that drains a capped list of error texts, compresses them and posts them
 * as one JSON body. The static functions are the way in: each locks the instance mutex, does
 * nothing useful without an instance, and otherwise forwards to it. Captures and queued batches
 * meet the loop only in the pending list, whose lock is released before compression and posting.
 * At quit the order matters: stop the thread, read what is left, then release the instance,
 * because the list dies with it.
 */
#include "foundation/MurLogThread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>

#include "foundation/MurHttpUtils.h"
#include "foundation/StaticExpansion.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"

namespace KivUtils {

// Guards the pointer and is held through most forwarded calls, even the join in StopThread. The
// loop must therefore never take it, or that join would deadlock.
std::mutex MurLogThread::instanceMutex_;
MurLogThread* MurLogThread::_instance = nullptr;

namespace {

// JSON string content: quotes, backslashes and control characters escaped; other bytes kept.
void AppendJsonText(std::string& out, const std::string& text) {
  // Unsigned matters: as signed chars, UTF-8 bytes from 0x80 up would be negative, pass the `<
  // 0x20` test and be escaped as control characters.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
}

void LowerThreadPriority() {
  // Linux threads carry their own nice value: a higher one is a lower priority.
  pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
  // getpriority may return -1 as a real nice value, so only errno tells failure, and it must be
  // cleared first.
  errno = 0;
  int current = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  if (errno == 0) setpriority(PRIO_PROCESS, static_cast<id_t>(tid), current + 5);
}

}  // namespace

MurLogThread::~MurLogThread() { Dispose(); }

void MurLogThread::Initialize(int32_t uploadInterval, const std::string& url, const std::string& appTag,
                              const std::string& version) {
  std::lock_guard lock(instanceMutex_);
  if (_instance != nullptr) return;
  _instance = new MurLogThread();
  _instance->_Init(uploadInterval, url, appTag, version);
}

void MurLogThread::_Init(int32_t uploadInterval, const std::string& url, const std::string& appTag,
                         const std::string& version) {
  _uploadInterval = uploadInterval;
  _uploadUrl = url;
  setInfo(appTag, version);
  _isDispose = false;
  // Zero makes the first check due as soon as the clock reads more than the interval.
  _uploadTime = 0;
  // Started last, since the loop reads the URL and interval without a lock; they must not change
  // afterwards.
  _sendThreed = std::jthread([this](std::stop_token stop) { Loop(std::move(stop)); });
}

// Builds the new pair outside the lock and swaps the pointer. A send that already copied the old
// pointer keeps its pair alive and finishes with it.
void MurLogThread::setInfo(const std::string& appTag, const std::string& version) {
  auto info = std::make_shared<const Info>(Info{appTag, version});
  std::lock_guard lock(infoMutex_);
  info_ = std::move(info);
}

void MurLogThread::AddExcption(const std::string& condition, const std::string& stackTrace) {
  std::lock_guard lock(instanceMutex_);
  if (_instance != nullptr) _instance->_AddExcption(condition, stackTrace);
}

void MurLogThread::UpLoadLogs(const std::vector<std::string>& logs) {
  std::lock_guard lock(instanceMutex_);
  if (_instance != nullptr) _instance->UpLoad(logs);
}

void MurLogThread::ReSetInfo(const std::string& appTag, const std::string& version) {
  std::lock_guard lock(instanceMutex_);
  if (_instance != nullptr) _instance->setInfo(appTag, version);
}

// Complete only after StopThread: while a post is running, its batch is in neither list.
std::optional<std::vector<std::string>> MurLogThread::GetExcption() {
  std::lock_guard lock(instanceMutex_);
  if (_instance == nullptr) return std::nullopt;
  return _instance->_GetStack();
}

void MurLogThread::StopThread() {
  std::lock_guard lock(instanceMutex_);
  if (_instance != nullptr) _instance->Dispose();
}

// The pointer is cleared under the lock but deleted outside it, so other callers see no instance
// at once and don't wait for the join.
void MurLogThread::Release() {
  MurLogThread* gone = nullptr;
  {
    std::lock_guard lock(instanceMutex_);
    gone = _instance;
    _instance = nullptr;
  }
  delete gone;  // joins the thread
}

bool MurLogThread::IsRunning() {
  std::lock_guard lock(instanceMutex_);
  return _instance != nullptr && !_instance->_isDispose.load();
}

int64_t MurLogThread::CheckCount() {
  std::lock_guard lock(instanceMutex_);
  if (_instance == nullptr) return 0;
  std::lock_guard checks(_instance->checksMutex_);
  return _instance->checks_;
}

// Holds the instance mutex for the whole wait, so captures from other threads block meanwhile; the
// count still advances because the loop doesn't need that mutex.
bool MurLogThread::WaitForChecks(int64_t n, std::chrono::milliseconds timeout) {
  std::lock_guard lock(instanceMutex_);
  if (_instance == nullptr) return false;
  std::unique_lock checks(_instance->checksMutex_);
  return _instance->checksCv_.wait_for(checks, timeout, [&] { return _instance->checks_ >= n; });
}

// Compares against the pending list only, so an error whose equal is already being posted is
// queued again. After Dispose nothing is added, which keeps the list fixed for the quit-time read.
void MurLogThread::_AddExcption(const std::string& condition, const std::string& stackTrace) {
  if (_isDispose) return;
  std::string entry = condition + "\n" + stackTrace;
  bool warn = false;
  {
    std::lock_guard lock(stackMutex_);
    for (const auto& e : stack) {
      if (e == entry) return;
    }
    stack.push_back(std::move(entry));
    warn = TrimLocked();
  }
  if (warn) {
    // The caller still holds the instance mutex here. This must stay a warning: an error could
    // return through the console hook to AddExcption and lock that mutex twice.
    engine::Debug::LogWarning("MurLogThread: more than " + std::to_string(kMaxPending) +
                              " errors wait for upload; the oldest are dropped");
  }
}

void MurLogThread::UpLoad(const std::vector<std::string>& logs) {
  if (_isDispose || logs.empty()) return;
  bool warn = false;
  {
    std::lock_guard lock(stackMutex_);
    stack.insert(stack.end(), logs.begin(), logs.end());
    warn = TrimLocked();
  }
  // Set after the insert; set earlier, the loop could clear it on an empty list and leave the
  // entries waiting for the interval.
  isSendNow = true;
  engine::Clock::Instance().Notify();
  if (warn) {
    engine::Debug::LogWarning("MurLogThread: more than " + std::to_string(kMaxPending) +
                              " errors wait for upload; the oldest are dropped");
  }
}

// With 998 pending and 5 added, 3 are dropped from the front and `dropped_` grows by 3, which
// _SendLogs uses to find its batch again.
bool MurLogThread::TrimLocked() {
  if (stack.size() <= kMaxPending) return false;
  while (stack.size() > kMaxPending) {
    stack.pop_front();
    ++dropped_;
  }
  if (overflowWarned_) return false;
  overflowWarned_ = true;
  return true;
}

std::vector<std::string> MurLogThread::_GetStack() {
  std::lock_guard lock(stackMutex_);
  std::vector<std::string> out = inflight_;
  out.insert(out.end(), stack.begin(), stack.end());
  return out;
}

// Called on the upload thread only, so `now` needs no lock.
double MurLogThread::GetNowTime() {
  now = static_cast<double>(engine::Clock::Instance().LocalWallClockMs());
  return now;
}

void MurLogThread::Loop(std::stop_token stop) {
  LowerThreadPriority();
  engine::Clock& clock = engine::Clock::Instance();
  while (!stop.stop_requested()) {
    double t = GetNowTime();
    // Cleared before the send, so a request arriving during it survives to the next check.
    bool wanted = isSendNow.exchange(false);
    if (t - _uploadTime > _uploadInterval || wanted) {
      _SendLogs(stop);
      // Counts the interval from the end of the attempt, even if the list was empty.
      _uploadTime = GetNowTime();
    }
    // The wake-up time is fixed before the check is counted, so whoever waits for the count
    // can advance the clock right away.
    double wakeAt = clock.Now() + 1.0;
    {
      std::lock_guard lock(checksMutex_);
      ++checks_;
    }
    checksCv_.notify_all();
    clock.WaitUntil(wakeAt, stop);
  }
}

void MurLogThread::_SendLogs(std::stop_token stop) {
  std::vector<std::string> batch;
  uint64_t droppedBefore = 0;
  {
    std::lock_guard lock(stackMutex_);
    if (stack.empty()) return;
    // Copied, not moved, so the entries stay pending and visible to the duplicate check until
    // compression succeeds.
    batch.assign(stack.begin(), stack.end());
    droppedBefore = dropped_;
  }
  std::vector<std::string> encoded;
  encoded.reserve(batch.size());
  try {
    for (const auto& e : batch) encoded.push_back(Compress(e));
  } catch (const std::exception&) {
    return;  // everything stays pending for the next check
  }
  {
    std::lock_guard lock(stackMutex_);
    // New entries go to the back and trimming drops from the front, so the batch is still the
    // front of the list, less what was trimmed meanwhile.
    uint64_t trimmed = dropped_ - droppedBefore;
    // For a batch of 1000 with 3 new entries meanwhile, 3 were trimmed, so 997 are erased and the
    // 3 new ones remain. The comparison keeps the unsigned subtraction from wrapping.
    size_t n = trimmed >= batch.size() ? 0 : batch.size() - static_cast<size_t>(trimmed);
    n = std::min(n, stack.size());
    stack.erase(stack.begin(), stack.begin() + static_cast<std::ptrdiff_t>(n));
    if (stack.size() <= kMaxPending) overflowWarned_ = false;
  }
  std::shared_ptr<const Info> info;
  {
    std::lock_guard lock(infoMutex_);
    info = info_;
  }
  try {
    std::string body = BuildBody(encoded, static_cast<int64_t>(GetNowTime()), info->appTag, info->version);
    MurHttpUtils::Result r = MurHttpUtils::Post(_uploadUrl, body, nullptr, stop);
    // A post that failed because quit stopped the thread still counts as pending.
    if (r.stopped || (!r.ok && stop.stop_requested())) {
      std::lock_guard lock(stackMutex_);
      inflight_.insert(inflight_.end(), batch.begin(), batch.end());
    }
  } catch (const std::exception&) {
    // A failed post drops its batch.
  }
}

// Refuses new entries first, then requests the stop before waking the clock, so the woken loop
// sees it. After the join the thread is no longer joinable, so the destructor can call this again.
void MurLogThread::Dispose() {
  _isDispose = true;
  if (_sendThreed.joinable()) {
    _sendThreed.request_stop();
    engine::Clock::Instance().Notify();
    _sendThreed.join();
  }
}

// Base64 turns the binary gzip output into plain ASCII that needs no JSON escaping.
std::string MurLogThread::Compress(const std::string& input) {
  std::vector<uint8_t> gz = StaticExpansion::Gzip(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  return StaticExpansion::Base64Encode(gz.data(), gz.size());
}

std::string MurLogThread::BuildBody(const std::vector<std::string>& encoded, int64_t timeMs, const std::string& appTag,
                                    const std::string& version) {
  std::string out = "{\"msg\":[";
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (i > 0) out += ',';
    out += '"';
    AppendJsonText(out, encoded[i]);
    out += '"';
  }
  out += "],\"time\":";
  out += std::to_string(timeMs);
  out += ",\"appTag\":\"";
  AppendJsonText(out, appTag);
  out += "\",\"version\":\"";
  AppendJsonText(out, version);
  out += "\"}";
  return out;
}

}  // namespace KivUtils
