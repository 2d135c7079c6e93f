#pragma once
// What the device reports about itself. Every value is settable, since the player is headless;
// the defaults are fixed so that runs repeat.
#include <string>

namespace engine {

class SystemInfo {
 public:
  // A per-device id text (32 hexadecimal digits by default).
  static const std::string& deviceUniqueIdentifier();
  static void SetDeviceUniqueIdentifier(std::string id);
  static const std::string& deviceModel();
  static void SetDeviceModel(std::string model);
  static const std::string& deviceName();
  static void SetDeviceName(std::string name);
  static const std::string& operatingSystem();
  static void SetOperatingSystem(std::string os);

  // Whether camera image effects run on this device (true by default).
  static bool supportsImageEffects();
  static void SetSupportsImageEffects(bool value);

  static void Reset();
};

}  // namespace engine
