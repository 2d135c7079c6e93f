/*
 * Drives voice messages through the SDK: an operation that needs a file takes its path from
 * FilePath, passes it to the SDK and answers from the SDK's callback. init has to come first
 * because it fills the folder paths; until then FilePath gives an empty path, and those operations
 * log an error instead of calling the SDK. The record, play and download callbacks hold a handle
 * to the agent, and Live decides whether their answer still counts. Release ends this by clearing
 * the shared instance.
 */
#include "services/YVoiceAgent.h"

#include <charconv>
#include <exception>
#include <filesystem>

#include "core/KivLuaCall.h"
#include "core/LuaCallCmd.h"
#include "foundation/FileUtils.h"
#include "foundation/KivJson.h"
#include "platform/engine/Application.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/sdk/VoiceMessageSDK.h"
#include "services/KivSDKAgentHandler.h"

namespace YVoice {
namespace {

using KivUtils::FileUtils;
using sdk::VoiceMessageSDK;

// 100-nanosecond units between 1601-01-01 and 1970-01-01 (UTC).
constexpr int64_t kFileTimeEpoch = 116444736000000000LL;

void SendPlay(YVoiceAction action, int32_t pos) {
  KivLuaCallMgr::call(LuaCallCmd::onCallGVoiceMsg, static_cast<int32_t>(action), pos, false);
}

// Replaces `{0}`, `{1}` in a log pattern.
std::string Format(std::string pattern, const std::string& a, const std::string& b = std::string()) {
  // Only the first occurrence of each key is replaced, and a pattern without the key stays as it
  // is. The 3 below is the length of a key such as "{0}".
  for (auto [key, value] : {std::pair<const char*, const std::string*>{"{0}", &a}, {"{1}", &b}}) {
    auto at = pattern.find(key);
    if (at != std::string::npos) pattern.replace(at, 3, *value);
  }
  return pattern;
}

}  // namespace

// A handle that still resolves is not enough. After Release, Instance can make a new agent, and an
// answer asked for by the earlier one must not reach the scripts as if it were the new one's.
YVoiceAgent* YVoiceAgent::Live(const engine::Handle<YVoiceAgent>& self) {
  YVoiceAgent* agent = self.get();
  return agent != nullptr && agent == instance_.get() ? agent : nullptr;
}

YVoiceAgent* YVoiceAgent::Instance() {
  if (YVoiceAgent* agent = instance_.get()) return agent;
  // Without a running app no object is made, so callers have to be ready for null.
  if (!engine::Application::isPlaying()) return nullptr;
  engine::GameObject* obj = engine::GameObject::Create(kObjectName);
  YVoiceAgent* agent = obj->AddComponent<YVoiceAgent>();
  instance_ = agent;
  return agent;
}

void YVoiceAgent::Release() {
  YVoiceAgent* agent = instance_.get();
  if (agent == nullptr) return;
  // The agent stays reachable through the local pointer, so the shared handle can be cleared
  // before the object is destroyed. From that moment Live refuses the callbacks that are still
  // waiting.
  agent->unInitVoiceHandler();
  agent->logout();
  instance_.reset();
  engine::Object::Destroy(agent->gameObject());
}

// Puts exactly one separator between the parts when the first has none: "data" and "voice/" give
// "data/voice/", and adding "record/" to that gives "data/voice/record/". An empty part adds no
// separator.
std::string YVoiceAgent::Join(const std::string& a, const std::string& b) {
  std::string out;
  if (a.empty())
    out = b;
  else if (b.empty())
    out = a;
  else if (a.back() == '/' || a.back() == '\\')
    out = a + b;
  else
    out = a + "/" + b;
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string YVoiceAgent::NewFileId() {
  // One millisecond is 10000 file-time units. A clock of 1000 ms adds 10000000 to the epoch, so
  // the first id would be "116444736010000000_1". The counter is static and goes on counting when
  // a new agent replaces a released one.
  const int64_t fileTime = engine::Clock::Instance().UtcWallClockMs() * 10000 + kFileTimeEpoch;
  return std::to_string(fileTime) + "_" + std::to_string(++fileCounter_);
}

// The voice file of `fileId` in `folder`; empty when there is no folder yet (the agent is not
// initialised) or when the id could leave it (ids come from scripts: a name, never a path).
std::string YVoiceAgent::FilePath(const std::string& folder, const std::string& fileId) {
  if (folder.empty() || fileId.empty() || fileId == "." || fileId.find("..") != std::string::npos ||
      fileId.find_first_of("/\\:") != std::string::npos || fileId.find('\0') != std::string::npos)
    return {};
  return folder + "/" + fileId + ".amr";
}

uint32_t YVoiceAgent::appId() const {
  uint32_t id = 0;
  const char* begin = yvoiceId.data();
  const char* end = begin + yvoiceId.size();
  auto [p, ec] = std::from_chars(begin, end, id);
  // The whole text has to be a number that fits. "12ab" stops at the "a" with p short of end,
  // "4294967296" is out of range and "-1" is not accepted for an unsigned type; all three give the
  // default id.
  if (yvoiceId.empty() || ec != std::errc() || p != end) return kDefaultAppId;
  return id;
}

// The order matters: appId reads the yvoiceId set by the first step, and the SDK is given the
// m_root built by the second. Calling init again empties the voice folders again but does not add
// a second volume listener.
void YVoiceAgent::init() {
  initYvoiceId();
  initPath();
  initVoiceHandler();
  engine::Object::DontDestroyOnLoad(gameObject());
  const uint32_t id = appId();
  const int32_t result = VoiceMessageSDK::Init(0, id, m_root, false, false);
  if (result != 0) {
    engine::Debug::Log("语音初始化失败...");
  } else {
    engine::Debug::Log("语音初始化成功...appId=" + std::to_string(id));
  }
  inited = true;
}

void YVoiceAgent::initYvoiceId() {
  yvoiceId = std::to_string(kDefaultAppId);
  try {
    const std::string text = KivSDKAgentHandler().getSDKCfg();
    // The throws here lead to the catch below, so a missing or unreadable configuration is logged
    // and the default id is kept instead of stopping init.
    if (text.empty()) throw std::runtime_error("the SDK configuration is missing");
    std::optional<SDKInfo> info = KivJson::Json::ToObject<SDKInfo>(text);
    if (!info) throw std::runtime_error("the SDK configuration is no JSON");
    // The text is taken over unchecked; appId does the number check each time it is asked.
    yvoiceId = info->yvoiceId;
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("YVoiceAgent initYvoiceId: ") + e.what());
    yvoiceId = std::to_string(kDefaultAppId);
  }
}

void YVoiceAgent::initPath() {
  m_root = Join(engine::Application::persistentDataPath(), absRootPath);
  m_recordpath = Join(m_root, absRecordPath);
  m_downloadpath = Join(m_root, absDownloadPath);
  // Emptying comes before creating. The first folder that cannot be emptied ends this loop, but
  // the folders are still created afterwards.
  try {
    for (const std::string* folder : {&m_recordpath, &m_downloadpath}) {
      if (FileUtils::IsDirectoryExists(*folder) && !FileUtils::DeleteFiles(*folder))
        throw std::runtime_error("cannot empty " + *folder);
    }
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("清理声音文件目录失败 ") + e.what());
  }
  for (const std::string* folder : {&m_root, &m_recordpath, &m_downloadpath}) {
    // Each folder has its own try, so a failure on one does not keep the others from being
    // created.
    try {
      if (!FileUtils::IsDirectoryExists(*folder)) std::filesystem::create_directories(*folder);
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("YVoiceAgent initPath: ") + e.what());
    }
  }
}

