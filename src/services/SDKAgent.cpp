/*
 * Keeps one current SDK agent and routes the app's platform calls to it. Agents are registered by
 * name; Initialize picks one on a phone, or the debug agent otherwise, and from then on the static
 * functions forward to _instance, with fixed defaults or no effect while there is none. Results
 * travel the other way, from the agent to its handler. SDKAgentTools is a separate slot for one
 * platform tool. Registration has to come before Initialize, since a running agent stays until
 * Reload or Release.
 */
#include "services/SDKAgent.h"

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/SystemInfo.h"

namespace KivCommon::SDKAgent {

namespace {
// Built on first use, so Register works even from another unit's static initialiser.
std::map<std::string, std::shared_ptr<Interface::ISDKAgent>>& AgentMap() {
  static std::map<std::string, std::shared_ptr<Interface::ISDKAgent>> map;
  return map;
}

bool OnPhone() {
  const engine::Platform p = engine::Application::platform();
  return p == engine::Platform::Android || p == engine::Platform::IPhone;
}
}  // namespace

// ---- tools

void SDKAgentTools::Register(std::shared_ptr<Interface::ISDKTool> tool) {
  // The new tool is in place before the old one's release() runs, so a call back into the tools
  // from there reaches the new one. Registering the same tool again does not release it, and null
  // empties the slot.
  std::shared_ptr<Interface::ISDKTool> previous = std::move(_tools);
  _tools = std::move(tool);
  if (previous && previous != _tools) previous->release();
}
std::string SDKAgentTools::GetDeviceID() { return _tools ? _tools->getDeviceID() : std::string(); }
std::string SDKAgentTools::GetSubChannelId() { return _tools ? _tools->getSubChannelId() : std::string(); }
std::string SDKAgentTools::GetCpuInfo() { return _tools ? _tools->getCpuInfo() : std::string(); }
void SDKAgentTools::InstallApk(const std::string& path) {
  if (_tools) _tools->installApk(path);
}
float SDKAgentTools::GetCurBatteryPercent() { return _tools ? _tools->getCurBatteryPercent() : 1.0f; }
void SDKAgentTools::Reset() { _tools.reset(); }

// ---- the fallback agent

namespace Agent {

// Nothing is shared: success is reported at once, before share returns.
void DebugSDKAgent::share(Text) {
  if (_handler) _handler->onCallSucceed(1, 1, "");
}

std::string DebugSDKAgent::getChannelId() {
  return _handler ? _handler->getDefaultChannel() : BaseSDKAgent::getChannelId();
}

// An empty id from the handler falls back to the base agent's, whereas getChannelId returns the
// handler's text even when it is empty.
std::string DebugSDKAgent::getDeviceID() {
  std::string id = _handler ? _handler->getDefaultDeviceID() : std::string();
  return id.empty() ? BaseSDKAgent::getDeviceID() : id;
}

}  // namespace Agent

// ---- the service

std::shared_ptr<Interface::ISDKAgent> SDKAgentService::_instance;

void SDKAgentService::Register(const std::string& agentName, std::shared_ptr<Interface::ISDKAgent> agent) {
  if (!agent) return;
  // emplace keeps an existing entry, so the first agent under a name stays and later ones are
  // dropped.
  AgentMap().emplace(agentName, std::move(agent));
}

bool SDKAgentService::IsSupportSDKAgent(const std::string& tag) { return AgentMap().count(tag) != 0; }

void SDKAgentService::PrepareSaveFolder() {
  std::string base;
  if (OnPhone()) {
    base = engine::Application::persistentDataPath() + "/";
  } else {
    const std::string& data = engine::Application::dataPath();
    const size_t slash = data.rfind('/');
    // Takes the folder that holds the data folder: /opt/game/data gives /opt/game/, with the slash
    // kept because absRoot is appended directly.
    base = slash == std::string::npos ? data : data.substr(0, slash + 1);
  }
  _rootPath = base + absRoot;
  std::error_code ec;
  // With an error code this reports failure instead of throwing, so start-up goes on and _rootPath
  // stays set.
  std::filesystem::create_directories(_rootPath, ec);
  if (ec) engine::Debug::LogWarning("sdk agent: cannot create " + _rootPath + ": " + ec.message());
}

Interface::ISDKAgent* SDKAgentService::Initialize(const std::string& agentName,
                                                  std::shared_ptr<Interface::ISDKAgentHandler> handler) {
  // While an agent runs, both arguments are ignored; Reload is the way to change agents.
  if (_instance) return _instance.get();
  PrepareSaveFolder();
  // Off the phone the name is not even looked up; on it, an unknown name also ends at the debug
  // agent.
  if (OnPhone()) {
    auto it = AgentMap().find(agentName);
    if (it != AgentMap().end()) _instance = it->second;
  }
  if (!_instance) _instance = std::make_shared<Agent::DebugSDKAgent>();
  // _instance is set before init runs, so a GetAgent call during init returns this agent instead
  // of starting another.
  _instance->init(std::move(handler));
  return _instance.get();
}

Interface::ISDKAgent* SDKAgentService::Reload(const std::string& agentName,
                                              std::shared_ptr<Interface::ISDKAgentHandler> handler) {
  // The replaced agent lets go of its SDK before the next one starts.
  Release();
  return Initialize(agentName, std::move(handler));
}

Interface::ISDKAgent* SDKAgentService::GetAgent() {
  // Starts an agent without a handler. A later Initialize then changes nothing, so the handler has
  // to come through SetSDKAgentHandler or Reload.
  if (!_instance) Initialize(Enum::SDKType::DEBUG, nullptr);
  return _instance.get();
}

void SDKAgentService::SetSDKAgentHandler(std::shared_ptr<Interface::ISDKAgentHandler> handler) {
  // With no agent the handler is dropped, not kept for the next one.
  if (_instance) _instance->setSDKHandler(std::move(handler));
}

void SDKAgentService::Release() {
  // The slot is emptied first, so forwarded calls made during release() do nothing, while the
  // local pointer keeps the agent alive. A registered agent also stays in AgentMap, so a later
  // Initialize may call init on the same object again.
  std::shared_ptr<Interface::ISDKAgent> agent = std::move(_instance);
  _instance.reset();
  if (agent) agent->release();
}

// Forgets the registrations too, so agents must be registered again before the next Initialize can
// find them.
void SDKAgentService::Reset() {
  Release();
  AgentMap().clear();
  SDKAgentTools::Reset();
  isSaveDeviceID = false;
  _rootPath.clear();
}

std::string SDKAgentService::GetDeviceID() {
  // A running agent is needed because Initialize prepares the folder; the id itself comes from the
  // system, not from the agent.
  if (!_instance) return std::string();
  const std::string id = engine::SystemInfo::deviceUniqueIdentifier();
  if (isSaveDeviceID) return id;
  isSaveDeviceID = true;  // a failed write is not tried again this run
  const std::string file = _rootPath + "device.txt";
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (out) out << id << "\n";
  // Buffered output can fail as late as the flush, so the stream is tested after it; a failed open
  // ends in the same test.
  out.flush();
  if (!out) engine::Debug::LogError("deviceID=" + id + " save error: cannot write " + file);
  return id;
}

// Name carries the whole parameter list, so the names in it must match those used in call: Login's
// body becomes if (_instance) _instance->login(info). Functions that return a value are written
// out instead, since each needs its own answer for when there is no agent.
#define MJ_FORWARD(Name, call)      \
  void SDKAgentService::Name {      \
    if (_instance) _instance->call; \
  }

std::string SDKAgentService::GetChannelId() { return _instance ? _instance->getChannelId() : "999999"; }
std::string SDKAgentService::GetSubChannelId() { return _instance ? _instance->getSubChannelId() : std::string(); }
std::string SDKAgentService::GetCustomParam() { return _instance ? _instance->getCustomParam() : std::string(); }
std::string SDKAgentService::GetCpuInfo() { return _instance ? _instance->getCpuInfo() : std::string(); }
float SDKAgentService::GetCurBatteryPercent() { return _instance ? _instance->getCurBatteryPercent() : 1.0f; }
bool SDKAgentService::SDKExit() { return _instance && _instance->SDKExit(); }
bool SDKAgentService::IsLogined() { return _instance && _instance->isLogined(); }
std::string SDKAgentService::GetUserID() { return _instance ? _instance->getUserID() : std::string(); }

// onAppPuase, in the line after this one, is the name the interface declares; respelling it here
// alone would not compile.
MJ_FORWARD(InstallAPK(const std::string& path), installApk(path))
MJ_FORWARD(OnAppPause(), onAppPuase())
MJ_FORWARD(OnAppResume(), onAppResume())
MJ_FORWARD(Login(const std::string& info), login(info))
MJ_FORWARD(Logout(), logout())
MJ_FORWARD(EnterPlatform(), enterPlatform())
MJ_FORWARD(ShowToolBar(int32_t align), showToolBar(align))
MJ_FORWARD(HideToolBar(), hideToolBar())
MJ_FORWARD(AccountSwitch(), accountSwitch())
MJ_FORWARD(AntiAddictionQuery(), antiAddictionQuery())
MJ_FORWARD(RealNameRegister(), realNameRegister())
MJ_FORWARD(SubmitLoginGameRole(const std::string& info), submitLoginGameRole(info))
MJ_FORWARD(StartSession(), startSession())
MJ_FORWARD(StopSession(), stopSession())
MJ_FORWARD(LogError(const std::string& eventId, const std::string& logInfo), logError(eventId, logInfo))
MJ_FORWARD(LogEvent(const std::string& eventId, const std::string& info), logEvent(eventId, info))
MJ_FORWARD(SetSessionContinueMillis(int64_t millis), setSessionContinueMillis(millis))
MJ_FORWARD(SetCaptureUncaughtException(bool isCollect), setCaptureUncaughtException(isCollect))
MJ_FORWARD(LogTimedEventBegin(const std::string& eventId), logTimedEventBegin(eventId))
MJ_FORWARD(LogTimedEventEnd(const std::string& eventId), logTimedEventEnd(eventId))
MJ_FORWARD(SetAccount(const std::string& info), setAccount(info))
MJ_FORWARD(OnUse(const std::string& info), onUse(info))
MJ_FORWARD(OnReward(const std::string& info), onReward(info))
MJ_FORWARD(StartLevel(const std::string& info), startLevel(info))
MJ_FORWARD(FinishLevel(const std::string& levelId), finishLevel(levelId))
MJ_FORWARD(FailLevel(const std::string& info), failLevel(info))
MJ_FORWARD(StartTask(const std::string& info), startTask(info))
MJ_FORWARD(FinishTask(const std::string& taskId), finishTask(taskId))
MJ_FORWARD(FailTask(const std::string& info), failTask(info))
MJ_FORWARD(AdRegister(const std::string& userId), adRegister(userId))
MJ_FORWARD(AdLogin(const std::string& userId), adLogin(userId))
MJ_FORWARD(AdCreateRole(const std::string& info), adCreateRole(info))
MJ_FORWARD(StartPush(), startPush())
MJ_FORWARD(ClosePush(), closePush())
MJ_FORWARD(SetAlias(const std::string& alias), setAlias(alias))
MJ_FORWARD(DelAlias(const std::string& alias), delAlias(alias))
MJ_FORWARD(SetTags(const std::string& info), setTags(info))
MJ_FORWARD(DelTags(const std::string& info), delTags(info))
MJ_FORWARD(Share(const std::string& info), share(info))

#undef MJ_FORWARD

}  // namespace KivCommon::SDKAgent
