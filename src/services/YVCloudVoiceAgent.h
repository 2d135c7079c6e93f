#pragma once
// The voice-room agent: initialises the voice-room SDK, joins and leaves a room, switches the
// microphone, pauses and resumes the playback of everyone or of one user, and lists the users
// on the microphone. Every outcome goes to the scripts as call id 2333 with four more values:
// the action, a success flag (for action 11 a table from list index, from 0, to user id), and
// two texts ("0" when there is nothing to say).
//
// SDK replies are JSON texts whose outcome is the integer under "result " and whose detail is
// the integer under "msg ". Only an outcome of 0 is success: a reply without the outcome (or
// with one that is not an integer) is a failure, and a reply that is not a JSON object answers the
// scripts with (2333, action, false, "0", "0"), so a request always hears back. The microphone
// list reads its "userMicInfos" array; an empty reply or one without the array is an empty
// list. While a join is waiting for its reply another join is refused at once.
#include <cstdint>
#include <string>

namespace YVCloudVoice {

enum class YVCloudVoiceAction : int32_t {
  JoinRoom = 1,
  ExitRoom = 2,
  ChatMicOn = 3,
  ChatMicOff = 4,
  JoinRoomLoginNotify = 5,
  ExitRoomLoginNotify = 6,
  PausePlayAudios = 7,
  StartPlayAudios = 8,
  PausePlayAudio = 9,
  StartPlayAudio = 10,
  MicQueryList = 11,
};

}  // namespace YVCloudVoice

class YVCloudVoiceAgent {
 public:
  static YVCloudVoiceAgent& instance();
  // The voice-room service's app id.
  static inline std::string yvoiceId = "9955134";

  bool isinit = false;
  bool isJoinRoom = false;

  void init();
  bool CheckInit() const { return isinit; }
  bool CheckInRoom() const { return isJoinRoom; }
  void JoinRoom(const std::string& userid, const std::string& roomid);
  void ExitRoom();
  void ChatMic(bool onOff);
  void PausePlayAudio(bool isPause);
  void PausePlayAudioWithUserId(const std::string& userId);
  void StartPlayAudioWithUserId(const std::string& userId);
  void MicQueryList();

  bool joinPending() const { return joinPending_; }
  // Back to the state at start (framework reset of tests and tools).
  static void Reset();

 private:
  bool ready() const { return isinit && isJoinRoom; }
  void OnNotify(YVCloudVoice::YVCloudVoiceAction action, const std::string& json);

  bool notifiesRegistered_ = false;
  bool joinPending_ = false;
  uint64_t generation_ = 0;  // replies to an agent from before a reset are dropped
};

// The scripts' facade of the voice-room agent.
class YVCloudVoiceExtendr {
 public:
  static void init() { YVCloudVoiceAgent::instance().init(); }
  static bool CheckInit() { return YVCloudVoiceAgent::instance().CheckInit(); }
  static bool CheckInRoom() { return YVCloudVoiceAgent::instance().CheckInRoom(); }
  static void JoinRoom(const std::string& userid, const std::string& roomid) {
    YVCloudVoiceAgent::instance().JoinRoom(userid, roomid);
  }
  static void ExitRoom() { YVCloudVoiceAgent::instance().ExitRoom(); }
  static void ChatMic(bool onOff) { YVCloudVoiceAgent::instance().ChatMic(onOff); }
  static void PausePlayAudio(bool isPause) { YVCloudVoiceAgent::instance().PausePlayAudio(isPause); }
  static void PausePlayAudioWithUserId(const std::string& userId) {
    YVCloudVoiceAgent::instance().PausePlayAudioWithUserId(userId);
  }
  static void StartPlayAudioWithUserId(const std::string& userId) {
    YVCloudVoiceAgent::instance().StartPlayAudioWithUserId(userId);
  }
  static void MicQueryList() { YVCloudVoiceAgent::instance().MicQueryList(); }
};
