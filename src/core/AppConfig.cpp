/*
 * Turns the entryCfg name of the core configuration into a user file path, loads the record
 * through SettingFiles and keeps it in one process-wide pointer, so AppSetting must be created and
 * loaded first.
 */
#include "core/AppConfig.h"

#include "core/AppPath.h"
#include "core/AppSetting.h"
#include "core/SettingFiles.h"
#include "platform/engine/Application.h"

namespace {
std::unique_ptr<AppConfig> g_config;
}  // namespace

AppConfig* AppConfig::Instance() {
  if (!g_config) initilize();
  return g_config.get();
}

void AppConfig::initilize() {
  if (g_config) return;
  const std::string file = UserFile();
  if (file.empty()) return;
  if (auto record = SettingFiles::LoadUserRecord<AppConfig>(file, BuiltinName()))
    g_config = std::make_unique<AppConfig>(std::move(*record));
}

void AppConfig::Release() { g_config.reset(); }

std::string AppConfig::BuiltinName() {
  std::string name = AppSetting::InternalAppCfg();
  return engine::Application::isMobilePlatform() ? name : name + "_debug";
}

std::string AppConfig::UserFile() {
  const AppSetting* s = AppSetting::Instance();
  // An empty result makes initilize return without a record, so Instance gives null and tries
  // again on its next call.
  if (s == nullptr || !s->loaded() || s->coreCfg().entryCfg.empty()) return {};
  return SettingFiles::JoinPath(AppPath::UserCfgPath, s->coreCfg().entryCfg);
}
