#pragma once
// The game's settings: the core configuration from the built-in resource "Cfg/CoreCfg", the
// working folders it resolves into AppPath (created when missing), and the names of the
// built-in app, platform and SDK configurations. Created first of all at start-up; released at
// quit.
#include <cstdint>
#include <memory>
#include <string>

#include "core/SettingFiles.h"

class AppSetting {
 public:
  using CoreCfg = ::CoreCfg;

  // The reference aspect ratio 16:9 and the camera field of view.
  static constexpr float SCREEN_RATIO = 1.7777778f;
  static constexpr int32_t CAM_FOV = 60;

  // Creates the settings once; a second call does nothing.
  static void initilize();
  // Drops the settings; AppPath keeps its values.
  static void Release();
  // The settings, or null before initilize.
  static AppSetting* Instance();

  static void SetFrameRate(int32_t fps);
  // Writes the install marker (the file `installCfg` in the user configuration folder).
  static void InstallApp(const std::string& text);

  // Values of the settings; "" before initilize.
  static std::string InternalAppCfg();
  static std::string InternalPlatformCfg();  // without the app tag
  static std::string InternalSDKCfg();       // with the app tag
  static std::string InternalServerLst();
  static std::string AppCfg();
  static std::string PlatformCfg();
  static std::string ServerLstCfg();
  static std::string AppServerLst();
  static std::string InstallFile();
  static std::string AbsCfgPath();
  static std::string AbsUserPath();
  static std::string AbsConfigPath();
  static std::string AbsLogPath();  // absRootPath and absLogPath run together, no separator
  static std::string EntryFile();
  static std::string AltasConfFile();
  static std::string BuildFrom();
  static std::string PkgFile();
  static std::string InternalRes();
  static std::string ResMainfest();
  static std::string AppTag();
  static std::string SdkTag();

  const CoreCfg& coreCfg() const { return cfg_; }
  // False when "Cfg/CoreCfg" could not be read: nothing was resolved.
  bool loaded() const { return loaded_; }
  const std::string& rootPath() const { return folders_.root; }
  const std::string& scriptPath() const { return folders_.script; }
  const std::string& logPath() const { return folders_.log; }
  const std::string& resPath() const { return folders_.res; }
  const std::string& userCfgPath() const { return folders_.userCfg; }
  const std::string& clientTrace() const { return folders_.clientTrace; }

  AppSetting(const AppSetting&) = delete;
  AppSetting& operator=(const AppSetting&) = delete;

 private:
  AppSetting();

  CoreCfg cfg_;
  bool loaded_ = false;
  SettingFiles::Folders folders_;
  std::string internalAppCfg_, internalPlatformCfg_, internalSdkCfg_, internalServerLst_;
};