void YVoiceAgent::initVoiceHandler() {
  // 0 stands for no listener. The check here keeps the volume from being logged twice, and setting
  // 0 again in unInitVoiceHandler allows a later registration.
  if (volumeListener_ != 0) return;
  volumeListener_ = VoiceMessageSDK::AddListener(kVolumeNotify, [](int32_t volume) {
    engine::Debug::Log("ImRecordVolumeNotify:v_volume=" + std::to_string(volume));
  });
}

void YVoiceAgent::unInitVoiceHandler() {
  if (volumeListener_ == 0) return;
  VoiceMessageSDK::RemoveListener(kVolumeNotify, volumeListener_);
  volumeListener_ = 0;
}

void YVoiceAgent::login(const std::string& nike, int64_t uid) {
  KivJson::JsonData text;
  KivJson::JsonData name, number;
  name.SetValue(nike);
  // The user id goes into the JSON as text, not as a number.
  number.SetValue(std::to_string(uid));
  text.SetValue("nickname", name);
  text.SetValue("uid", number);
  // The callback takes its own copies of the name and the id, because the parameters are gone if
  // the answer comes after login has returned.
  const std::string uidText = std::to_string(uid);
  VoiceMessageSDK::Login(KivJson::Json::ToJson(text, true), "100", "0x001", "0x002", 1,
                         [nike, uidText](int32_t result, const std::string& msg) {
                           if (result != 0)
                             engine::Debug::Log(Format("登录失败，错误消息：{0}", msg));
                           else
                             engine::Debug::Log(Format("登录成功，昵称:{0},用户ID:{1}", nike, uidText));
                         });
}

