/*
 * Builds one settings object whose constructor does all the loading: it reads the core
 * configuration, resolves the folders, copies them to AppPath, derives the names of the built-in
 * copies and then checks five of the folders. The static string getters go through Read, which
 * takes one value from that object. initilize must therefore run before code that needs a path or
 * a name, AppConfig included. A failed load still leaves an object behind, with loaded() false and
 * the getters giving what a default-built CoreCfg holds.
 */
#include "core/AppSetting.h"

#include <exception>
#include <filesystem>

#include "core/AppPath.h"
#include "foundation/FileUtils.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Screen.h"

namespace {
std::unique_ptr<AppSetting> g_setting;

// Runs f on the live settings and returns its string by value, so the result stays valid after
// Release. The null test sits here, which is why the getters have none.
template <class F>
std::string Read(F f) {
  return g_setting ? f(*g_setting) : std::string();
}
}  // namespace

void AppSetting::initilize() {
  // std::make_unique cannot reach the private constructor, hence the plain new. The pointer is set
  // only after the constructor returns, so the static getters still give "" while it runs.
  if (!g_setting) g_setting.reset(new AppSetting());
}

void AppSetting::Release() { g_setting.reset(); }

AppSetting* AppSetting::Instance() { return g_setting.get(); }

AppSetting::AppSetting() {
  // Comes before the load, so it takes effect even when the core configuration cannot be read.
  engine::Screen::sleepTimeout(engine::SleepTimeout::NeverSleep);
  std::optional<CoreCfg> cfg = SettingFiles::LoadCoreCfg();
  if (!cfg) return;  // nothing can be resolved without it
  cfg_ = std::move(*cfg);
  loaded_ = true;

  folders_ = SettingFiles::ResolveFolders(cfg_);
  AppPath::RootPath = folders_.root;
  AppPath::ScriptPath = folders_.script;
  AppPath::LogPath = folders_.log;
  AppPath::UserCfgPath = folders_.userCfg;
  AppPath::ClientTrace = folders_.clientTrace;
  AppPath::ResPath = folders_.res;
  AppPath::ConfigPath = folders_.config;
  AppPath::MapNavConfigPath = folders_.mapNav;
  AppPath::MapAreaConfigPath = folders_.mapArea;

  internalAppCfg_ = SettingFiles::BuiltinName(cfg_.absCfgPath, cfg_.entryCfg);
  internalPlatformCfg_ = SettingFiles::BuiltinName(cfg_.absCfgPath, cfg_.platformCfg);
  // If BuiltinName gives "Cfg/sdk" and appTag is "a1", the name is "Cfg/sdk_a1"; an empty tag
  // still leaves the underscore at the end.
  internalSdkCfg_ = SettingFiles::BuiltinName(cfg_.absCfgPath, cfg_.sdkCfg) + "_" + cfg_.appTag;
  internalServerLst_ = SettingFiles::BuiltinName(cfg_.absCfgPath, cfg_.absServerLstPath);

  // The first folder that throws ends the loop, so those after it are not checked. The error is
  // logged and loaded_ stays true.
  try {
    for (const std::string* folder :
         {&folders_.root, &folders_.script, &folders_.log, &folders_.res, &folders_.userCfg})
      KivUtils::FileUtils::CheckDirection(*folder);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("初始化失败 ") + e.what());
  }
}

void AppSetting::SetFrameRate(int32_t fps) { engine::Application::SetTargetFrameRate(fps); }

void AppSetting::InstallApp(const std::string& text) {
  // Before a successful load there is no resolved user folder to write to, so the call is dropped
  // silently.
  if (!g_setting || !g_setting->loaded_) return;
  const std::string path = SettingFiles::JoinPath(g_setting->folders_.userCfg, g_setting->cfg_.installCfg);
  try {
    KivUtils::FileUtils::SaveFile(path, text);
  } catch (const std::exception& e) {
    engine::Debug::LogError("cannot write " + path + ": " + e.what());
  }
}

std::string AppSetting::InternalAppCfg() {
  return Read([](const AppSetting& s) { return s.internalAppCfg_; });
}
std::string AppSetting::InternalPlatformCfg() {
  return Read([](const AppSetting& s) { return s.internalPlatformCfg_; });
}
std::string AppSetting::InternalSDKCfg() {
  return Read([](const AppSetting& s) { return s.internalSdkCfg_; });
}
std::string AppSetting::InternalServerLst() {
  return Read([](const AppSetting& s) { return s.internalServerLst_; });
}
std::string AppSetting::AppCfg() {
  return Read([](const AppSetting& s) { return s.cfg_.entryCfg; });
}
std::string AppSetting::PlatformCfg() {
  return Read([](const AppSetting& s) { return s.cfg_.platformCfg; });
}
std::string AppSetting::ServerLstCfg() {
  return Read([](const AppSetting& s) { return s.cfg_.absServerLstPath; });
}
std::string AppSetting::AppServerLst() { return ServerLstCfg(); }
std::string AppSetting::InstallFile() {
  return Read([](const AppSetting& s) { return s.cfg_.installCfg; });
}
std::string AppSetting::AbsCfgPath() {
  return Read([](const AppSetting& s) { return s.cfg_.absCfgPath; });
}
std::string AppSetting::AbsUserPath() { return AbsCfgPath(); }
std::string AppSetting::AbsConfigPath() {
  return Read([](const AppSetting& s) { return s.cfg_.absConfigPath; });
}
std::string AppSetting::AbsLogPath() {
  return Read([](const AppSetting& s) { return s.cfg_.absRootPath + s.cfg_.absLogPath; });
}
std::string AppSetting::EntryFile() {
  return Read([](const AppSetting& s) { return s.cfg_.entryFile; });
}
std::string AppSetting::AltasConfFile() {
  return Read([](const AppSetting& s) { return s.cfg_.altasConfFile; });
}
std::string AppSetting::BuildFrom() {
  return Read([](const AppSetting& s) { return s.cfg_.buildFrom; });
}
std::string AppSetting::PkgFile() {
  return Read([](const AppSetting& s) { return s.cfg_.pkgFile; });
}
std::string AppSetting::InternalRes() {
  return Read([](const AppSetting& s) { return s.cfg_.zipFile; });
}
std::string AppSetting::ResMainfest() {
  return Read([](const AppSetting& s) { return s.cfg_.mainfest; });
}
std::string AppSetting::AppTag() {
  return Read([](const AppSetting& s) { return s.cfg_.appTag; });
}
std::string AppSetting::SdkTag() {
  return Read([](const AppSetting& s) { return s.cfg_.sdkTag; });
}
