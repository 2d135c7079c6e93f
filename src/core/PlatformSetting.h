#pragma once
// The platform configuration (channel, device id, SDK and app tags), read from its user copy in
// the user configuration folder and seeded on first start from the built-in resource named by
// the platform configuration name, "_" and the app tag. Loading it also seeds the user copy of
// the server list, whose content only the scripts read.
#include <memory>
#include <string>

#include "foundation/Reflect.h"

class PlatformSetting {
 public:
  static constexpr const char* Default_Channel = "0";
  static constexpr const char* Default_DeviceID = "";
  static constexpr const char* Default_SdkTag = "";
  static constexpr const char* Default_AppTag = "";

  struct PlatformCfg {
    std::string channel = Default_Channel;
    std::string deviceId = Default_DeviceID;
    std::string sdkTag = Default_SdkTag;
    std::string appTag = Default_AppTag;
  };

  // Creates the singleton once and loads it.
  static void initilize();
  // The singleton or null.
  static PlatformSetting* Instance();
  // Forgets the singleton (tests and tools; the app keeps it until the process ends).
  static void Release();

  // The record's field, or the default while the singleton does not exist.
  static std::string AppTag();
  static std::string SDKTag();
  static std::string Channel();
  static std::string DeviceId();

  const PlatformCfg& cfg() const { return cfg_; }
  // False when no user copy could be had (the defaults stand).
  bool loaded() const { return loaded_; }

 private:
  PlatformSetting() = default;
  void Load();

  PlatformCfg cfg_;
  bool loaded_ = false;
};
MJ_RECORD(PlatformSetting::PlatformCfg, channel, deviceId, sdkTag, appTag)
