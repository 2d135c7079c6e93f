/*
 * Simulates a voice-room service that does no audio work: it remembers the user, the room and the
 * microphone switch, and answers requests with JSON text. A request logs its call, updates the
 * shared state, lets ReplyText pick the test's text or a success text, and hands that to Raise,
 * which queues the handler for the main thread. Call, ReplyText and Raise each lock the one
 * non-recursive mutex, so they must be called with it released. Reset raises the generation, which
 * drops answers still queued.
 */
#include "platform/sdk/VoiceRoomSDK.h"

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/engine/NativeMessages.h"

namespace sdk {
namespace {

using Json = nlohmann::ordered_json;

struct State {
  std::mutex mutex;
  uint64_t generation = 0;
  // An entry holding nullopt counts the same as no entry.
  std::map<VoiceRoomSDK::Op, std::optional<std::string>> replies;
  bool onWorker = true;
  std::vector<std::string> micUsers;
  std::map<int32_t, std::pair<int32_t, VoiceRoomSDK::Reply>> notifies;  // id -> (notification, handler)
  int32_t nextNotify = 1;
  std::string user, room;
  bool micOn = false;
  std::vector<std::string> calls;
};

State& S() {
  static State s;
  return s;
}

void Call(std::string text) {
  std::lock_guard lock(S().mutex);
  S().calls.push_back(std::move(text));
}

std::string Ok(Json extra = Json::object()) {
  // The outcome comes first and the request's data after it, in order: a userId of 7 gives
  // {"result ":0,"msg ":0,"userId":"7"}.
  Json j{{"result ", 0}, {"msg ", 0}};
  for (auto& [k, v] : extra.items()) j[k] = v;
  return j.dump();
}

// The text that answers `op`: the test's choice, else success with the request's data.
std::string ReplyText(VoiceRoomSDK::Op op, const std::string& success) {
  std::lock_guard lock(S().mutex);
  auto it = S().replies.find(op);
  // The chosen text is not used up; it answers every later request of this kind until SetReply or
  // Reset changes it.
  return it != S().replies.end() && it->second ? *it->second : success;
}

void Raise(VoiceRoomSDK::Reply handler, std::string text) {
  if (!handler) return;
  uint64_t gen;
  bool onWorker;
  {
    std::lock_guard lock(S().mutex);
    gen = S().generation;
    onWorker = S().onWorker;
  }
  auto post = [handler = std::move(handler), text = std::move(text), gen] {
    // Both modes go through the queue; the mode only decides which thread calls Post.
    engine::NativeMessages::Post([handler, text, gen] {
      {
        std::lock_guard lock(S().mutex);
        // The lock ends with this block, before the handler runs, so the handler may make new
        // requests.
        if (S().generation != gen) return;
      }
      handler(text);
    });
  };
  if (onWorker) {
    std::thread worker(post);
    // Joining keeps answers queued in the order of their requests.
    worker.join();
  } else {
    post();
  }
}

}  // namespace

void VoiceRoomSDK::SetLogLevel(int32_t level) { Call("loglevel:" + std::to_string(level)); }
void VoiceRoomSDK::SetEngineLogLevel(int32_t level) { Call("enginelog:" + std::to_string(level)); }

void VoiceRoomSDK::Init(int32_t, const std::string& appId, int32_t, Reply reply) {
  Call("init:" + appId);
  Raise(std::move(reply), ReplyText(Op::Init, Ok()));
}

int32_t VoiceRoomSDK::AddNotify(int32_t notify, Reply handler) {
  // Refused before an id is taken, so a refusal leaves no gap in the numbering.
  if ((notify != kNotifyLogin && notify != kNotifyLogout) || !handler) return 0;
  std::lock_guard lock(S().mutex);
  const int32_t id = S().nextNotify++;
  S().notifies[id] = {notify, std::move(handler)};
  return id;
}

void VoiceRoomSDK::RemoveNotify(int32_t id) {
  std::lock_guard lock(S().mutex);
  S().notifies.erase(id);
}

void VoiceRoomSDK::LoginRoom(const std::string& userId, const std::string& roomId, Reply reply) {
  Call("login:" + userId + "|" + roomId);
  const std::string text = ReplyText(Op::Login, Ok(Json{{"userId", userId}, {"roomId", roomId}}));
  {
    std::lock_guard lock(S().mutex);
    // Stored even when the test chose a failing reply, since the reply text is not interpreted
    // here.
    S().user = userId;
    S().room = roomId;
  }
  Raise(std::move(reply), text);
}

void VoiceRoomSDK::LogoutRoom(Reply reply) {
  Call("logout");
  std::string user, room;
  {
    std::lock_guard lock(S().mutex);
    user = S().user;
    room = S().room;
    // User and room stay stored after a logout; switching the microphone off is what takes the
    // user off the list.
    S().micOn = false;
  }
  Raise(std::move(reply), ReplyText(Op::Logout, Ok(Json{{"userId", user}, {"roomId", room}})));
}

void VoiceRoomSDK::ChatMic(bool on, Reply reply) {
  Call(on ? "mic:on" : "mic:off");
  {
    std::lock_guard lock(S().mutex);
    S().micOn = on;
  }
  Raise(std::move(reply), ReplyText(Op::ChatMic, Ok()));
}

void VoiceRoomSDK::SetPausePlayAudio(bool pause) { Call(pause ? "pauseall" : "resumeall"); }
void VoiceRoomSDK::PausePlayAudio(const std::string& userId) { Call("pause:" + userId); }
void VoiceRoomSDK::StartPlayAudio(const std::string& userId) { Call("resume:" + userId); }

void VoiceRoomSDK::QueryMicList(Reply reply) {
  Call("miclist");
  Json infos = Json::array();
  {
    std::lock_guard lock(S().mutex);
    // With user 7 on the microphone and 8 as the other user, the list is 7, then 8. Nothing
    // removes duplicates, so a user also named in micUsers appears twice.
    if (S().micOn && !S().user.empty()) infos.push_back(Json{{"userId", S().user}});
    for (const auto& u : S().micUsers) infos.push_back(Json{{"userId", u}});
  }
  Raise(std::move(reply), ReplyText(Op::MicList, Ok(Json{{"userMicInfos", infos}})));
}

void VoiceRoomSDK::Control::SetReply(Op op, std::optional<std::string> text) {
  std::lock_guard lock(S().mutex);
  S().replies[op] = std::move(text);
}
void VoiceRoomSDK::Control::SetRaiseOnWorkerThread(bool on) {
  std::lock_guard lock(S().mutex);
  S().onWorker = on;
}
void VoiceRoomSDK::Control::SetMicUsers(std::vector<std::string> users) {
  std::lock_guard lock(S().mutex);
  S().micUsers = std::move(users);
}

void VoiceRoomSDK::Control::RaiseNotify(int32_t notify, const std::string& json) {
  // Handlers are copied out because Raise locks the mutex itself. A handler removed after this
  // point but before the next frame is still called.
  std::vector<Reply> handlers;
  {
    std::lock_guard lock(S().mutex);
    for (auto& [id, entry] : S().notifies)
      if (entry.first == notify) handlers.push_back(entry.second);
  }
  // The text goes out as given, without ReplyText, to handlers in ascending id order.
  for (auto& h : handlers) Raise(std::move(h), json);
}

int32_t VoiceRoomSDK::Control::notifyHandlers(int32_t notify) {
  std::lock_guard lock(S().mutex);
  int32_t n = 0;
  for (auto& [id, entry] : S().notifies) n += entry.first == notify ? 1 : 0;
  return n;
}

std::vector<std::string> VoiceRoomSDK::Control::Calls() {
  std::lock_guard lock(S().mutex);
  return S().calls;
}

void VoiceRoomSDK::Control::Reset() {
  std::lock_guard lock(S().mutex);
  // Registered handlers and stored replies go as well, so a test must set them up again after a
  // Reset.
  ++S().generation;
  S().replies.clear();
  S().onWorker = true;
  S().micUsers.clear();
  S().notifies.clear();
  S().nextNotify = 1;
  S().user.clear();
  S().room.clear();
  S().micOn = false;
  S().calls.clear();
}

}  // namespace sdk
