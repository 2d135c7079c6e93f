/*
 * Answers device queries from state held in the process, and asks the operating system only for
 * network interfaces that have no override. Location is a timed script: Start notes the engine
 * clock, and each later query works out from the elapsed time which step has been reached, so
 * nothing runs in the background. Device::Reset returns reachability, vibration count, location
 * and the interface override to their starting values. A URL escaper sits beside them.
 */
#include "platform/engine/Device.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <atomic>

#include "platform/engine/Clock.h"

namespace engine {
namespace {

std::atomic<int32_t> gReachability{static_cast<int32_t>(NetworkReachability::ReachableViaLocalAreaNetwork)};
std::atomic<int32_t> gVibrations{0};

struct LocationState {
  bool enabledByUser = true;
  std::vector<LocationStep> script;
  bool started = false;
  double startedAt = 0.0;
  LocationServiceStatus stoppedStatus = LocationServiceStatus::Stopped;
  LocationInfo last;
  int32_t starts = 0;
  float accuracy = 0.0f;
  float distance = 0.0f;
  // The default script stays in Initializing for the first second after Start, then runs with the
  // default fix.
  LocationState() { script = {{1.0, LocationServiceStatus::Running, LocationService::DefaultFix()}}; }
};

LocationState& L() {
  static LocationState s;
  return s;
}

// Applies the script up to now: the status of the last step reached, the data of the last
// Running step reached.
LocationServiceStatus Advance(LocationState& s) {
  // While off, the status tells how it ended: Stopped, or Failed when the user setting refused the
  // start.
  if (!s.started) return s.stoppedStatus;
  const double elapsed = Clock::Instance().Now() - s.startedAt;
  LocationServiceStatus status = LocationServiceStatus::Initializing;
  for (const auto& step : s.script) {
    // The scan ends at the first step still in the future, so steps must be in ascending time.
    // With Running at 1 s and Failed at 5 s, 3 s elapsed gives Running; 6 s gives Failed, while
    // `last` keeps the data of the Running step.
    if (step.afterSeconds > elapsed) break;
    status = step.status;
    if (step.status == LocationServiceStatus::Running) s.last = step.data;
  }
  return status;
}

struct InterfaceOverride {
  std::mutex mutex;
  // No value means the system is asked; an empty list is a real override that reports no
  // interfaces.
  std::optional<std::vector<NetworkInterfaceInfo>> list;
};

InterfaceOverride& IO() {
  static InterfaceOverride o;
  return o;
}

}  // namespace

NetworkReachability Device::internetReachability() { return static_cast<NetworkReachability>(gReachability.load()); }
void Device::SetInternetReachability(NetworkReachability r) { gReachability.store(static_cast<int32_t>(r)); }
void Device::Reset() {
  SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
  Handheld::Reset();
  LocationService::Reset();
  NetworkInterfaces::SetOverride(std::nullopt);
}

void Handheld::Vibrate() { ++gVibrations; }
int32_t Handheld::vibrateCount() { return gVibrations.load(); }
void Handheld::Reset() { gVibrations.store(0); }

bool LocationService::isEnabledByUser() { return L().enabledByUser; }

void LocationService::Start(float desiredAccuracyInMeters, float updateDistanceInMeters) {
  LocationState& s = L();
  // Counts each call, including one that is refused or finds the service already on. The accuracy
  // and distance of the latest call are kept in those cases too.
  ++s.starts;
  s.accuracy = desiredAccuracyInMeters;
  s.distance = updateDistanceInMeters;
  if (!s.enabledByUser) {
    s.started = false;
    s.stoppedStatus = LocationServiceStatus::Failed;
    return;
  }
  // Returning here keeps the original start time, so a second Start does not restart the script.
  if (s.started) return;  // already on
  s.started = true;
  s.startedAt = Clock::Instance().Now();
}

void LocationService::Stop() {
  LocationState& s = L();
  // Must run before `started` is cleared, because Advance returns early afterwards. It stores the
  // last fix reached, which lastData can then still return.
  if (s.started) Advance(s);
  s.started = false;
  s.stoppedStatus = LocationServiceStatus::Stopped;
}

LocationServiceStatus LocationService::status() { return Advance(L()); }

LocationInfo LocationService::lastData() {
  // Called for its effect on `last`, not for the status it returns.
  Advance(L());
  return L().last;
}

// Read when Start is called; a service already running goes on until it is stopped or started
// again.
void LocationService::SetEnabledByUser(bool enabled) { L().enabledByUser = enabled; }
// Steps are timed from the existing start, so a script set while running can have several steps
// already due. An empty one leaves a started service in Initializing.
void LocationService::SetScript(std::vector<LocationStep> steps) { L().script = std::move(steps); }

LocationInfo LocationService::DefaultFix() {
  LocationInfo fix;
  fix.latitude = 31.2304f;
  fix.longitude = 121.4737f;
  fix.altitude = 4.0f;
  fix.horizontalAccuracy = 10.0f;
  fix.verticalAccuracy = 10.0f;
  fix.timestamp = 1798675200.0;
  return fix;
}

int32_t LocationService::startCount() { return L().starts; }
float LocationService::lastDesiredAccuracy() { return L().accuracy; }
float LocationService::lastUpdateDistance() { return L().distance; }
void LocationService::Reset() { L() = LocationState(); }

std::string EscapeURL(std::string_view text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned, so bytes above 127 give valid table indexes: 0xE9 splits into 14 and 9 and becomes
  // "%E9". UTF-8 text is escaped byte by byte.
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      // Form encoding writes a space as "+"; a literal plus sign falls to the last branch and
      // becomes "%2B".
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::vector<NetworkInterfaceInfo> NetworkInterfaces::List() {
  {
    std::lock_guard lock(IO().mutex);
    if (IO().list) return *IO().list;
  }
  std::vector<NetworkInterfaceInfo> out;
  ifaddrs* head = nullptr;
  // A failed query gives an empty list, the same as a machine with no addresses.
  if (getifaddrs(&head) != 0) return out;
  for (ifaddrs* a = head; a != nullptr; a = a->ifa_next) {
    // getifaddrs can list an interface without an address.
    if (a->ifa_addr == nullptr) continue;
    const int family = a->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    char text[INET6_ADDRSTRLEN] = {0};
    const void* raw = family == AF_INET
                          ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr)
                          : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(a->ifa_addr)->sin6_addr);
    if (inet_ntop(family, raw, text, sizeof text) == nullptr) continue;
    // One entry per address, so an interface with both IPv4 and IPv6 appears at least twice under
    // the same name.
    NetworkInterfaceInfo info;
    info.name = a->ifa_name ? a->ifa_name : "";
    info.address = text;
    info.isIPv6 = family == AF_INET6;
    info.isUp = (a->ifa_flags & IFF_UP) != 0;
    info.isLoopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
    out.push_back(std::move(info));
  }
  // Name and address were copied into strings above, so nothing returned points into the freed
  // list.
  freeifaddrs(head);
  return out;
}

void NetworkInterfaces::SetOverride(std::optional<std::vector<NetworkInterfaceInfo>> list) {
  std::lock_guard lock(IO().mutex);
  IO().list = std::move(list);
}

}  // namespace engine
