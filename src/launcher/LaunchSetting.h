#pragma once
// The launcher's launch settings: the core configuration read from the built-in resource
// "Cfg/CoreCfg" (the same record and file the game's AppSetting reads), the launcher's working
// folders resolved from it and created when missing, and the names of the built-in app,
// platform and server-list configurations.
#include <string>

#include "core/SettingFiles.h"

namespace KivLauncher::Setting {

// The launcher reads the same core configuration record as the game; it uses the folder and
// file-name fields and leaves the others to the game.
using LaunchCfg = ::CoreCfg;

class LaunchSetting {
 public:
  // Creates the settings once (keeps the screen awake, reads the core configuration, resolves
  // and creates the folders); a second call does nothing.
  static void Initilize();
  // The settings, created on first use.
  static LaunchSetting* Instance();
  // Forgets the settings (tests and tools; the launcher keeps them for the whole run).
  static void Release();

  // Deletes the script, resource and module folders with their contents and the user copies of
  // the app and platform configurations, then creates the five folders again. Any error stops
  // the sequence and is logged; false then.
  static bool ClearCacheData();

  // Values of the settings; "" when the core configuration could not be read.
  static std::string RootPath();
  static std::string ScriptPath();
  static std::string ResPath();
  static std::string DllPath();
  static std::string UserCfgPath();
  static std::string ClientTrace();
  static std::string InstallFlagFile();
  static std::string InternalAppCfg();
  static std::string InternalPlatformCfg();  // without the app tag
  static std::string InternalServerLstCfg();
  static std::string AppTag();
  static std::string SdkTag();
  static std::string AppCfg();        // entryCfg
  static std::string PlatformCfg();   // platformCfg
  static std::string ServerLstCfg();  // absServerLstPath
  static std::string AbsCfgPath();

  const LaunchCfg& baseCfg() const { return _mBaseCfg; }
  // False when "Cfg/CoreCfg" could not be read: nothing was resolved and no folder was made.
  bool loaded() const { return loaded_; }

  LaunchSetting(const LaunchSetting&) = delete;
  LaunchSetting& operator=(const LaunchSetting&) = delete;

 private:
  LaunchSetting() = default;
  void init();
  void initCfg();
  void initPath();
  void createFolder();

  LaunchCfg _mBaseCfg;
  bool loaded_ = false;
  std::string _mRootPath, _mScriptPath, _mResPath, _mDllPath, _mUserCfgPath;
  std::string _internalAppCfg, _internalPlatformCfg, _internalServerLstCfg;
  std::string _mClientTrace, _installFlag;
};

}  // namespace KivLauncher::Setting
