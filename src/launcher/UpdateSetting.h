#pragma once
// The launcher's update settings: the app configuration in two copies, the built-in one packed
// with the app and the user copy in the user configuration folder (seeded from the built-in one
// when missing). The versions that patching reaches are saved into the user copy, which the
// game reads at its start.
#include <optional>
#include <string>

#include "core/AppConfig.h"

namespace KivLauncher::Setting {

// The same record, keys and defaults as the game's app configuration: both sides read one file.
using AppConfig = ::AppConfig;

class UpdateSetting {
 public:
  // Creates the settings once and reads both copies; a second call does nothing.
  static void Initilize();
  // The settings, created on first use.
  static UpdateSetting* Instance();
  // Reads both copies again, seeding a missing user copy again.
  static void Reload();
  void reloadSetting();
  // Forgets the settings (tests and tools).
  static void Release();

  // Sets the client and resource versions of the user copy and saves it.
  static bool ChangeUpdateSetting(const std::string& clientVer, const std::string& resVer);
  // Writes the whole user copy (every key, non-ASCII characters as they are) over the user file.
  // The file is replaced through a temporary file, so a failed write keeps the earlier one.
  // False (logged) when it cannot be written.
  bool SaveUpdateSetting();

  // The user copy.
  static bool Isdevelop();
  static bool NeedUpdate();
  static std::optional<std::string> CurUpdateUrl();
  static std::optional<std::string> CurClientVer();
  static std::optional<std::string> CurResVer();
  static int32_t LogType();
  static std::string ClientLogUrl();
  static std::string UpLogUrl();
  // "<client version>.<resource version>", a missing version as "".
  static std::string Version();
  // The built-in copy.
  static std::optional<std::string> InsideUpdateUrl();
  static std::optional<std::string> InsideClientVer();
  static std::optional<std::string> InsideResVer();

  // The name of the built-in app configuration: the plain name on Android and iOS, the name
  // followed by "_debug" on every other platform.
  static std::string getInsideConf();
  // The user copy's full path; "" when the launch settings name no app configuration.
  static std::string UserFile();

  const AppConfig& curConfig() const { return _CurConfig; }
  const AppConfig& insideConfig() const { return _InsideConfig; }
  // False when no user copy could be read (the defaults stand in for it).
  bool hasCurConfig() const { return hasCur_; }

 private:
  UpdateSetting() = default;
  void initInsideSetting();
  void initCurSetting();

  AppConfig _CurConfig;
  AppConfig _InsideConfig;
  bool hasCur_ = false;
};

}  // namespace KivLauncher::Setting
