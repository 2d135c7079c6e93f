/*
 * Keeps one process-wide object with two app configuration records, the built-in one and the
 * user's. The static getters go through Instance(), so the first of them to run creates the object
 * and reads both records. Version changes go into the user record in memory first and are then
 * written out as a whole record. Nothing here takes a lock, so a Reload or Release must not
 * overlap with other calls.
 */
#include "launcher/UpdateSetting.h"

#include <exception>
#include <memory>

#include "core/SettingFiles.h"
#include "foundation/FileUtils.h"
#include "foundation/KivCommonJson.h"
#include "launcher/LaunchSetting.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Resources.h"

namespace KivLauncher::Setting {

namespace {
// Null until first use and again after Release, which leaves pointers from Instance() dangling.
std::unique_ptr<UpdateSetting> g_update;
}  // namespace

void UpdateSetting::Initilize() {
  if (g_update) return;
  g_update.reset(new UpdateSetting());
  g_update->reloadSetting();
}

UpdateSetting* UpdateSetting::Instance() {
  if (!g_update) Initilize();
  return g_update.get();
}

// Refills the existing object instead of replacing it, so pointers from Instance() stay valid
// across a reload.
void UpdateSetting::Reload() {
  if (g_update)
    g_update->reloadSetting();
  else
    Initilize();
}

// The two steps do not depend on each other: initCurSetting passes on the name of the built-in
// copy, not the record read here.
void UpdateSetting::reloadSetting() {
  initInsideSetting();
  initCurSetting();
}

void UpdateSetting::Release() { g_update.reset(); }

std::string UpdateSetting::getInsideConf() {
  const std::string name = LaunchSetting::InternalAppCfg();
  return engine::Application::isMobilePlatform() ? name : name + "_debug";
}

// The empty result is what initCurSetting and SaveUpdateSetting test for before they touch a file.
std::string UpdateSetting::UserFile() {
  const std::string entry = LaunchSetting::AppCfg();
  if (entry.empty()) return {};
  return SettingFiles::JoinPath(LaunchSetting::UserCfgPath(), entry);
}

void UpdateSetting::initInsideSetting() {
  const std::string name = getInsideConf();
  std::optional<std::string> text = engine::Resources::LoadText(name);
  std::string error;
  // A resource that does not load is mapped as an empty JSON object, so the error branch is for
  // text that is present but damaged.
  std::optional<AppConfig> record = SettingFiles::MapRecord<AppConfig>(text ? *text : std::string("{}"), &error);
  if (!record) {
    // A damaged built-in copy counts as a missing one: all defaults.
    engine::Debug::LogError("built-in app configuration " + name + " does not read (" + error + ")");
    record = AppConfig();
  }
  _InsideConfig = std::move(*record);
}

void UpdateSetting::initCurSetting() {
  const std::string file = UserFile();
  std::optional<AppConfig> record;
  if (!file.empty()) record = SettingFiles::LoadUserRecord<AppConfig>(file, getInsideConf());
  // Must be taken before the defaults fill the record below; after that it has a value in either
  // case.
  hasCur_ = record.has_value();
  if (!record) {
    engine::Debug::LogError("no user copy of the app configuration" + (file.empty() ? std::string() : " at " + file));
    record = AppConfig();
  }
  _CurConfig = std::move(*record);
}

// The new versions stay in memory even when the save fails: the getters then report them while the
// file still holds the earlier ones.
bool UpdateSetting::ChangeUpdateSetting(const std::string& clientVer, const std::string& resVer) {
  UpdateSetting* s = Instance();
  s->_CurConfig.clientVersion = clientVer;
  s->_CurConfig.resVersion = resVer;
  return s->SaveUpdateSetting();
}

// Every key is written; a member without a value (an unset language, no update address) is
// written as null, which the settings reader takes as no value.
bool UpdateSetting::SaveUpdateSetting() {
  const std::string file = UserFile();
  if (file.empty()) {
    engine::Debug::LogError("the app configuration cannot be saved: the launch settings name no file");
    return false;
  }
  try {
    KivCommon::Utils::FileUtils::SaveFile(file, KivCommon::Json::Json::Serialize(_CurConfig, false));
  } catch (const std::exception& e) {
    engine::Debug::LogError("cannot write " + file + ": " + e.what());
    return false;
  }
  // A successful save creates the user copy if there was none, so the flag turns true even after a
  // load that fell back to defaults.
  hasCur_ = true;
  return true;
}

bool UpdateSetting::Isdevelop() { return Instance()->_CurConfig.isdevelop; }
bool UpdateSetting::NeedUpdate() { return Instance()->_CurConfig.needUpdate; }
std::optional<std::string> UpdateSetting::CurUpdateUrl() { return Instance()->_CurConfig.update_url; }
std::optional<std::string> UpdateSetting::CurClientVer() { return Instance()->_CurConfig.clientVersion; }
std::optional<std::string> UpdateSetting::CurResVer() { return Instance()->_CurConfig.resVersion; }
int32_t UpdateSetting::LogType() { return Instance()->_CurConfig.log; }
std::string UpdateSetting::ClientLogUrl() { return Instance()->_CurConfig.clientlog_url; }
std::string UpdateSetting::UpLogUrl() { return Instance()->_CurConfig.uplog_url; }
std::string UpdateSetting::Version() {
  const AppConfig& c = Instance()->_CurConfig;
  return c.clientVersion.value_or("") + "." + c.resVersion.value_or("");
}
// These values change only on a reload, since ChangeUpdateSetting writes to the user record alone.
std::optional<std::string> UpdateSetting::InsideUpdateUrl() { return Instance()->_InsideConfig.update_url; }
std::optional<std::string> UpdateSetting::InsideClientVer() { return Instance()->_InsideConfig.clientVersion; }
std::optional<std::string> UpdateSetting::InsideResVer() { return Instance()->_InsideConfig.resVersion; }

}  // namespace KivLauncher::Setting
