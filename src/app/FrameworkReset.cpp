/*
 * Takes down the framework's singletons in a fixed sequence, running each release inside a guard
 * that logs an exception and lets the sequence go on. ReleaseFramework marks the quit as begun,
 * lets the scripts react, then releases the services and, after them, the Lua host, the file proxy
 * and the logger. In Quit mode it stops there; in Reset mode it also clears the process-wide state
 * and ends the quit phase.
 */
#include "app/FrameworkReset.h"

#include <exception>
#include <string>

#include "app/AppMain.h"
#include "app/AppModulus.h"
#include "app/UIExtend.h"
#include "assets/AssetCache.h"
#include "assets/AssetThread.h"
#include "assets/ConfMgr.h"
#include "assets/LoaderMgr.h"
#include "assets/MAssetBundleManifest.h"
#include "assets/PoolMgr.h"
#include "board/ChessMgr.h"
#include "core/AppClock.h"
#include "core/AppConfig.h"
#include "core/AppEventDispatcher.h"
#include "core/AppLifecycle.h"
#include "core/AppPath.h"
#include "core/AppSetting.h"
#include "core/KivEvent.h"
#include "core/KivLoadingAgent.h"
#include "core/KivLuaCall.h"
#include "core/LuaCallMgr.h"
#include "core/LuaMgr.h"
#include "core/PlatformSetting.h"
#include "core/TimerMgr.h"
#include "foundation/FileProxy.h"
#include "foundation/LogUtils.h"
#include "foundation/MurLog.h"
#include "launcher/HttpLoader.h"
#include "launcher/InitGameLoadingHandler.h"
#include "launcher/LaunchSetting.h"
#include "launcher/LauncherLoading.h"
#include "launcher/LoadingAgent.h"
#include "launcher/MurLoom.h"
#include "launcher/MurUpdateAgent.h"
#include "launcher/PlatformSetting.h"
#include "launcher/UpdateSetting.h"
#include "platform/engine/Debug.h"
#include "platform/tween/Tween.h"
#include "services/SDKExtend.h"
#include "services/ShareUtil.h"
#include "services/YVCloudVoiceAgent.h"
#include "services/YVoiceExtend.h"
#include "world/AudioMgr.h"
#include "world/InputMgr.h"
#include "world/ScreenConfig.h"
#include "world/TraceFrame.h"

namespace {

// Runs one release at once and keeps any exception inside. The name only labels the log line: a
// failure in the pool step reads "quit: PoolMgr: " followed by the exception's text.
template <class F>
void Step(const char* name, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    // Written through the engine's log and not LogUtils, since LogUtils is itself released by one
    // of these steps.
    engine::Debug::LogError(std::string("quit: ") + name + ": " + e.what());
  } catch (...) {
    // Covers thrown values that do not derive from std::exception, which would otherwise leave the
    // function and skip the remaining releases.
    engine::Debug::LogError(std::string("quit: ") + name + ": unknown error");
  }
}

}  // namespace

void ReleaseFramework(FrameworkRelease mode) {
  // Has to precede the first step, so that a release which asks for another manager does not bring
  // it back to life.
  AppLifecycle::BeginQuit();
  Step("OnApplicationQuit", [] { LuaMgr::CallQuit(); });
  Step("tweens", [] {
    tween::Tweens::KillAll(false);
    tween::Tweens::Clear();
  });
  Step("KivLuaCallMgr", [] { KivLuaCallMgr::Release(); });
  Step("LuaCallMgr", [] { LuaCallMgr::Release(); });
  Step("AppSetting", [] { AppSetting::Release(); });
  Step("ConfMgr", [] { KivUtils::ConfMgr::Release(); });
  Step("AppClock", [] { AppClock::Release(); });
  Step("AppModulus", [] { AppModulus::Release(); });
  // After the players above have given their clips back.
  Step("AudioMgr", [] {
    AudioMgr::Release();
    AudioMgr::Reset();
  });
  Step("PoolMgr", [] { KivBundle::PoolMgr::Release(); });
  Step("LoadingAgent", [] { LoadingAgent::Release(); });
  Step("SDKExtend", [] { SDKExtend::Release(); });
  Step("YVoiceExtend", [] { YVoiceExtend::Release(); });
  Step("TimerMgr", [] { KivTimer::TimerMgr::Release(); });
  Step("KivEventTrigger", [] { KivEvent::KivEventTrigger::Release(); });
  Step("InputMgr", [] { InputMgr::Release(); });
  Step("AppEventDispatcher", [] { AppEventDispatcher::Release(); });
  // Comes after the pools and the audio manager because callbacks given to them by the script
  // bindings hold script functions, which belong to this host.
  Step("LuaMgr", [] { LuaMgr::Release(); });
  Step("FileProxy", [] { KivFile::FileProxy::Release(); });
  Step("LogUtils", [] { KivUtils::LogUtils::Release(); });
  if (mode == FrameworkRelease::Quit) return;

  // All of these calls share one guard: if one throws, those after it in the block are passed
  // over, but EndQuit below still runs. A call that must not depend on the others needs a step of
  // its own.
  Step("reset", [] {
    KivUtils::LogUtils::Register(nullptr);
    KivUtils::MurLog::Reset();
    KivBundle::MAssetBundleManifest::Dispose();
    KivBundle::LoaderMgr::Dispose();
    KivBundle::AssetCache::Dispose();
    KivBundle::AssetThread::Release();
    KivNet::HttpLoader::Dispose();
    UIExtend::Reset();
    KivLauncher::KivLoadingAgent::Reset();
    InitGameLoadingHandler::LoadingListener::Reset();
    SDKExtend::Reset();
    ShareUtil::Reset();
    YVCloudVoiceAgent::Reset();
    ChessMgr::Release();
    ScreenConfig::Reset();
    TraceFrame::Clear();
    AppConfig::Release();
    PlatformSetting::Release();
    AppPath::Clear();
    AppMain::ResetStatics();
    // The launcher's side: its settings, screen, check agent, downloader and queue.
    KivLauncher::Loading::LoadingAgent::Release();
    KivLauncher::Version::MurUpdateAgent::ResetForTests();
    KivCommon::HTTP::HttpLoader::Dispose();
    KivLauncher::Version::MurLoom::ResetForTests();
    KivLauncher::Setting::UpdateSetting::Release();
    KivLauncher::Setting::PlatformSetting::Release();
    KivLauncher::Setting::LaunchSetting::Release();
  });
  // Only the Reset path gets here. Clearing the flag last keeps managers from being created again
  // while the block above is still working.
  AppLifecycle::EndQuit();
}
