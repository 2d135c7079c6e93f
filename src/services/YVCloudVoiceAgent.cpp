/*
 * Drives the voice room SDK for one shared agent and reports to scripts through the
 * onCallRTVoiceMsg command. A script calls init, waits for isinit, joins a room and then uses the
 * room calls, which ready() guards. Requests that get a reply finish in a callback, where Read
 * turns the text into a Reply and Send passes the outcome on. Each callback remembers the
 * generation it was made in and does nothing once Reset has moved the agent to the next one.
 */
#include "services/YVCloudVoiceAgent.h"

#include <map>
#include <optional>
#include <stdexcept>

#include "core/KivLuaCall.h"
#include "core/LuaCallCmd.h"
#include "foundation/KivJson.h"
#include "platform/engine/Debug.h"
#include "platform/sdk/VoiceRoomSDK.h"

namespace {

using KivJson::JsonData;
using sdk::VoiceRoomSDK;
using YVCloudVoice::YVCloudVoiceAction;

// A reply as the agent reads it.
struct Reply {
  bool json = false;              // the text read as JSON (an empty text counts as JSON with nothing in it)
  std::optional<int32_t> result;  // the outcome under "result ", when it is an integer
  int32_t msg = 0;                // the detail under "msg " (0 when missing)
  JsonData root;
  // A missing outcome is a failure. An empty text therefore counts as JSON but is not ok, and it
  // is logged as "result:none,error:0".
  bool ok() const { return json && result && *result == 0; }
};

std::optional<int32_t> IntAt(const JsonData& root, const char* key) {
  if (root.IsNull() || root.GetKind() != KivJson::Kind::Object) return std::nullopt;
  JsonData n = root.Get(key);
  if (n.IsNull() || n.GetKind() != KivJson::Kind::Number) return std::nullopt;
  try {
    return n.ToInt();
  } catch (const std::exception&) {
    return std::nullopt;  // a fraction or a number out of range
  }
}

// A reply is a JSON object; the lenient reader also takes bare words and lists, which are no
// reply. An empty object reads as a node of empty kind.
JsonData ReadObject(const std::string& text) {
  JsonData root = KivJson::Json::ToObject(text);
  if (root.IsNull()) return root;
  const KivJson::Kind kind = root.GetKind();
  return kind == KivJson::Kind::Object || kind == KivJson::Kind::Empty ? root : JsonData(nullptr);
}

Reply Read(const std::string& text) {
  Reply r;
  if (text.empty()) {
    r.json = true;
    return r;
  }
  r.root = ReadObject(text);
  if (r.root.IsNull()) return r;
  r.json = true;
  // The space before the closing quote is part of the key. With "result" instead, the lookup would
  // find nothing and every reply would count as failed.
  r.result = IntAt(r.root, "result ");
  r.msg = IntAt(r.root, "msg ").value_or(0);
  return r;
}

std::string TextAt(const JsonData& root, const char* key) {
  if (root.IsNull() || root.GetKind() != KivJson::Kind::Object) return std::string();
  JsonData n = root.Get(key);
  return n.IsNull() ? std::string() : n.ToString();
}

// Scripts receive the action, the flag and two texts; "0" fills a text that has nothing to say.
void Send(YVCloudVoiceAction action, bool ok, const std::string& second = "0", const std::string& third = "0") {
  KivLuaCallMgr::call(LuaCallCmd::onCallRTVoiceMsg, static_cast<int32_t>(action), ok, second, third);
}

void LogFailure(const char* what, const Reply& r, const std::string& text) {
  if (!r.json) {
    engine::Debug::LogError(std::string("YVCloudVoiceAgent ") + what + " reply is no JSON: " + text);
    return;
  }
  engine::Debug::LogError(std::string("YVCloudVoiceAgent ") + what +
                          " result:" + (r.result ? std::to_string(*r.result) : std::string("none")) +
                          ",error:" + std::to_string(r.msg));
}

// Zero means not registered. The ids live outside the agent, so overwriting it in Reset does not
// lose them.
int32_t gNotifyIds[2] = {0, 0};

}  // namespace

