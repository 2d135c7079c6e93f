#pragma once
// A publisher's channel SDK (account, share, channel id), simulated, as the phone build of a
// channel would carry it under an SDK tag. Results reach the listener given to Init with
// (succeeded, action, code, result text) on the main thread in a later frame; the simulated
// native side raises them on the main thread or on a worker thread.
//
// Control: the channel and sub-channel ids, the reply to login and share, the user id a login
// gives, raising on a worker thread, and the calls made so far.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sdk {

class ChannelSDK {
 public:
  static constexpr const char* kTag = "u8sdk";
  // Result actions: account (login, logout) and share.
  static constexpr int32_t kActionUser = 1;
  static constexpr int32_t kActionShare = 4;

  using Listener = std::function<void(bool succeeded, int32_t action, int32_t code, const std::string& result)>;

  static void Init(const std::string& configJson, Listener listener);
  static void Login(const std::string& info);
  static void Logout();
  static void Share(const std::string& info);
  static bool IsLogined();
  static std::string UserId();
  static std::string ChannelId();
  static std::string SubChannelId();
  static void Exit();

  struct Reply {
    bool succeeded = true;
    int32_t code = 1;
    std::string result;
  };

  class Control {
   public:
    static void SetChannelId(std::string id, std::string subChannel = std::string());
    static void SetLoginReply(Reply reply, std::string userId = "channel-user-1");
    static void SetShareReply(Reply reply);
    static void SetRaiseOnWorkerThread(bool on);
    // The calls made, one text each ("init", "login:<info>", "logout", "share:<info>", "exit").
    static std::vector<std::string> Calls();
    static std::string Config();
    static void Reset();
  };
};

// Resets every phone stand-in (share SDK, gallery, channel SDK, the app's Java classes, the
// location, voice-message and voice-room SDKs) and installs the Java classes on the bridge again.
void ResetPhoneStandIns();
// Puts the Java classes the phone build carries (the app's own, the location SDK's) on the
// bridge: what a program does once at start, as the app package would bring them.
void InstallPhoneStandIns();

}  // namespace sdk
