/*
 * Simulates a voice-message service on one mutex-guarded state: recordings become small AMR files,
 * uploads stay in memory by address, and a playback is just a deadline on the engine clock.
 * Requests that answer through a handler log the call and copy the chosen results under the lock,
 * release it, then do their file work on a joined worker thread that posts the answer to the main
 * thread. The mutex is not recursive, so helpers that lock it, OnWorker included, must be called
 * with it released. Reset raises a generation number, and answers or play timers of an earlier
 * generation are dropped.
 */
#include "platform/sdk/VoiceMessageSDK.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "platform/engine/Clock.h"
#include "platform/engine/NativeMessages.h"

namespace sdk {
namespace {

namespace fs = std::filesystem;

// Id 0 with an empty handler stands for no playback.
struct Playback {
  uint64_t id = 0;
  std::string path, ext;
  VoiceMessageSDK::PlayHandler handler;
};

struct State {
  std::mutex mutex;
  uint64_t generation = 0;
  int32_t initResult = 0;
  int32_t loginResult = 0;
  std::string loginMsg = "ok";
  int32_t recordStartResult = 0;
  std::optional<int32_t> recordDuration;
  int32_t stopResult = 0, uploadResult = 0, downloadResult = 0, playResult = 0;
  int32_t playDurationMs = 1000;
  bool recording = false;
  std::string recordFile;
  double recordStarted = 0;
  Playback playback;
  // The last id handed out. Reset leaves it alone, so an old timer cannot match a later playback
  // by id.
  uint64_t nextPlay = 0;
  std::map<int32_t, VoiceMessageSDK::VolumeListener> listeners;
  int32_t nextListener = 1;
  std::map<std::string, std::string> uploaded;  // address -> file bytes
  std::vector<std::string> calls;
};

State& S() {
  static State s;
  return s;
}

// An AMR-NB file: the magic line, then one 32-byte frame per 20 ms.
std::string AmrBytes(int32_t durationMs) {
  std::string bytes = "#!AMR\n";
  // Whole frames only: 1000 ms gives 50 frames and 6 + 50 * 32 = 1606 bytes, 1019 ms gives the
  // same, and zero or a negative length leaves just the magic line.
  const int32_t frames = durationMs > 0 ? durationMs / 20 : 0;
  for (int32_t i = 0; i < frames; ++i) {
    bytes.push_back(static_cast<char>(0x3C));
    // The mask keeps the filler in 0..127, so frame 128 is filled with 0 again.
    bytes.append(31, static_cast<char>(i & 0x7F));
  }
  return bytes;
}

// Needs an existing folder and does not create one; a bare file name has an empty parent path and
// is refused too. The error_code overload turns a missing folder into a plain false, not an
// exception.
bool WriteFile(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  if (path.empty() || !fs::is_directory(fs::path(path).parent_path(), ec)) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint64_t Generation() {
  std::lock_guard lock(S().mutex);
  return S().generation;
}

// Runs `work` on the SDK's worker thread; what it answers reaches the main thread in the next
// frame, unless the stand-in was reset meanwhile.
void OnWorker(std::function<std::function<void()>()> work) {
  // Captured before the work starts, so a Reset at any point from here to delivery drops the
  // answer.
  const uint64_t gen = Generation();
  std::thread worker([work = std::move(work), gen] {
    std::function<void()> deliver = work();
    // An empty function means there is nobody to answer; the work itself has been done by now.
    if (!deliver) return;
    engine::NativeMessages::Post([deliver = std::move(deliver), gen] {
      // Generation gives the lock back before deliver runs, so a handler may call the SDK again
      // without deadlocking.
      if (Generation() == gen) deliver();
    });
  });
  // The caller waits here, so files are written by the time a request returns and only the answer
  // comes later. A caller holding the mutex would wait forever for work that needs it.
  worker.join();
}

void Call(std::string text) {
  std::lock_guard lock(S().mutex);
  S().calls.push_back(std::move(text));
}

// Ends the current playback with `result` (its handler is answered from the worker).
void FinishPlayback(Playback pb, int32_t result) {
  // The empty playback stops here as well, so callers can pass on whatever they took from the
  // state without checking that something was playing.
  if (!pb.handler) return;
  OnWorker([pb = std::move(pb), result]() -> std::function<void()> {
    return [pb, result] { pb.handler(result, pb.path, pb.ext); };
  });
}

// Polls on the main thread, a frame at a time, until the playback's time is up.
struct PlayTimer {
  uint64_t gen;
  uint64_t id;
  double due;
  void operator()() const {
    Playback done;
    int32_t result = 0;
    {
      std::lock_guard lock(S().mutex);
      // A stopped, replaced or reset playback no longer matches, and the timer ends by not posting
      // itself again.
      if (S().generation != gen || S().playback.id != id) return;
      if (engine::Clock::Instance().Now() < due) {
        // Posted with the mutex held, so this relies on Post queueing the message and not running
        // it on the spot.
        engine::NativeMessages::Post(*this);
        return;
      }
      done = std::move(S().playback);
      // A move merely copies the id, so the slot must be emptied explicitly or playing() would
      // stay true.
      S().playback = Playback();
      // Read when the playback ends, so a result set while it runs still counts.
      result = S().playResult;
    }
    FinishPlayback(std::move(done), result);
  }
};

}  // namespace

int32_t VoiceMessageSDK::Init(int32_t, uint32_t appId, const std::string& rootPath, bool, bool) {
  std::lock_guard lock(S().mutex);
  S().calls.push_back("init:" + std::to_string(appId) + "|" + rootPath);
  return S().initResult;
}

void VoiceMessageSDK::Login(const std::string& loginText, const std::string& serverId, const std::string& wildCard1,
                            const std::string& wildCard2, int32_t readStatus, LoginHandler handler) {
  int32_t result;
  std::string msg;
  {
    std::lock_guard lock(S().mutex);
    S().calls.push_back("login:" + loginText + "|" + serverId + "|" + wildCard1 + "|" + wildCard2 + "|" +
                        std::to_string(readStatus));
    // Copied now, so a later SetLoginReply does not change an answer already on its way.
    result = S().loginResult;
    msg = S().loginMsg;
  }
  if (!handler) return;
  OnWorker([handler, result, msg]() -> std::function<void()> { return [=] { handler(result, msg); }; });
}

void VoiceMessageSDK::Logout() { Call("logout"); }

int32_t VoiceMessageSDK::AddListener(int32_t event, VolumeListener listener) {
  if (event != kRecordVolumeNotify || !listener) return 0;
  std::lock_guard lock(S().mutex);
  const int32_t id = S().nextListener++;
  S().listeners[id] = std::move(listener);
  return id;
}

void VoiceMessageSDK::RemoveListener(int32_t event, int32_t id) {
  if (event != kRecordVolumeNotify) return;
  std::lock_guard lock(S().mutex);
  S().listeners.erase(id);
}

int32_t VoiceMessageSDK::RecordStart(const std::string& path, int32_t mode, const std::string& ext) {
  std::lock_guard lock(S().mutex);
  S().calls.push_back("record:" + path + "|" + std::to_string(mode) + "|" + ext);
  // Tested before anything is stored, so a refused start leaves the running recording's file and
  // start time alone.
  if (S().recording) return kFailed;
  if (S().recordStartResult != 0) return S().recordStartResult;
  S().recording = true;
  S().recordFile = path;
  S().recordStarted = engine::Clock::Instance().Now();
  return 0;
}

void VoiceMessageSDK::RecordStop(bool upload, StopHandler onStop, UploadHandler onUpload, SpeechHandler onSpeech) {
  bool wasRecording;
  std::string path;
  int32_t duration, stopResult, uploadResult;
  {
    std::lock_guard lock(S().mutex);
    S().calls.push_back(upload ? "stop+upload" : "stop");
    wasRecording = S().recording;
    // Cleared whatever the outcome: after a stop that was chosen to fail, a second stop finds no
    // recording.
    S().recording = false;
    path = S().recordFile;
    // Clock seconds become milliseconds, rounded by adding 0.5: 1.2346 s gives 1234.6 + 0.5, cut
    // to 1235. A chosen length replaces the measured one and also decides how many frames are
    // written.
    duration = S().recordDuration.value_or(
        static_cast<int32_t>((engine::Clock::Instance().Now() - S().recordStarted) * 1000.0 + 0.5));
    stopResult = S().stopResult;
    uploadResult = S().uploadResult;
  }
  OnWorker([=]() -> std::function<void()> {
    // A missing recording outranks the chosen stop result, and the file is written only while the
    // result is still 0. After a failure onStop gets an empty path and length 0.
    int32_t result = !wasRecording ? kFailed : stopResult;
    if (result == 0 && !WriteFile(path, AmrBytes(duration))) result = kFailed;
    const std::string stoppedPath = result == 0 ? path : std::string();
    const int32_t stoppedLength = result == 0 ? duration : 0;
    std::string url;
    // A failed stop fails the upload too, whatever upload result was chosen.
    int32_t upResult = result == 0 ? uploadResult : kFailed;
    if (upload && upResult == 0) {
      // Only the file name enters the address, so uploading a/x.amr and then b/x.amr leaves one
      // entry with the later bytes.
      url = "https://voice.sim/upload/" + fs::path(path).filename().string();
      std::lock_guard lock(S().mutex);
      S().uploaded[url] = ReadFile(path);
    }
    // One message runs all three handlers, so their order is fixed. An upload that fails after a
    // good stop still passes the file's path, with an empty address.
    return [=] {
      if (onStop) onStop(result, stoppedPath, stoppedLength);
      if (!upload) return;
      if (onUpload) onUpload(upResult, url, stoppedPath);
      if (onSpeech) onSpeech(upResult, upResult == 0 ? "语音消息" : "");
    };
  });
}

void VoiceMessageSDK::Download(const std::string& url, const std::string& path, const std::string& ext,
                               DownloadHandler handler) {
  int32_t chosen;
  {
    std::lock_guard lock(S().mutex);
    S().calls.push_back("download:" + url + "|" + path);
    chosen = S().downloadResult;
  }
  OnWorker([=]() -> std::function<void()> {
    int32_t result = url.empty() ? kFailed : chosen;
    if (result == 0) {
      std::string bytes;
      {
        std::lock_guard lock(S().mutex);
        auto it = S().uploaded.find(url);
        // An address that was never uploaded is no error: it yields a one-second file.
        bytes = it != S().uploaded.end() ? it->second : AmrBytes(1000);
      }
      if (!WriteFile(path, bytes)) result = kFailed;
    }
    // Tested only after the file work, so a download without a handler still leaves its file.
    if (!handler) return nullptr;
    return [=] { handler(result, result == 0 ? path : std::string(), ext); };
  });
}

void VoiceMessageSDK::Play(const std::string& url, const std::string& path, const std::string& ext,
                           PlayHandler handler) {
  Playback previous, current;
  int32_t downloadResult;
  double due;
  uint64_t gen;
  {
    std::lock_guard lock(S().mutex);
    S().calls.push_back("play:" + url + "|" + path + "|" + ext);
    // Taking the old playback and storing the new one under one lock means only one of the timer,
    // StopPlay and this call can end the old one.
    previous = std::move(S().playback);
    current = Playback{++S().nextPlay, path, ext, std::move(handler)};
    S().playback = current;
    downloadResult = S().downloadResult;
    // Counted from the call, in seconds: at clock 5.0 with 1000 ms the playback is due at 6.0, and
    // time spent fetching is included.
    due = engine::Clock::Instance().Now() + S().playDurationMs / 1000.0;
    gen = S().generation;
  }
  FinishPlayback(std::move(previous), kStopped);
  // The file is fetched first when it is not there yet; a failed fetch ends the playback.
  bool ready = false;
  // Locals are captured by reference, which works only because join comes before they are read
  // again or go out of scope.
  std::thread worker([&] {
    std::error_code ec;
    // A file already there is played whatever the url or the chosen download result.
    if (fs::is_regular_file(path, ec)) {
      ready = true;
      return;
    }
    if (url.empty() || downloadResult != 0) return;
    std::string bytes;
    {
      std::lock_guard lock(S().mutex);
      auto it = S().uploaded.find(url);
      bytes = it != S().uploaded.end() ? it->second : AmrBytes(1000);
    }
    ready = WriteFile(path, bytes);
  });
  worker.join();
  if (!ready) {
    Playback failed;
    {
      std::lock_guard lock(S().mutex);
      // Another call may have taken the slot meanwhile; this playback is then no longer ours to
      // end, and its handler must not be answered twice.
      if (S().playback.id != current.id) return;
      failed = std::move(S().playback);
      S().playback = Playback();
    }
    FinishPlayback(std::move(failed), kFailed);
    return;
  }
  // Even a play time of 0 ends through this timer and a further message, not inside Play.
  engine::NativeMessages::Post(PlayTimer{gen, current.id, due});
}

void VoiceMessageSDK::StopPlay() {
  Playback stopped;
  {
    std::lock_guard lock(S().mutex);
    S().calls.push_back("stopplay");
    // With nothing playing this takes the empty playback, and no handler is answered.
    stopped = std::move(S().playback);
    S().playback = Playback();
  }
  FinishPlayback(std::move(stopped), kStopped);
}

void VoiceMessageSDK::Control::SetInitResult(int32_t result) {
  std::lock_guard lock(S().mutex);
  S().initResult = result;
}
void VoiceMessageSDK::Control::SetLoginReply(int32_t result, std::string msg) {
  std::lock_guard lock(S().mutex);
  S().loginResult = result;
  S().loginMsg = std::move(msg);
}
void VoiceMessageSDK::Control::SetRecordStartResult(int32_t result) {
  std::lock_guard lock(S().mutex);
  S().recordStartResult = result;
}
void VoiceMessageSDK::Control::SetRecordDurationMs(std::optional<int32_t> ms) {
  std::lock_guard lock(S().mutex);
  S().recordDuration = ms;
}
void VoiceMessageSDK::Control::SetStopResult(int32_t result) {
  std::lock_guard lock(S().mutex);
  S().stopResult = result;
}
void VoiceMessageSDK::Control::SetUploadResult(int32_t result) {
  std::lock_guard lock(S().mutex);
  S().uploadResult = result;
}
void VoiceMessageSDK::Control::SetDownloadResult(int32_t result) {
  std::lock_guard lock(S().mutex);
  S().downloadResult = result;
}
void VoiceMessageSDK::Control::SetPlayResult(int32_t result) {
  std::lock_guard lock(S().mutex);
  S().playResult = result;
}
void VoiceMessageSDK::Control::SetPlayDurationMs(int32_t ms) {
  std::lock_guard lock(S().mutex);
  S().playDurationMs = ms;
}

void VoiceMessageSDK::Control::RaiseVolume(int32_t volume) {
  OnWorker([volume]() -> std::function<void()> {
    return [volume] {
      std::map<int32_t, VolumeListener> listeners;
      {
        std::lock_guard lock(S().mutex);
        // Copied at delivery, not when raised, so a listener removed before that frame is not
        // called. Calling from the copy, unlocked, lets a listener add or remove listeners.
        listeners = S().listeners;
      }
      for (auto& [id, listener] : listeners) listener(volume);
    };
  });
}

std::vector<std::string> VoiceMessageSDK::Control::Calls() {
  std::lock_guard lock(S().mutex);
  return S().calls;
}
bool VoiceMessageSDK::Control::recording() {
  std::lock_guard lock(S().mutex);
  return S().recording;
}
bool VoiceMessageSDK::Control::playing() {
  std::lock_guard lock(S().mutex);
  return S().playback.id != 0;
}

void VoiceMessageSDK::Control::Reset() {
  std::lock_guard lock(S().mutex);
  State& s = S();
  ++s.generation;  // answers still on their way are dropped
  s.initResult = 0;
  s.loginResult = 0;
  s.loginMsg = "ok";
  s.recordStartResult = 0;
  s.recordDuration.reset();
  s.stopResult = s.uploadResult = s.downloadResult = s.playResult = 0;
  s.playDurationMs = 1000;
  s.recording = false;
  s.recordFile.clear();
  s.recordStarted = 0;
  // Discarded without an answer, unlike in StopPlay.
  s.playback = Playback();
  s.listeners.clear();
  s.nextListener = 1;
  s.uploaded.clear();
  s.calls.clear();
}

}  // namespace sdk
