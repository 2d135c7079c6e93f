#include "app/AppMain.h"

#include <memory>
#include <string>

#include "app/AppBindings.h"
#include "app/AppModulus.h"
#include "app/FrameworkReset.h"
#include "assets/ConfMgr.h"
#include "assets/PoolMgr.h"
#include "board/ChessEntity.h"
#include "board/ChessMgr.h"
#include "core/AppClock.h"
#include "core/AppConfig.h"
#include "core/AppEventDispatcher.h"
#include "core/AppLifecycle.h"
#include "core/AppPath.h"
#include "core/AppSetting.h"
#include "core/KivLoadingAgent.h"
#include "core/KivLuaCall.h"
#include "core/LayerHelper.h"
#include "core/LuaCallCmd.h"
#include "core/LuaMgr.h"
#include "core/LuaSvr.h"
#include "core/PlatformSetting.h"
#include "core/SettingFiles.h"
#include "foundation/DebugTool.h"
#include "foundation/FileProxy.h"
#include "foundation/LogUtils.h"
#include "foundation/MurLog.h"
#include "foundation/UIMonitor.h"
#include "foundation/XMLParser.h"
#include "launcher/InitGameLoadingHandler.h"
#include "launcher/InternalResMgr.h"
#include "launcher/LoadingAgent.h"
#include "platform/engine/Application.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Time.h"
#include "services/KivSDKAgentHandler.h"
#include "services/SDKExtend.h"
#include "services/YVoiceExtend.h"
#include "world/ScreenConfig.h"
#include "world/TraceFrame.h"

namespace {

void DispatchProgress(KivEvent::EventDataPtr args) {
  if (AppEventDispatcher* bus = AppEventDispatcher::Instance())
    bus->Dispatch(KivEvent::LoadingCmd::Loading_Progress, std::move(args));
}

}  // namespace

// ---- start-up --------------------------------------------------------------------------------

void AppMain::Awake() {
  // 1. the instance
  _instance = this;
  quitDone_ = false;
  // 2-3. settings and paths, platform settings
  AppSetting::initilize();
  PlatformSetting::initilize();
  // 4. the core-side Lua caller
  KivLuaCallMgr::Register(std::make_shared<KivLuaCall>());
  // 5. the boot-progress listener
  KivLauncher::KivLoadingAgent::Register(InitGameLoadingHandler::Listener());
  // 6. the SDK agent with the game's result handler
  SDKExtend::Initialize(std::make_shared<KivSDKAgentHandler>());
  // 7. the voice-message agent
  YVoiceExtend::init();
  // 8. the game loading screen, listening to the four loading events
  LoadingAgent::initilize();
  // 9-10. 30 frames per second; "_App" kept across scene loads
  AppSetting::SetFrameRate(kFrameRate);
  engine::Object::DontDestroyOnLoad(gameObject());
  // 11. the first progress event: an integer, so the bar stays at its least value
  DispatchProgress(KivEvent::MakeArgs(int32_t{0}, std::string()));
  stage_ = BootStage::Created;
}

void AppMain::Start() {
  // 12-13. app configuration, screen configuration
  AppConfig::initilize();
  ScreenConfig::initilize();
  AppConfig* cfg = AppConfig::Instance();
  // 14. the version text
  const std::string version = (cfg && cfg->clientVersion ? *cfg->clientVersion : std::string()) + "." +
                              (cfg && cfg->resVersion ? *cfg->resVersion : std::string()) + "_" +
                              AppSetting::BuildFrom();
  // 15. the logger, plugged into LogUtils; its files go under the log folder, and the XML
  // reader reads under the root folder.
  const bool develop = cfg != nullptr && cfg->isdevelop;
  KivUtils::MurLog::SetLogPathProvider([] { return AppPath::LogPath; });
  KivUtils::XMLParser::SetRootPath(AppPath::RootPath);
  KivUtils::MurLog::Initialize(cfg ? cfg->clientlog_url : std::string(), SDKExtend::GetAppTag(), version, develop,
                               cfg ? cfg->log : 0, AppPath::ClientTrace);
  KivUtils::LogUtils::Register(KivUtils::MurLog::GetLogPlugin());
  // 16. the developer tools
  if (develop) {
    KivUtils::UIMonitor::CreateInstance();
    KivUtils::DebugTool::CreateInstance();
    KivUtils::DebugTool::SetDebug(true);
    TraceFrame* trace = gameObject()->AddComponent<TraceFrame>();
    engine::Handle<TraceFrame> traceHandle(trace);
    KivUtils::LogUtils::RegisterLogListener(KivUtils::MakeLogListener(
        [traceHandle](const std::string& message, const std::string& stack, engine::LogType type) {
          if (TraceFrame* t = traceHandle.get()) t->LogCallback(message, stack, type);
        }));
  }
  // 17. the internal resource check
  stage_ = BootStage::ResCheck;
  engine::Handle<AppMain> self(this);
  const std::string archive = SettingFiles::JoinPath(AppPath::ScriptPath, AppSetting::PkgFile());
  InternalResMgr::Instance()->Check(archive, AppPath::RootPath, AppSetting::InternalRes(), [self](bool ok) {
    if (AppMain* app = self.get(); app != nullptr && !AppLifecycle::IsQuitting()) app->OnResChecked(ok);
  });
}

