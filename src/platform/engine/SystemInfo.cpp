/*
 * Keeps the reported device values in one static record that the setters overwrite and Reset
 * returns to its defaults. The setters store whatever they are given, with no check of its form.
 */
#include "platform/engine/SystemInfo.h"

#include <utility>

namespace engine {
namespace {
struct Info {
  std::string deviceUniqueIdentifier = "6d6a636c69656e742d686561646c6573";
  std::string deviceModel = "Headless Player";
  std::string deviceName = "mjclient";
  std::string operatingSystem = "Linux";
  bool supportsImageEffects = true;
};
Info& S() {
  static Info info;
  return info;
}
}  // namespace

// The reference points into the shared record, so a later set or Reset changes what a caller
// holding it sees; copy the text to keep it.
const std::string& SystemInfo::deviceUniqueIdentifier() { return S().deviceUniqueIdentifier; }
void SystemInfo::SetDeviceUniqueIdentifier(std::string id) { S().deviceUniqueIdentifier = std::move(id); }
const std::string& SystemInfo::deviceModel() { return S().deviceModel; }
void SystemInfo::SetDeviceModel(std::string model) { S().deviceModel = std::move(model); }
const std::string& SystemInfo::deviceName() { return S().deviceName; }
void SystemInfo::SetDeviceName(std::string name) { S().deviceName = std::move(name); }
const std::string& SystemInfo::operatingSystem() { return S().operatingSystem; }
void SystemInfo::SetOperatingSystem(std::string os) { S().operatingSystem = std::move(os); }
bool SystemInfo::supportsImageEffects() { return S().supportsImageEffects; }
void SystemInfo::SetSupportsImageEffects(bool v) { S().supportsImageEffects = v; }
void SystemInfo::Reset() { S() = Info{}; }

}  // namespace engine
