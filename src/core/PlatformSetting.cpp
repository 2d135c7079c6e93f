/*
 * Keeps one platform record for the process, filled from the user copy when the singleton is
 * created. AppSetting must be loaded before initilize runs, because the file names come from its
 * core configuration. The static getters work at any time and fall back to the defaults.
 */
#include "core/PlatformSetting.h"

#include "core/AppPath.h"
#include "core/AppSetting.h"
#include "core/SettingFiles.h"

namespace {
std::unique_ptr<PlatformSetting> g_platform;
}  // namespace

void PlatformSetting::initilize() {
  if (g_platform) return;
  g_platform.reset(new PlatformSetting());
  g_platform->Load();
}

PlatformSetting* PlatformSetting::Instance() { return g_platform.get(); }

void PlatformSetting::Release() { g_platform.reset(); }

void PlatformSetting::Load() {
  const AppSetting* s = AppSetting::Instance();
  // Without loaded settings the singleton still exists with its default record, and later
  // initilize calls return early instead of loading again.
  if (s == nullptr || !s->loaded()) return;
  const CoreCfg& core = s->coreCfg();
  if (!core.platformCfg.empty()) {
    const std::string file = SettingFiles::JoinPath(AppPath::UserCfgPath, core.platformCfg);
    // The tag comes from the core configuration, since the platform record with its own appTag is
    // not read yet.
    const std::string builtin = AppSetting::InternalPlatformCfg() + "_" + core.appTag;
    if (auto record = SettingFiles::LoadUserRecord<PlatformCfg>(file, builtin)) {
      cfg_ = std::move(*record);
      loaded_ = true;
    }
  }
  // Runs whether or not the platform record loaded, as the two files do not depend on each other.
  if (!core.absServerLstPath.empty()) {
    SettingFiles::SeedUserCopy(SettingFiles::JoinPath(AppPath::UserCfgPath, core.absServerLstPath),
                               AppSetting::InternalServerLst());
  }
}

std::string PlatformSetting::AppTag() { return g_platform ? g_platform->cfg_.appTag : Default_AppTag; }
std::string PlatformSetting::SDKTag() { return g_platform ? g_platform->cfg_.sdkTag : Default_SdkTag; }
std::string PlatformSetting::Channel() { return g_platform ? g_platform->cfg_.channel : Default_Channel; }
std::string PlatformSetting::DeviceId() { return g_platform ? g_platform->cfg_.deviceId : Default_DeviceID; }
