#pragma once
// The phone's device services, simulated: network reachability, vibration, the location
// service, URL escaping and the network interface list. Each has a test-control side (set the
// reachability, read the vibrations, script the location service, override the interfaces).
// Values live for the process; Player::Shutdown brings the defaults back (Device::Reset).
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class NetworkReachability : int32_t {
  NotReachable = 0,
  ReachableViaCarrierDataNetwork = 1,
  ReachableViaLocalAreaNetwork = 2,
};

class Device {
 public:
  // Default: through a local area network.
  static NetworkReachability internetReachability();
  static void SetInternetReachability(NetworkReachability r);
  static void Reset();
};

// The short device vibration. Off a phone nothing moves; every call is counted.
class Handheld {
 public:
  static void Vibrate();
  static int32_t vibrateCount();
  static void Reset();
};

enum class LocationServiceStatus : int32_t { Stopped = 0, Initializing = 1, Running = 2, Failed = 3 };

struct LocationInfo {
  float latitude = 0.0f;
  float longitude = 0.0f;
  float altitude = 0.0f;
  float horizontalAccuracy = 0.0f;
  float verticalAccuracy = 0.0f;
  double timestamp = 0.0;  // seconds since 1970 of the fix
};

// One step of the scripted service: `afterSeconds` after Start (engine clock) the status
// becomes `status` and, when it is Running, the last data becomes `data`.
struct LocationStep {
  double afterSeconds = 0.0;
  LocationServiceStatus status = LocationServiceStatus::Running;
  LocationInfo data;
};

// The device location service. Start() turns it on (Initializing until the script's first
// step); its status and last data follow the script on the engine clock; Stop() turns it off
// (Stopped; the last data stays). The default script reaches Running with a fixed position one
// second after Start. Main thread.
class LocationService {
 public:
  static bool isEnabledByUser();
  static void Start(float desiredAccuracyInMeters = 10.0f, float updateDistanceInMeters = 10.0f);
  static void Stop();
  static LocationServiceStatus status();
  static LocationInfo lastData();

  // Test control.
  static void SetEnabledByUser(bool enabled);
  static void SetScript(std::vector<LocationStep> steps);
  // The default script's position.
  static LocationInfo DefaultFix();
  static int32_t startCount();
  static float lastDesiredAccuracy();
  static float lastUpdateDistance();
  static void Reset();
};

// The engine's URL escaping of UTF-8 text: letters, digits and "-_.~" stay, a space becomes
// "+", every other byte becomes "%" and two upper-case hexadecimal digits.
std::string EscapeURL(std::string_view text);

struct NetworkInterfaceInfo {
  std::string name;
  std::string address;  // numeric IPv4 or IPv6 text
  bool isIPv6 = false;
  bool isUp = false;
  bool isLoopback = false;
};

// The device's network interfaces with their addresses (one entry per address), from the
// operating system unless a test override is set.
class NetworkInterfaces {
 public:
  static std::vector<NetworkInterfaceInfo> List();
  static void SetOverride(std::optional<std::vector<NetworkInterfaceInfo>> list);
};

}  // namespace engine
