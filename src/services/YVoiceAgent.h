#pragma once
// The voice-message agent: logs in to the voice service, records, stops and uploads, plays and
// downloads messages through the voice SDK. It is an engine component on its own object, made
// on first use while the app runs and kept across scene loads by init. Playback ends go to the
// scripts as call id 2001 (action 4, then 5 or 6, with the script's position and false); the
// other answers go to the delegates the scripts hand over. The SDK answers on the main thread.
//
// Recordings and downloads are AMR files under the persistent data folder, "voice/record/" and
// "voice/download/", both emptied at every start. A file's name is the time as a Windows file
// time and a counter of this run ("<filetime>_<n>"), so two names made within one clock tick
// never meet.
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/Reflect.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

namespace YVoice {

// The action numbers sent with call id 2001.
enum class YVoiceAction : int32_t { Record = 1, Play = 2, Cancel = 3, PlayEnd = 4, PlaySuccess = 5, PlayFailure = 6 };

// The voice part of the SDK configuration.
struct SDKInfo {
  std::string yvoiceId = "3880072";
};

class YVoiceAgent : public engine::Behaviour {
 public:
  static constexpr const char* kObjectName = "YVoiceAgent";
  static constexpr const char* absRootPath = "voice/";
  static constexpr const char* absRecordPath = "record/";
  static constexpr const char* absDownloadPath = "download/";
  static constexpr uint32_t kDefaultAppId = 3880072;
  // The SDK event number of the record-volume notification.
  static constexpr int32_t kVolumeNotify = 102421;

  // Takes the upload's address and the recording's length (milliseconds).
  using RecordHandle = std::function<void(const std::string& fileUrl, int32_t duration)>;
  using DownloadHandle =
      std::function<void(const std::string& fileId, const std::string& url, int32_t pos, bool success)>;
  using PlayFileHandle = std::function<void(int32_t pos, bool success)>;

  // The agent, made on first use while the app runs; null otherwise.
  static YVoiceAgent* Instance();
  // The agent when it exists (never makes one).
  static YVoiceAgent* Current() { return instance_.get(); }
  // When the agent exists: stops listening to the volume, logs out and destroys its object.
  static void Release();

  std::string m_root, m_recordpath, m_downloadpath;
  std::string recordPath;
  int32_t recordDuration = 0;
  std::string yvoiceId;
  bool inited = false;

  void init();
  void initYvoiceId();
  void initPath();
  void initVoiceHandler();
  void unInitVoiceHandler();
  // The numeric app id: yvoiceId as an unsigned 32-bit decimal, else 3880072.
  uint32_t appId() const;

  void login(const std::string& nike, int64_t uid);
  void logout();
  void recordStart();
  void stop();
  void endRecord(RecordHandle handle);
  void play(const std::string& url, int32_t pos);
  void donwload(const std::string& url, int32_t pos, DownloadHandle handle);
  void playFile(const std::string& fileid, const std::string& url, int32_t pos, PlayFileHandle handle);
  void stopPlayFile();

  // A new file name of this run: "<Windows file time>_<counter>".
  static std::string NewFileId();
  // The path of a file id in a folder: folder + "/" + id + ".amr".
  static std::string FilePath(const std::string& folder, const std::string& fileId);
  // Joins two path parts the platform's way, every backslash made "/".
  static std::string Join(const std::string& a, const std::string& b);

 private:
  // The agent an answer was asked for, while it is still the current one (a released agent's
  // object lives on to the end of its frame; its answers are dropped).
  static YVoiceAgent* Live(const engine::Handle<YVoiceAgent>& self);

  static inline engine::Handle<YVoiceAgent> instance_;
  static inline uint64_t fileCounter_ = 0;
  int32_t volumeListener_ = 0;
};

MJ_RECORD(SDKInfo, yvoiceId)

}  // namespace YVoice
