#pragma once
// The launcher's small bridge to the app's Android application class: installing a
// downloaded client package and reading the CPU description. It runs before the game's SDK
// layer exists. Java failures (among them the missing class off Android) are logged and
// swallowed.
#include <optional>
#include <string>

namespace KivLauncher::SDK {

class SDKTools {
 public:
  static constexpr const char* InstallMethod = "installApk";
  static constexpr const char* GetCpuInfo = "getCpuInfo";

  virtual ~SDKTools() = default;

  // The application class's name on Android (looked up once and kept); nothing elsewhere.
  static std::optional<std::string> VromApplication();

  virtual std::string getDeviceID() { return {}; }
  virtual std::string getSubChannelId() { return {}; }
  virtual void installApk(const std::string& path) { installApkInAndroid(path); }
  virtual int getCurBatteryPercent() { return 0; }
  virtual std::string getCpuInfo() { return getCpuInfoInAndroid(); }
  // Forgets the cached class: the next call looks it up again.
  virtual void release();
  virtual void installApkInAndroid(const std::string& path);
  virtual std::string getCpuInfoInAndroid();

 private:
  static inline std::optional<std::string> _vromApplication;
};

}  // namespace KivLauncher::SDK