YVCloudVoiceAgent& YVCloudVoiceAgent::instance() {
  static YVCloudVoiceAgent agent;
  return agent;
}

void YVCloudVoiceAgent::Reset() {
  for (int32_t& id : gNotifyIds) {
    if (id != 0) VoiceRoomSDK::RemoveNotify(id);
    id = 0;
  }
  YVCloudVoiceAgent& a = instance();
  // The number must be carried over the assignment, which would otherwise set it back to its
  // starting value and let old callbacks match again. If it was 3, pending callbacks hold 3, the
  // agent goes on with 4, and their replies are dropped.
  const uint64_t next = a.generation_ + 1;
  a = YVCloudVoiceAgent();
  a.generation_ = next;
}

void YVCloudVoiceAgent::init() {
  VoiceRoomSDK::SetLogLevel(0);
  VoiceRoomSDK::SetEngineLogLevel(0);
  const uint64_t gen = generation_;
  // No message goes to scripts for this outcome: success shows only in isinit, and failure only in
  // the log.
  VoiceRoomSDK::Init(0, yvoiceId, 0, [gen](const std::string& text) {
    YVCloudVoiceAgent& a = instance();
    if (a.generation_ != gen) return;
    Reply r = Read(text);
    if (r.ok())
      a.isinit = true;
    else
      LogFailure("Init", r, text);
  });
  // init may be called again, but a second pair of handlers would deliver each login and logout
  // notice twice.
  if (notifiesRegistered_) return;
  notifiesRegistered_ = true;
  gNotifyIds[0] = VoiceRoomSDK::AddNotify(VoiceRoomSDK::kNotifyLogin, [gen](const std::string& json) {
    if (instance().generation_ == gen) instance().OnNotify(YVCloudVoiceAction::JoinRoomLoginNotify, json);
  });
  gNotifyIds[1] = VoiceRoomSDK::AddNotify(VoiceRoomSDK::kNotifyLogout, [gen](const std::string& json) {
    if (instance().generation_ == gen) instance().OnNotify(YVCloudVoiceAction::ExitRoomLoginNotify, json);
  });
}

void YVCloudVoiceAgent::OnNotify(YVCloudVoiceAction action, const std::string& json) {
  JsonData root = json.empty() ? JsonData(nullptr) : ReadObject(json);
  if (!json.empty() && root.IsNull()) {
    engine::Debug::LogError("YVCloudVoiceAgent notification is no JSON: " + json);
    return;
  }
  // Ids missing from the notice are sent as empty texts, not as "0".
  Send(action, true, TextAt(root, "userId"), TextAt(root, "roomId"));
}

void YVCloudVoiceAgent::JoinRoom(const std::string& userid, const std::string& roomid) {
  // isJoinRoom turns true only with the reply, so joinPending_ keeps a second request out in the
  // meantime.
  if (!isinit || isJoinRoom || joinPending_) {
    Send(YVCloudVoiceAction::JoinRoom, false);
    return;
  }
  // Set before the request, because a reply delivered during the call would clear it first and it
  // would then stay set.
  joinPending_ = true;
  const uint64_t gen = generation_;
  VoiceRoomSDK::LoginRoom(userid, roomid, [gen](const std::string& text) {
    YVCloudVoiceAgent& a = instance();
    if (a.generation_ != gen) return;
    // Cleared on success and failure alike, so a failed join can be tried again.
    a.joinPending_ = false;
    Reply r = Read(text);
    if (r.ok()) {
      a.isJoinRoom = true;
      Send(YVCloudVoiceAction::JoinRoom, true);
    } else {
      Send(YVCloudVoiceAction::JoinRoom, false);
      LogFailure("JoinRoom", r, text);
    }
  });
}

