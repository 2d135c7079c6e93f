#pragma once
// The real-time voice-room SDK, simulated: log levels, init, room login and logout, the
// microphone, pausing and resuming the playback of everyone or of one user, and the list of
// users on the microphone. Every request that answers does so with a JSON text whose outcome is
// the integer under "result " and its detail under "msg " (both keys end in one blank); the
// answer reaches the handler on the main thread in the next frame, raised on a worker thread
// unless the test says otherwise. Room notifications (another user logging in, kNotifyLogin,
// or out, kNotifyLogout) carry "userId" and "roomId" and arrive the same way.
//
// Control: the reply text of each request (any text: missing keys, other values, no JSON at
// all), raising on the calling thread, raising a notification, the users on the microphone,
// and the calls made so far.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sdk {

class VoiceRoomSDK {
 public:
  static constexpr int32_t kNotifyLogin = 10;
  static constexpr int32_t kNotifyLogout = 11;

  using Reply = std::function<void(const std::string& json)>;

  enum class Op { Init, Login, Logout, ChatMic, MicList };

  static void SetLogLevel(int32_t level);
  static void SetEngineLogLevel(int32_t level);
  static void Init(int32_t context, const std::string& appId, int32_t environment, Reply reply);
  // Ids start at 1; 0 for a notification the SDK does not send.
  static int32_t AddNotify(int32_t notify, Reply handler);
  static void RemoveNotify(int32_t id);
  static void LoginRoom(const std::string& userId, const std::string& roomId, Reply reply);
  static void LogoutRoom(Reply reply);
  static void ChatMic(bool on, Reply reply);
  // Pauses or resumes what every user says; no answer.
  static void SetPausePlayAudio(bool pause);
  static void PausePlayAudio(const std::string& userId);
  static void StartPlayAudio(const std::string& userId);
  static void QueryMicList(Reply reply);

  class Control {
   public:
    // The text that answers `op`; nullopt (default) answers success with the request's data.
    static void SetReply(Op op, std::optional<std::string> text);
    static void SetRaiseOnWorkerThread(bool on);
    // Other users on the microphone, listed after the logged-in user while its microphone is on.
    static void SetMicUsers(std::vector<std::string> users);
    // Raises a notification for every handler registered for it.
    static void RaiseNotify(int32_t notify, const std::string& json);
    // Handlers registered per notification.
    static int32_t notifyHandlers(int32_t notify);
    // One text a call: "loglevel:<n>", "enginelog:<n>", "init:<appId>", "login:<user>|<room>",
    // "logout", "mic:on" or "mic:off", "pauseall" or "resumeall", "pause:<user>", "resume:<user>",
    // "miclist".
    static std::vector<std::string> Calls();
    static void Reset();
  };
};

}  // namespace sdk
