#pragma once
// The voice-message SDK, simulated: init, login and logout, recording to AMR files, upload,
// download, playback by file or URL, and the record-volume notification. Each request is
// handled on a worker thread (the SDK's own: files are written there), and its answer reaches
// the handler on the main thread through NativeMessages, in the next frame. A playback answers
// when it ends: after the play time the test chose, on the engine clock, or at once with
// kStopped when StopPlay or a newer Play ends it.
//
// Control: the result of every request, the recorded length, the play time, raising the
// volume notification, and the calls made so far.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sdk {

class VoiceMessageSDK {
 public:
  // The event number of the record-volume notification.
  static constexpr int32_t kRecordVolumeNotify = 102421;
  // Results: 0 success; kStopped for a playback ended before its time; kFailed for a request
  // that found nothing to work on (no recording, no file, a folder that cannot be written).
  static constexpr int32_t kStopped = 1;
  static constexpr int32_t kFailed = -1;

  using LoginHandler = std::function<void(int32_t result, const std::string& msg)>;
  using StopHandler = std::function<void(int32_t result, const std::string& path, int32_t durationMs)>;
  using UploadHandler = std::function<void(int32_t result, const std::string& fileUrl, const std::string& path)>;
  using SpeechHandler = std::function<void(int32_t result, const std::string& text)>;
  using DownloadHandler = std::function<void(int32_t result, const std::string& path, const std::string& ext)>;
  using PlayHandler = std::function<void(int32_t result, const std::string& path, const std::string& ext)>;
  using VolumeListener = std::function<void(int32_t volume)>;

  // Answers at once: 0, or the result the test chose.
  static int32_t Init(int32_t context, uint32_t appId, const std::string& rootPath, bool isTest, bool oversea);
  static void Login(const std::string& loginText, const std::string& serverId, const std::string& wildCard1,
                    const std::string& wildCard2, int32_t readStatus, LoginHandler handler);
  static void Logout();
  // Listener ids start at 1; 0 for an event the SDK does not raise.
  static int32_t AddListener(int32_t event, VolumeListener listener);
  static void RemoveListener(int32_t event, int32_t id);
  // Answers at once: 0 when recording started into `path`, else the chosen result (kFailed
  // while a recording runs).
  static int32_t RecordStart(const std::string& path, int32_t mode, const std::string& ext);
  // Ends the recording: the file is written, onStop gets its path and length; with `upload`
  // the file is then uploaded (onUpload gets its address) and recognised (onSpeech).
  static void RecordStop(bool upload, StopHandler onStop, UploadHandler onUpload = {}, SpeechHandler onSpeech = {});
  static void Download(const std::string& url, const std::string& path, const std::string& ext,
                       DownloadHandler handler);
  // Plays the file at `path`, first downloading `url` into it when the file is missing.
  static void Play(const std::string& url, const std::string& path, const std::string& ext, PlayHandler handler);
  static void StopPlay();

  class Control {
   public:
    static void SetInitResult(int32_t result);
    static void SetLoginReply(int32_t result, std::string msg);
    static void SetRecordStartResult(int32_t result);
    // The length a recording reports; nullopt (default): the engine time since it started.
    static void SetRecordDurationMs(std::optional<int32_t> ms);
    static void SetStopResult(int32_t result);
    static void SetUploadResult(int32_t result);
    static void SetDownloadResult(int32_t result);
    static void SetPlayResult(int32_t result);
    // How long a playback runs (default 1000 ms of engine time).
    static void SetPlayDurationMs(int32_t ms);
    // The notification, raised on a worker thread for every listener of the event.
    static void RaiseVolume(int32_t volume);
    // One text a call: "init:<appId>|<root>", "login:<text>|<server>|<w1>|<w2>|<status>", "logout",
    // "record:<path>|<mode>|<ext>", "stop" or "stop+upload", "download:<url>|<path>",
    // "play:<url>|<path>|<ext>", "stopplay".
    static std::vector<std::string> Calls();
    static bool recording();
    static bool playing();
    static void Reset();
  };
};

}  // namespace sdk
