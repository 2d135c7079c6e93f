/*
 * Keeps one process-wide settings object and fills it from the user's copy of the platform
 * configuration. Creating and reloading both run initCfg, which asks LaunchSetting for the folder
 * and file names, so those must be set up before. The static getters read the same object and fall
 * back to the built-in defaults while there is none.
 */
#include "launcher/PlatformSetting.h"

#include <memory>

#include "core/SettingFiles.h"
#include "launcher/LaunchSetting.h"

namespace KivLauncher::Setting {

namespace {
std::unique_ptr<PlatformSetting> g_platform;
}  // namespace

void PlatformSetting::initilize() {
  if (g_platform) return;
  g_platform.reset(new PlatformSetting());
  g_platform->initCfg();
}

PlatformSetting* PlatformSetting::Instance() { return g_platform.get(); }

void PlatformSetting::Reload() {
  if (g_platform)
    g_platform->reloadSetting();
  else
    initilize();
}

void PlatformSetting::reloadSetting() { initCfg(); }

void PlatformSetting::Release() { g_platform.reset(); }

void PlatformSetting::initCfg() {
  using SettingFiles::JoinPath;
  // A reload that finds nothing to read leaves the defaults, not the record read before.
  _mBaseCfg = PlatformCfg();
  loaded_ = false;
  const std::string userCfg = LaunchSetting::UserCfgPath();
  const std::string platformCfg = LaunchSetting::PlatformCfg();
  // Without a user folder or a configuration name there is no path to read, so the defaults stand
  // and loaded_ stays false.
  if (!userCfg.empty() && !platformCfg.empty()) {
    const std::string builtin = LaunchSetting::InternalPlatformCfg() + "_" + LaunchSetting::AppTag();
    if (auto record = SettingFiles::LoadUserRecord<PlatformCfg>(JoinPath(userCfg, platformCfg), builtin)) {
      _mBaseCfg = std::move(*record);
      loaded_ = true;
    }
  }
  // The server list is seeded even when the platform record could not be read.
  const std::string serverLst = LaunchSetting::ServerLstCfg();
  if (!userCfg.empty() && !serverLst.empty())
    SettingFiles::SeedUserCopy(JoinPath(userCfg, serverLst), LaunchSetting::InternalServerLstCfg());
}

std::string PlatformSetting::Channel() { return g_platform ? g_platform->_mBaseCfg.channel : Default_Channel; }
std::string PlatformSetting::DeviceId() { return g_platform ? g_platform->_mBaseCfg.deviceId : Default_DeviceID; }
std::string PlatformSetting::AppTag() { return g_platform ? g_platform->_mBaseCfg.appTag : Default_AppTag; }
std::string PlatformSetting::SDKTag() { return g_platform ? g_platform->_mBaseCfg.sdkTag : Default_SdkTag; }

}  // namespace KivLauncher::Setting
