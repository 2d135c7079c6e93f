/*
 * Reads the core configuration once, derives the launcher's folders and built-in configuration
 * names from it, and hands them out as copies. The single settings object is made by the first
 * call that needs it, so a getter may be what triggers the file read and the folder creation.
 * Initilize runs init, which goes on from initCfg to initPath only when the configuration was
 * read. ClearCacheData works on the same resolved paths and rebuilds the folders through
 * createFolder.
 */
#include "launcher/LaunchSetting.h"

#include <exception>
#include <memory>

#include "foundation/FileUtils.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Screen.h"

namespace KivLauncher::Setting {

namespace {

std::unique_ptr<LaunchSetting> g_launch;

using Files = KivCommon::Utils::FileUtils;

// Runs a getter on the settings, creating them if needed. The return type is std::string by value,
// so a caller's text stays valid after Release.
template <class F>
std::string Read(F f) {
  const LaunchSetting* s = LaunchSetting::Instance();
  return f(*s);
}

}  // namespace

void LaunchSetting::Initilize() {
  if (g_launch) return;
  // The object is stored before init runs, so a call to Instance during init gets this object,
  // still being filled, and does not start a second set-up.
  g_launch.reset(new LaunchSetting());
  g_launch->init();
}

LaunchSetting* LaunchSetting::Instance() {
  if (!g_launch) Initilize();
  return g_launch.get();
}

void LaunchSetting::Release() { g_launch.reset(); }

void LaunchSetting::init() {
  // Set ahead of the configuration read, so the screen stays awake even when that read fails.
  engine::Screen::sleepTimeout(engine::SleepTimeout::NeverSleep);
  initCfg();
  if (loaded_) initPath();
}

void LaunchSetting::initCfg() {
  std::optional<LaunchCfg> cfg = SettingFiles::LoadCoreCfg();  // logs "CoreCfg is not find"
  // On failure loaded_ stays false and the path members stay empty, which is why the getters then
  // return "".
  if (!cfg) return;
  _mBaseCfg = std::move(*cfg);
  loaded_ = true;
}

void LaunchSetting::initPath() {
  using SettingFiles::JoinPath;
  const LaunchCfg& c = _mBaseCfg;
  // The root must come first: the script, resource, module, user configuration and trace paths are
  // joined onto it, and the install flag in turn onto the user configuration folder.
  _mRootPath = JoinPath(SettingFiles::BaseFolder(), c.absRootPath);
  _mScriptPath = JoinPath(_mRootPath, c.absScriptPath);
  _mResPath = JoinPath(_mRootPath, c.absResourcePath);
  _mDllPath = JoinPath(_mRootPath, c.absDllPath);
  _mUserCfgPath = JoinPath(_mRootPath, c.absCfgPath);
  _mClientTrace = JoinPath(_mRootPath, c.absClientTrace);
  // Built-in names start from the configured folder name and not from the root path, so they do
  // not depend on where the writable folders lie.
  _internalAppCfg = SettingFiles::BuiltinName(c.absCfgPath, c.entryCfg);
  _internalPlatformCfg = SettingFiles::BuiltinName(c.absCfgPath, c.platformCfg);
  _internalServerLstCfg = SettingFiles::BuiltinName(c.absCfgPath, c.absServerLstPath);
  _installFlag = JoinPath(_mUserCfgPath, c.installCfg);
  try {
    // A folder that cannot be made is logged and start-up goes on. The paths above are already
    // set, so the getters still return them and loaded() stays true.
    createFolder();
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("初始化失败 ") + e.what());
  }
}

void LaunchSetting::createFolder() {
  // The root goes first because the others are resolved beneath it. The client trace path is
  // resolved but gets no folder here.
  for (const std::string* folder : {&_mRootPath, &_mScriptPath, &_mResPath, &_mDllPath, &_mUserCfgPath})
    Files::CheckDirection(*folder);
}

bool LaunchSetting::ClearCacheData() {
  LaunchSetting* s = Instance();
  // Without a configuration the paths are empty strings, so nothing may be deleted through them.
  if (!s->loaded_) return false;
  try {
    // A throw in any of these steps jumps to the handler: what was deleted by then stays deleted,
    // and the folders are not created again in this call.
    Files::DeleteFiles(s->_mScriptPath);
    Files::DeleteFiles(s->_mResPath);
    Files::DeleteFiles(s->_mDllPath);
    // Without a file name the join is the folder itself, which is no user copy.
    if (!s->_mBaseCfg.entryCfg.empty()) Files::DelFile(SettingFiles::JoinPath(s->_mUserCfgPath, s->_mBaseCfg.entryCfg));
    if (!s->_mBaseCfg.platformCfg.empty())
      Files::DelFile(SettingFiles::JoinPath(s->_mUserCfgPath, s->_mBaseCfg.platformCfg));
    s->createFolder();
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("初始化失败 ") + e.what());
    return false;
  }
  return true;
}

std::string LaunchSetting::RootPath() {
  return Read([](const LaunchSetting& s) { return s._mRootPath; });
}
std::string LaunchSetting::ScriptPath() {
  return Read([](const LaunchSetting& s) { return s._mScriptPath; });
}
std::string LaunchSetting::ResPath() {
  return Read([](const LaunchSetting& s) { return s._mResPath; });
}
std::string LaunchSetting::DllPath() {
  return Read([](const LaunchSetting& s) { return s._mDllPath; });
}
std::string LaunchSetting::UserCfgPath() {
  return Read([](const LaunchSetting& s) { return s._mUserCfgPath; });
}
std::string LaunchSetting::ClientTrace() {
  return Read([](const LaunchSetting& s) { return s._mClientTrace; });
}
std::string LaunchSetting::InstallFlagFile() {
  return Read([](const LaunchSetting& s) { return s._installFlag; });
}
std::string LaunchSetting::InternalAppCfg() {
  return Read([](const LaunchSetting& s) { return s._internalAppCfg; });
}
std::string LaunchSetting::InternalPlatformCfg() {
  return Read([](const LaunchSetting& s) { return s._internalPlatformCfg; });
}
std::string LaunchSetting::InternalServerLstCfg() {
  return Read([](const LaunchSetting& s) { return s._internalServerLstCfg; });
}
std::string LaunchSetting::AppTag() {
  return Read([](const LaunchSetting& s) { return s._mBaseCfg.appTag; });
}
std::string LaunchSetting::SdkTag() {
  return Read([](const LaunchSetting& s) { return s._mBaseCfg.sdkTag; });
}
std::string LaunchSetting::AppCfg() {
  return Read([](const LaunchSetting& s) { return s._mBaseCfg.entryCfg; });
}
std::string LaunchSetting::PlatformCfg() {
  return Read([](const LaunchSetting& s) { return s._mBaseCfg.platformCfg; });
}
std::string LaunchSetting::ServerLstCfg() {
  return Read([](const LaunchSetting& s) { return s._mBaseCfg.absServerLstPath; });
}
std::string LaunchSetting::AbsCfgPath() {
  return Read([](const LaunchSetting& s) { return s._mBaseCfg.absCfgPath; });
}

}  // namespace KivLauncher::Setting
