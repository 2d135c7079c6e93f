/*
 * Runs the launcher from the engine's callbacks: Awake prepares the settings and the loading
 * screen, and Start begins a simulated progress bar and then the version check, which calls back
 * into the rest of the class. The getters forward to the static settings classes and turn an
 * absent value into an empty string. The simulated bar and the real progress draw on the same
 * loading screen, so the simulation is closed before real progress is shown. onFinish ends the
 * sequence once: it stores the versions, releases the loading screen and hands the object to the
 * game entry.
 */
#include "launcher/AppLauncher.h"

#include "core/SettingFiles.h"
#include "foundation/DebugTool.h"
#include "launcher/InternalResMgr.h"
#include "launcher/LaunchSetting.h"
#include "launcher/MurUpdateAgent.h"
#include "launcher/PlatformSetting.h"
#include "launcher/SDKTools.h"
#include "launcher/UpdateSetting.h"
#include "launcher/WebTools.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/tween/Tween.h"

namespace KivLauncher {

using Setting::LaunchSetting;
using Setting::PlatformSetting;
using Setting::UpdateSetting;

void AppLauncher::Awake() {
  _instance = this;
  _obj = gameObject();
  engine::Object::DontDestroyOnLoad(gameObject());
  _InitEnviron();
}

// The loading agent comes last because its arguments are read from LaunchSetting and
// PlatformSetting, which are both initialised above.
void AppLauncher::_InitEnviron() {
  LaunchSetting::Initilize();
  gameObject()->name(kAppName);
  tween::Tweens::SetSafeMode(true);
  tween::Tweens::SetTweensCapacity(1000, 200);
  UpdateSetting::Initilize();
  PlatformSetting::initilize();
  Loading::LoadingAgent::Initilize(Loading::LoadingAgent::Loading_Name, LaunchSetting::AppTag(),
                                   PlatformSetting::Channel());
}

void AppLauncher::Start() {
  if (UpdateSetting::Isdevelop()) {
    KivUtils::DebugTool::CreateInstance();
    KivUtils::DebugTool::SetDebug(true);
    if (engine::GameObject* app = _obj.get()) app->AddComponent("TraceFrame");
  }
  _StartCheck();
}

// The static handle is cleared only while it still names this object, so that destroying an older
// launcher does not wipe out one whose Awake has run since.
void AppLauncher::OnDestroy() {
  if (_simulation) _simulation->Dispose();
  if (_instance.get() == this) _instance.reset();
}

void AppLauncher::_StartCheck() {
  _simulation = std::make_unique<Loading::LoadingSimulation>();
  _simulation->Start(this, 1.0f, nullptr, [this](float p) { onSimulationProgress(p); });
  // Patches land on top of the app's own resources: install those first when they are missing.
  Version::MurUpdateAgent::SetBaseInstall([](std::function<void(bool)> done) {
    // The lambda captures nothing and reads the settings when it is called, so it depends neither
    // on this launcher nor on the values at registration.
    LaunchSetting* s = LaunchSetting::Instance();
    const std::string archive = SettingFiles::JoinPath(LaunchSetting::ScriptPath(), s->baseCfg().pkgFile);
    InternalResMgr::Instance()->Check(archive, LaunchSetting::RootPath(), s->baseCfg().zipFile, std::move(done));
  });
  // The same object is passed for both roles, as the source of settings and as the listener. The
  // base install is registered first so that it is in place when the check begins.
  Version::MurVersionAgent::CheckVersion(this, this);
}

// ---- IUpdateSetting --------------------------------------------------------------------------

std::string AppLauncher::getAppTag() { return LaunchSetting::AppTag(); }
std::string AppLauncher::getChannelId() { return PlatformSetting::Channel(); }
std::string AppLauncher::getDeviceID() { return PlatformSetting::DeviceId(); }
std::string AppLauncher::getStoragePath() { return LaunchSetting::RootPath(); }
std::string AppLauncher::getCurVersionUrl() { return UpdateSetting::CurUpdateUrl().value_or(""); }
std::string AppLauncher::getCurClientVersion() { return UpdateSetting::CurClientVer().value_or(""); }
std::string AppLauncher::getCurResVersion() { return UpdateSetting::CurResVer().value_or(""); }
std::string AppLauncher::getInsideVersionUr() { return UpdateSetting::InsideUpdateUrl().value_or(""); }
std::string AppLauncher::getInsideClientVersion() { return UpdateSetting::InsideClientVer().value_or(""); }
std::string AppLauncher::getInsideResVersion() { return UpdateSetting::InsideResVer().value_or(""); }
std::string AppLauncher::getInstallFile() { return LaunchSetting::InstallFlagFile(); }
bool AppLauncher::IsNeedUpdate() { return UpdateSetting::NeedUpdate(); }

// ---- IUpdateListener -------------------------------------------------------------------------

void AppLauncher::onPatchedProgresss(float progress, const std::string& tips) {
  // The simulation would otherwise go on writing its own value over the real one. After the first
  // report the pointer is null and this does nothing.
  closeSimulationLoading();
  Loading::LoadingAgent::ShowProgress(progress, tips);
}

void AppLauncher::onPatchedTips(const std::string& tips) { Loading::LoadingAgent::ShowTips(tips); }

void AppLauncher::onPatchedWarning(const std::string& tips, Action handle) {
  Loading::LoadingAgent::ShowWarring(tips, std::move(handle));
}

// Stores the versions without touching finished_ or the loading screen, so it can be called
// several times before onFinish.
void AppLauncher::onPatched(const std::string& clientVersion, const std::string& resVersion) {
  UpdateSetting::ChangeUpdateSetting(clientVersion, resVersion);
}

void AppLauncher::onFinish(const std::string& clientVersion, const std::string& resVersion) {
  // A second report would release the loading screen and start the game again. The flag is never
  // set back, not even by reload.
  if (finished_) return;
  finished_ = true;
  UpdateSetting::ChangeUpdateSetting(clientVersion, resVersion);
  closeSimulationLoading();
  Loading::LoadingAgent::Release();
  LaunchGame();
}

void AppLauncher::installApk(const std::string& appFile) { SDK::SDKTools().installApk(appFile); }

void AppLauncher::onClearAppCache() {
  LaunchSetting::ClearCacheData();
  reload();
}

void AppLauncher::getWWWData(const std::string& url, WWWHandler handler) {
  KivCommon::HTTP::WebTools::HttpReq(
      url,
      [handler = std::move(handler)](bool ok, int32_t, const std::string& text) {
        // The handler gets 3 for success and 4 for failure, with the text in both cases; the
        // middle argument is dropped.
        if (handler) handler(ok, ok ? 3 : 4, text);
      },
      60.0);
}

void AppLauncher::onSimulationProgress(float progress) {
  Loading::LoadingAgent::ShowProgress(progress, kSimulationTips);
}

void AppLauncher::closeSimulationLoading() {
  if (_simulation) {
    _simulation->Dispose();
    _simulation.reset();
  }
}

// LaunchSetting is not reloaded here, only the update and platform settings.
void AppLauncher::reload() {
  UpdateSetting::Reload();
  PlatformSetting::Reload();
}

void AppLauncher::LaunchGame() {
  // Calling an empty std::function would throw, so a missing entry is logged and the launch ends
  // here.
  if (!gameEntry_()) {
    engine::Debug::LogError("AppLauncher: no game module to hand over to");
    return;
  }
  gameEntry_()(_obj.get());
}

}  // namespace KivLauncher
