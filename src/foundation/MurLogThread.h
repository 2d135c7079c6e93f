#pragma once
// MurLogThread: the error capture and its upload thread. Captured engine errors wait in the
// pending list (each distinct text once); a background thread checks once a second and posts
// them in batches to the log service when the upload interval has passed or a batch was queued.
//
// Threads: the main thread captures, queues batches, changes the app tag and version and reads
// the list at quit; the upload thread only checks and sends. The pending list has its own lock,
// which is never held while entries are compressed or posted. The thread waits on the engine
// clock, so under the virtual clock a test advances time instead of sleeping.
//
// The list keeps at most kMaxPending entries; beyond that the oldest are dropped (one warning
// is logged until a send makes room again). A send takes its entries out of the list before it
// posts them; a post that fails drops them, but a post cut short by Release counts them as
// still pending, so that quit writes them to the cache file.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace KivUtils {

class MurLogThread {
 public:
  static constexpr size_t kMaxPending = 1000;
  // The limit the uploader record carries; nothing applies it.
  static constexpr int32_t kLimit = 30;

  // Once: stores the settings and starts the upload thread; later calls do nothing.
  static void Initialize(int32_t uploadInterval, const std::string& url, const std::string& appTag,
                         const std::string& version);
  // Captures one error as "condition\nstackTrace" unless an equal entry is pending.
  static void AddExcption(const std::string& condition, const std::string& stackTrace);
  // Appends the texts (no duplicate check) and asks for a send at the next check.
  static void UpLoadLogs(const std::vector<std::string>& logs);
  static void ReSetInfo(const std::string& appTag, const std::string& version);
  // The pending entries in order (with a batch whose post Release cut short in front); nothing
  // without an uploader.
  static std::optional<std::vector<std::string>> GetExcption();
  // Ends the upload thread and waits for it (a post in progress is cut short, so this takes at
  // most about a second); the uploader and its pending list stay, for the quit-time save.
  static void StopThread();
  // Stops the thread and disposes of the uploader.
  static void Release();
  static bool IsRunning();

  // One entry's encoded form: its UTF-8 bytes gzip-compressed, then standard Base64.
  static std::string Compress(const std::string& input);
  // The upload body: {"msg":["e1",...],"time":T,"appTag":"...","version":"..."}.
  static std::string BuildBody(const std::vector<std::string>& encoded, int64_t timeMs, const std::string& appTag,
                               const std::string& version);

  // For tests: the number of checks the thread has finished (the first one runs as it starts),
  // and a wait, bounded by real time, until at least `n` have.
  static int64_t CheckCount();
  static bool WaitForChecks(int64_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10));

  ~MurLogThread();

 private:
  struct Info {
    std::string appTag, version;
  };

  MurLogThread() = default;
  void _Init(int32_t uploadInterval, const std::string& url, const std::string& appTag, const std::string& version);
  void setInfo(const std::string& appTag, const std::string& version);
  void Loop(std::stop_token stop);
  void _SendLogs(std::stop_token stop);
  void _AddExcption(const std::string& condition, const std::string& stackTrace);
  void UpLoad(const std::vector<std::string>& logs);
  std::vector<std::string> _GetStack();
  double GetNowTime();
  void Dispose();
  // Drops the oldest entries beyond the cap; true when this is the first drop since the list
  // last had room. Called with the list lock held.
  bool TrimLocked();

  static std::mutex instanceMutex_;
  static MurLogThread* _instance;

  double now = 0;
  std::atomic<bool> isSendNow{false};
  std::string _uploadUrl;
  double _uploadTime = 0;
  int32_t _uploadInterval = 0;
  std::jthread _sendThreed;
  std::atomic<bool> _isDispose{false};

  std::mutex infoMutex_;
  std::shared_ptr<const Info> info_;  // replaced whole, so a send reads a matching pair

  std::mutex stackMutex_;  // guards stack, inflight_, overflowWarned_, dropped_
  std::deque<std::string> stack;
  std::vector<std::string> inflight_;  // taken by a post that Release cut short
  bool overflowWarned_ = false;
  uint64_t dropped_ = 0;  // entries trimmed from the front so far

  std::mutex checksMutex_;
  std::condition_variable checksCv_;
  int64_t checks_ = 0;
};

}  // namespace KivUtils
