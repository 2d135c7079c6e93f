/*
 * Simulates a channel login and share service whose results come from replies set beforehand.
 * Login, Logout and Share first record the call and update the shared state under the mutex, then
 * pass the result to Raise, which posts it to the message queue for the listener given to Init.
 * Init must therefore come first for a result to be delivered. The file also resets and installs
 * the whole group of simulated phone SDKs.
 */
#include "platform/sdk/ChannelSDK.h"

#include <mutex>
#include <thread>

#include "platform/engine/NativeMessages.h"
#include "platform/sdk/AMapLocationSDK.h"
#include "platform/sdk/AppJavaClasses.h"
#include "platform/sdk/NativeGallery.h"
#include "platform/sdk/ShareSDK.h"
#include "platform/sdk/VoiceMessageSDK.h"
#include "platform/sdk/VoiceRoomSDK.h"

namespace sdk {
namespace {

// Reset repeats these defaults by hand, so a new field or a changed default needs the same edit
// there.
struct State {
  std::mutex mutex;
  std::string config;
  ChannelSDK::Listener listener;
  std::string channel = "2001";
  std::string subChannel;
  ChannelSDK::Reply loginReply;
  std::string loginUser = "channel-user-1";
  ChannelSDK::Reply shareReply;
  bool onWorker = false;
  bool logined = false;
  std::string userId;
  std::vector<std::string> calls;
};

State& S() {
  static State s;
  return s;
}

// Copies the listener under the lock and posts without it. The queued call owns its copy, so a
// later Init or Reset does not redirect or cancel a result already posted.
void Raise(bool ok, int32_t action, int32_t code, std::string result) {
  ChannelSDK::Listener listener;
  bool onWorker;
  {
    std::lock_guard lock(S().mutex);
    listener = S().listener;
    onWorker = S().onWorker;
  }
  // Without a listener the result is dropped, but the state change and the call record made by the
  // caller stay.
  if (!listener) return;
  auto deliver = [listener, ok, action, code, result = std::move(result)] { listener(ok, action, code, result); };
  if (onWorker) {
    // The worker only posts; the listener runs when the queue is processed. Joining ensures the
    // message is queued before the caller continues, and mutable lets the captured function be
    // moved out.
    std::thread worker([deliver = std::move(deliver)]() mutable { engine::NativeMessages::Post(std::move(deliver)); });
    worker.join();
  } else {
    engine::NativeMessages::Post(std::move(deliver));
  }
}

}  // namespace

void ChannelSDK::Init(const std::string& configJson, Listener listener) {
  std::lock_guard lock(S().mutex);
  S().config = configJson;
  S().listener = std::move(listener);
  S().calls.push_back("init");
}

void ChannelSDK::Login(const std::string& info) {
  Reply reply;
  {
    std::lock_guard lock(S().mutex);
    S().calls.push_back("login:" + info);
    reply = S().loginReply;
    // The state changes before the listener hears of it, so IsLogined already answers true when a
    // successful Login returns. A failed login also ends an earlier one: after "channel-user-1"
    // was logged in, it leaves logined false and the user id empty.
    S().logined = reply.succeeded;
    S().userId = reply.succeeded ? S().loginUser : std::string();
  }
  Raise(reply.succeeded, kActionUser, reply.code, reply.result);
}

void ChannelSDK::Logout() {
  {
    std::lock_guard lock(S().mutex);
    S().calls.push_back("logout");
    S().logined = false;
    S().userId.clear();
  }
  // Logout shares its action value with login, so a listener tells them apart by the code: 2 here
  // against the default login reply's 1.
  Raise(true, kActionUser, 2, "");
}

void ChannelSDK::Share(const std::string& info) {
  Reply reply;
  {
    std::lock_guard lock(S().mutex);
    S().calls.push_back("share:" + info);
    reply = S().shareReply;
  }
  Raise(reply.succeeded, kActionShare, reply.code, reply.result);
}

bool ChannelSDK::IsLogined() {
  std::lock_guard lock(S().mutex);
  return S().logined;
}
std::string ChannelSDK::UserId() {
  std::lock_guard lock(S().mutex);
  return S().userId;
}
std::string ChannelSDK::ChannelId() {
  std::lock_guard lock(S().mutex);
  return S().channel;
}
std::string ChannelSDK::SubChannelId() {
  std::lock_guard lock(S().mutex);
  return S().subChannel;
}
// Only records the call; the listener and the login state survive it.
void ChannelSDK::Exit() {
  std::lock_guard lock(S().mutex);
  S().calls.push_back("exit");
}

void ChannelSDK::Control::SetChannelId(std::string id, std::string subChannel) {
  std::lock_guard lock(S().mutex);
  S().channel = std::move(id);
  S().subChannel = std::move(subChannel);
}
// Applies from the next Login on; the id of a user already logged in does not change.
void ChannelSDK::Control::SetLoginReply(Reply reply, std::string userId) {
  std::lock_guard lock(S().mutex);
  S().loginReply = std::move(reply);
  S().loginUser = std::move(userId);
}
void ChannelSDK::Control::SetShareReply(Reply reply) {
  std::lock_guard lock(S().mutex);
  S().shareReply = std::move(reply);
}
void ChannelSDK::Control::SetRaiseOnWorkerThread(bool on) {
  std::lock_guard lock(S().mutex);
  S().onWorker = on;
}
std::vector<std::string> ChannelSDK::Control::Calls() {
  std::lock_guard lock(S().mutex);
  return S().calls;
}
std::string ChannelSDK::Control::Config() {
  std::lock_guard lock(S().mutex);
  return S().config;
}
// Also drops the listener, so Init has to be called again before further results can arrive.
void ChannelSDK::Control::Reset() {
  std::lock_guard lock(S().mutex);
  S().config.clear();
  S().listener = nullptr;
  S().channel = "2001";
  S().subChannel.clear();
  S().loginReply = Reply();
  S().loginUser = "channel-user-1";
  S().shareReply = Reply();
  S().onWorker = false;
  S().logined = false;
  S().userId.clear();
  S().calls.clear();
}

void ResetPhoneStandIns() {
  ShareSDK::Control::Reset();
  NativeGallery::Control::Reset();
  ChannelSDK::Control::Reset();
  // This one also registers its Java classes again, which the plain state resets of the channel
  // SDK do not need.
  AppJavaClasses::Reset();
  AMapLocationSDK::Control::Reset();
  VoiceMessageSDK::Control::Reset();
  VoiceRoomSDK::Control::Reset();
}

void InstallPhoneStandIns() {
  AppJavaClasses::Install();
  AMapLocationSDK::Install();
}

}  // namespace sdk