void YVCloudVoiceAgent::ExitRoom() {
  if (!ready()) {
    Send(YVCloudVoiceAction::ExitRoom, false);
    return;
  }
  const uint64_t gen = generation_;
  VoiceRoomSDK::LogoutRoom([gen](const std::string& text) {
    YVCloudVoiceAgent& a = instance();
    if (a.generation_ != gen) return;
    Reply r = Read(text);
    if (r.ok()) {
      // A failed exit leaves the flag set, so the agent still counts as in the room.
      a.isJoinRoom = false;
      Send(YVCloudVoiceAction::ExitRoom, true);
    } else {
      Send(YVCloudVoiceAction::ExitRoom, false);
      LogFailure("ExitRoom", r, text);
    }
  });
}

void YVCloudVoiceAgent::ChatMic(bool onOff) {
  // Chosen once and captured, so a refusal and a later reply carry the same code.
  const YVCloudVoiceAction action = onOff ? YVCloudVoiceAction::ChatMicOn : YVCloudVoiceAction::ChatMicOff;
  if (!ready()) {
    Send(action, false);
    return;
  }
  const uint64_t gen = generation_;
  VoiceRoomSDK::ChatMic(onOff, [gen, action](const std::string& text) {
    if (instance().generation_ != gen) return;
    Reply r = Read(text);
    Send(action, r.ok());
    if (!r.ok()) LogFailure("ChatMic", r, text);
  });
}

void YVCloudVoiceAgent::PausePlayAudio(bool isPause) {
  // No reply is awaited here: the flag tells scripts only that the request was handed over.
  const bool ok = ready();
  if (ok) VoiceRoomSDK::SetPausePlayAudio(isPause);
  Send(isPause ? YVCloudVoiceAction::PausePlayAudios : YVCloudVoiceAction::StartPlayAudios, ok);
}

void YVCloudVoiceAgent::PausePlayAudioWithUserId(const std::string& userId) {
  const bool ok = ready();
  if (ok) VoiceRoomSDK::PausePlayAudio(userId);
  // The user id goes back even on a refusal, so the script knows which user the answer concerns.
  Send(YVCloudVoiceAction::PausePlayAudio, ok, userId);
}

void YVCloudVoiceAgent::StartPlayAudioWithUserId(const std::string& userId) {
  const bool ok = ready();
  if (ok) VoiceRoomSDK::StartPlayAudio(userId);
  Send(YVCloudVoiceAction::StartPlayAudio, ok, userId);
}

void YVCloudVoiceAgent::MicQueryList() {
  // Unlike the other room calls, this one sends no message when the agent is not ready.
  if (!ready()) return;
  const uint64_t gen = generation_;
  VoiceRoomSDK::QueryMicList([gen](const std::string& text) {
    if (instance().generation_ != gen) return;
    Reply r = Read(text);
    if (!r.json) {
      LogFailure("MicQueryList", r, text);
      Send(YVCloudVoiceAction::MicQueryList, false);
      return;
    }
    std::map<int32_t, std::string> users;
    if (!r.root.IsNull() && r.root.GetKind() == KivJson::Kind::Object) {
      JsonData infos = r.root.Get("userMicInfos");
      if (!infos.IsNull() && infos.GetKind() == KivJson::Kind::Array) {
        const int32_t n = infos.Count();
        // Keys are list positions from 0: two entries for "u1" and "u2" give 0 to "u1" and 1 to
        // "u2". An entry without an id keeps its place with an empty text.
        for (int32_t i = 0; i < n; ++i) users[i] = TextAt(infos.Get(i), "userId");
      }
    }
    // Bypasses Send because the user table takes the place of the flag: scripts get a table here,
    // but false when the reply could not be read.
    KivLuaCallMgr::call(LuaCallCmd::onCallRTVoiceMsg, static_cast<int32_t>(YVCloudVoiceAction::MicQueryList),
                        lua::Any::Of(users), std::string("0"), std::string("0"));
  });
}