void YVoiceAgent::logout() { VoiceMessageSDK::Logout(); }

void YVoiceAgent::recordStart() {
  const std::string path = FilePath(m_recordpath, NewFileId());
  if (path.empty()) {
    engine::Debug::LogError("YVoiceAgent recordStart: the voice agent is not initialised (call init first)");
    return;
  }
  VoiceMessageSDK::RecordStart(path, 2, "");
}

// Stops without callbacks, so nothing is stored in recordPath or recordDuration and no delegate is
// called; endRecord is the way to get the upload's address.
void YVoiceAgent::stop() { VoiceMessageSDK::RecordStop(false, {}); }

// Works in two answers: the first stores the path and length in the agent, the second gives the
// delegate the address together with that stored length. The delegate therefore relies on the
// recording answer coming before the upload answer.
void YVoiceAgent::endRecord(RecordHandle handle) {
  engine::Handle<YVoiceAgent> self(this);
  VoiceMessageSDK::RecordStop(
      true,
      [self](int32_t, const std::string& path, int32_t durationMs) {
        if (YVoiceAgent* agent = Live(self)) {
          agent->recordPath = path;
          agent->recordDuration = durationMs;
        }
      },
      [self, handle](int32_t, const std::string& fileUrl, const std::string&) {
        YVoiceAgent* agent = Live(self);
        if (agent == nullptr || !handle) return;
        handle(fileUrl, agent->recordDuration);
      },
      [](int32_t, const std::string&) {});
}

void YVoiceAgent::play(const std::string& url, int32_t pos) {
  const std::string id = NewFileId();
  const std::string path = FilePath(m_downloadpath, id);
  if (path.empty()) {
    engine::Debug::LogError("YVoiceAgent play: the voice agent is not initialised (call init first)");
    // The scripts get the same pair of messages as after a failed playback, here before play
    // returns, so a caller waiting on this position is not left hanging.
    SendPlay(YVoiceAction::PlayEnd, pos);
    SendPlay(YVoiceAction::PlayFailure, pos);
    return;
  }
  engine::Handle<YVoiceAgent> self(this);
  VoiceMessageSDK::Play(url, path, id, [self, pos](int32_t result, const std::string&, const std::string&) {
    if (Live(self) == nullptr) return;
    // The end is sent first, then the outcome. For position 7 and result 0 the scripts get action
    // 4 with 7, then action 5 with 7; another result makes the second action 6.
    SendPlay(YVoiceAction::PlayEnd, pos);
    SendPlay(result == 0 ? YVoiceAction::PlaySuccess : YVoiceAction::PlayFailure, pos);
  });
}

// The id is made here and reaches the caller only through the delegate, on failure too. Passed to
// playFile later, it leads to the same path in the download folder.
void YVoiceAgent::donwload(const std::string& url, int32_t pos, DownloadHandle handle) {
  const std::string id = NewFileId();
  const std::string path = FilePath(m_downloadpath, id);
  if (path.empty()) {
    engine::Debug::LogError("YVoiceAgent donwload: the voice agent is not initialised (call init first)");
    if (handle) handle(id, url, pos, false);
    return;
  }
  engine::Handle<YVoiceAgent> self(this);
  VoiceMessageSDK::Download(url, path, id,
                            [self, handle, id, url, pos](int32_t result, const std::string&, const std::string&) {
                              if (Live(self) == nullptr || !handle) return;
                              handle(id, url, pos, result == 0);
                            });
}

// Uses the caller's id instead of a new one, so the path is the one donwload used for that id. The
// outcome goes to the delegate alone; no play actions are sent to the scripts.
void YVoiceAgent::playFile(const std::string& fileid, const std::string& url, int32_t pos, PlayFileHandle handle) {
  const std::string path = FilePath(m_downloadpath, fileid);
  if (path.empty()) {
    engine::Debug::LogError("YVoiceAgent playFile: no voice file \"" + fileid +
                            "\" (not initialised, or not a file id)");
    if (handle) handle(pos, false);
    return;
  }
  engine::Handle<YVoiceAgent> self(this);
  VoiceMessageSDK::Play(url, path, fileid, [self, handle, pos](int32_t result, const std::string&, const std::string&) {
    if (Live(self) == nullptr || !handle) return;
    handle(pos, result == 0);
  });
}

void YVoiceAgent::stopPlayFile() { VoiceMessageSDK::StopPlay(); }

}  // namespace YVoice
