#pragma once
// The launcher's platform settings: the platform configuration (channel, device id, SDK and app
// tags) read from its user copy, which is seeded from the built-in resource named by the
// platform configuration name, "_" and the launch settings' app tag; and the first copy of the
// server list into the user folder (the launcher itself does not read the list).
#include <string>

#include "core/PlatformSetting.h"

namespace KivLauncher::Setting {

class PlatformSetting {
 public:
  // The same record, keys and defaults as the game's platform configuration.
  using PlatformCfg = ::PlatformSetting::PlatformCfg;

  static constexpr const char* Default_Channel = ::PlatformSetting::Default_Channel;
  static constexpr const char* Default_DeviceID = ::PlatformSetting::Default_DeviceID;
  static constexpr const char* Default_SdkTag = ::PlatformSetting::Default_SdkTag;
  static constexpr const char* Default_AppTag = ::PlatformSetting::Default_AppTag;

  // Creates the settings once and reads them; a second call does nothing.
  static void initilize();
  // The settings or null.
  static PlatformSetting* Instance();
  // Reads the settings again (creating them when missing), seeding missing user copies again.
  static void Reload();
  void reloadSetting();
  // Forgets the settings (tests and tools).
  static void Release();

  // The record's field, or the default while no instance exists.
  static std::string Channel();
  static std::string DeviceId();
  static std::string AppTag();
  static std::string SDKTag();

  const PlatformCfg& baseCfg() const { return _mBaseCfg; }
  // False when no user copy could be read (the defaults stand).
  bool loaded() const { return loaded_; }

 private:
  PlatformSetting() = default;
  void initCfg();

  PlatformCfg _mBaseCfg;
  bool loaded_ = false;
};

}  // namespace KivLauncher::Setting