void AppMain::OnResChecked(bool ok) {
  // 18.
  if (!ok) {
    stage_ = BootStage::Failed;
    Fail(kFileSystemFailText);
    return;
  }
  KivFile::FileProxy::Initilize(SettingFiles::JoinPath(AppPath::ScriptPath, AppSetting::PkgFile()));
  stage_ = BootStage::Manifest;
  engine::Handle<AppMain> self(this);
  KivBundle::PoolMgr::initilizeAsyc(AppPath::ResPath, AppSetting::ResMainfest(), [self](bool started) {
    if (AppMain* app = self.get(); app != nullptr && !AppLifecycle::IsQuitting()) app->OnPoolsStarted(started);
  });
}

void AppMain::OnPoolsStarted(bool ok) {
  // 19.
  if (!ok) {
    stage_ = BootStage::Failed;
    Fail(kResourceFailText);
    return;
  }
  stage_ = BootStage::Config;
  engine::Handle<AppMain> self(this);
  KivUtils::ConfMgr::Instance()->Create([self] {
    if (AppMain* app = self.get(); app != nullptr && !AppLifecycle::IsQuitting()) app->OnConfigLoaded();
  });
}

void AppMain::OnConfigLoaded() {
  // 20. the last starts
  LayerHelper::InitPhysicsManager();
  AppModulus::initilize();
  AppClock::Initilize();
  ChessEntity::RegisterKinds();  // the tiles, dice and sound pieces the queue makes
  ChessMgr::initilize();
  AppBindings::Install();
  stage_ = BootStage::LuaStart;
  LuaMgr::initilize();
  // The host sets its collection timer as the last step of a complete start.
  if (LuaSvr* svr = LuaMgr::luaSvr.get(); svr != nullptr && svr->gcTimerId() != -1) stage_ = BootStage::LuaRunning;
}

void AppMain::Fail(const char* text) {
  // The loading screen reads the last float argument as the bar: 1.0f shows the failure full.
  DispatchProgress(KivEvent::MakeArgs(1.0f, std::string(text)));
}

// ---- every frame, focus, pause ------------------------------------------------------------------

void AppMain::Update() {
  if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) SDKExtend::SDKExit();
}

void AppMain::OnApplicationFocus(bool hasFocus) {
  const float now = engine::Time::realtimeSinceStartup();
  if (hasFocus) {
    SDKExtend::OnAppResume();
    AppModulus::OnAppResume();
    KivLuaCallMgr::call(LuaCallCmd::onAppRouseCallBack, true, now - lastFocusLost_);
  } else {
    KivLuaCallMgr::call(LuaCallCmd::onAppRouseCallBack, false, int32_t{-1});
    lastFocusLost_ = now;
  }
}

void AppMain::OnApplicationPause(bool paused) {
  if (!paused) return;
  SDKExtend::OnAppPause();
  AppModulus::OnAppPause();
}

// ---- quit ---------------------------------------------------------------------------------------

void AppMain::OnApplicationQuit() { Quit(); }

void AppMain::Release() { Quit(); }

void AppMain::Quit() {
  if (quitDone_) return;
  quitDone_ = true;
  ReleaseFramework(FrameworkRelease::Quit);
}

void AppMain::OnDestroy() {
  if (_instance.get() == this) _instance.reset();
}

void AppMain::ResetStatics() {
  _instance.reset();
  quitDone_ = false;
}
