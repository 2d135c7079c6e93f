/*
 * Answers a location SDK's Java calls in C++ by registering constructors and methods for its
 * helper, option, client and location classes. A client's startLocation copies the reply set
 * through Control, pairs it with that client's listener, and either delivers it at once or queues
 * it until RaiseHeld. Replies, queue, call logs and the delivery count sit in one State behind one
 * mutex, while listeners and options live in the fields of the Java instances. That mutex is not
 * recursive, so it is released before any callback or other helper that takes it. Install has to
 * run before the classes are used.
 */
#include "platform/sdk/AMapLocationSDK.h"

#include <memory>
#include <mutex>
#include <thread>

#include "platform/engine/AndroidJava.h"

namespace sdk {
namespace {

using engine::AndroidJavaException;
using engine::AndroidJavaRegistry;
using engine::JavaArgs;
using engine::JavaInstance;
using engine::JavaObjectRef;
using engine::JavaProxyRef;
using engine::JavaValue;

// One pending delivery. Listener and reply are both fixed when startLocation runs, so a later
// SetReply or setLocationListener doesn't alter a request already queued.
struct Held {
  JavaProxyRef listener;
  AMapLocationSDK::Reply reply;
};

// Everything below the mutex is read and written only while holding it, since callbacks may run on
// another thread.
struct State {
  std::mutex mutex;
  AMapLocationSDK::Reply reply;
  std::vector<Held> held;
  // Successful helper calls in order, by method name; interval also carries its value, as in
  // "interval:2000".
  std::vector<std::string> helperCalls;
  std::vector<std::string> clientCalls;
  // Counts deliveries begun, not finished: it goes up before the listener is invoked.
  int32_t raised = 0;
};

// A function-local static is built on first use and its initialization is thread-safe, so the
// order of static construction elsewhere doesn't matter.
State& S() {
  static State s;
  return s;
}

// The member pointer picks which log to extend. The caller must not hold the state mutex, because
// locking it twice on one thread is undefined and usually hangs.
void Record(std::vector<std::string> State::*list, std::string call) {
  std::lock_guard lock(S().mutex);
  (S().*list).push_back(std::move(call));
}

// The location object the listener receives.
JavaObjectRef MakeLocation(const AMapLocationSDK::Reply& reply) {
  // A null outcome is different from a failed one: the listener is still called, but with an empty
  // value in place of a location object.
  if (reply.outcome == AMapLocationSDK::Outcome::Null) return nullptr;
  auto loc = std::make_shared<JavaInstance>(AMapLocationSDK::kLocationClass);
  auto& f = loc->fields;
  const bool ok = reply.outcome == AMapLocationSDK::Outcome::Fix;
  // A working copy, so blanking it for a failure leaves the caller's reply as it was.
  AMapLocationSDK::Fix fix = reply.fix;
  if (!ok) {
    // A failed request still answers every getter: zeros and empty texts.
    fix = AMapLocationSDK::Fix();
    fix.locationType = 0;
    fix.latitude = fix.longitude = fix.altitude = 0.0;
    fix.accuracy = 0.0f;
    for (std::string* t :
         {&fix.address, &fix.country, &fix.province, &fix.city, &fix.district, &fix.street, &fix.streetNum,
          &fix.cityCode, &fix.adCode, &fix.locationDetail, &fix.poiName, &fix.provider, &fix.aoiName})
      t->clear();
  }
  // Keys are the getter names without "get", so "ErrorCode" answers getErrorCode. They must match
  // the list in InstallLocation, or the getter returns an empty value.
  f["ErrorCode"] = JavaValue(ok ? 0 : reply.errorCode);
  f["ErrorInfo"] = JavaValue(ok ? std::string("success") : reply.errorInfo);
  f["LocationType"] = JavaValue(fix.locationType);
  f["Latitude"] = JavaValue(fix.latitude);
  f["Longitude"] = JavaValue(fix.longitude);
  f["Accuracy"] = JavaValue(fix.accuracy);
  f["Address"] = JavaValue(fix.address);
  f["Country"] = JavaValue(fix.country);
  f["Province"] = JavaValue(fix.province);
  f["City"] = JavaValue(fix.city);
  f["District"] = JavaValue(fix.district);
  f["Street"] = JavaValue(fix.street);
  f["StreetNum"] = JavaValue(fix.streetNum);
  f["CityCode"] = JavaValue(fix.cityCode);
  f["AdCode"] = JavaValue(fix.adCode);
  f["Altitude"] = JavaValue(fix.altitude);
  f["Bearing"] = JavaValue(fix.bearing);
  f["LocationDetail"] = JavaValue(fix.locationDetail);
  f["PoiName"] = JavaValue(fix.poiName);
  f["Provider"] = JavaValue(fix.provider);
  f["Satellites"] = JavaValue(fix.satellites);
  f["AoiName"] = JavaValue(fix.aoiName);
  f["Speed"] = JavaValue(fix.speed);
  return loc;
}

// Delivers one reply and returns after the listener has finished, whichever thread it ran on.
void Raise(const Held& h) {
  if (!h.listener) return;
  JavaObjectRef location = MakeLocation(h.reply);
  auto call = [listener = h.listener, location] {
    listener->Invoke("onLocationChanged", JavaArgs{location ? JavaValue(location) : JavaValue()});
  };
  {
    // The lock ends with this block because the listener may call startLocation or a Control
    // function, and each of those takes the same mutex.
    std::lock_guard lock(S().mutex);
    ++S().raised;
  }
  if (h.reply.onWorkerThread) {
    // Joining at once puts the callback on a foreign thread while keeping delivery synchronous. A
    // listener that waits for the calling thread to do something would therefore never return.
    std::thread sdkThread(call);
    sdkThread.join();
  } else {
    call();
  }
}

// Returns a copy taken under the instance's own lock. An unset field gives an empty JavaValue,
// which startLocation relies on to detect that no listener was set.
JavaValue Field(JavaInstance& self, const std::string& name) {
  std::lock_guard lock(self.mutex);
  auto it = self.fields.find(name);
  return it == self.fields.end() ? JavaValue() : it->second;
}

void RequireOption(const JavaArgs& args, const char* method) {
  // The order matters: each test makes the next one valid, from presence to type to non-null to
  // class name. Extra arguments are allowed, which interval needs.
  if (args.empty() || !std::holds_alternative<JavaObjectRef>(args[0]) || !std::get<JavaObjectRef>(args[0]) ||
      std::get<JavaObjectRef>(args[0])->className != AMapLocationSDK::kOptionClass)
    throw AndroidJavaException(std::string("java.lang.IllegalArgumentException: ") + method +
                               " expects an AMapLocationClientOption");
}

// Call RequireOption first; this function takes the first argument as a non-null object without
// testing it.
void SetOption(const JavaArgs& args, const std::string& field, JavaValue value) {
  auto& option = *std::get<JavaObjectRef>(args[0]);
  std::lock_guard lock(option.mutex);
  option.fields[field] = std::move(value);
}

void InstallHelper() {
  const char* helper = AMapLocationSDK::kHelperClass;
  AndroidJavaRegistry::RegisterConstructor(helper, [](JavaInstance&, const JavaArgs& args) {
    if (!args.empty()) throw AndroidJavaException("java.lang.NoSuchMethodError: AMapLocationModeHelper()");
  });
  struct Flag {
    const char* method;
    const char* field;
    JavaValue value;
  };
  // The three mode methods write the same field, so the last one called wins. The needAddress and
  // wifiActiveScan entries store false: calling them switches the setting off.
  const Flag flags[] = {
      {"hightAccuracy", "locationMode", JavaValue(std::string("Hight_Accuracy"))},
      {"batterySaving", "locationMode", JavaValue(std::string("Battery_Saving"))},
      {"deviceSensors", "locationMode", JavaValue(std::string("Device_Sensors"))},
      {"onceLocation", "onceLocation", JavaValue(true)},
      {"onceLocationLatest", "onceLocationLatest", JavaValue(true)},
      {"needAddress", "needAddress", JavaValue(false)},
      {"wifiActiveScan", "wifiActiveScan", JavaValue(false)},
      {"mockEnable", "mockEnable", JavaValue(true)},
  };
  for (const Flag& flag : flags) {
    // The entry is captured by value because the flags array is gone once InstallHelper returns.
    // Recording comes last, so a rejected call leaves no log entry.
    AndroidJavaRegistry::RegisterMethod(helper, flag.method, [flag](JavaInstance&, const JavaArgs& args) -> JavaValue {
      RequireOption(args, flag.method);
      SetOption(args, flag.field, flag.value);
      Record(&State::helperCalls, flag.method);
      return JavaValue();
    });
  }
  AndroidJavaRegistry::RegisterMethod(helper, "interval", [](JavaInstance&, const JavaArgs& args) -> JavaValue {
    RequireOption(args, "interval");
    // Accepts an int or a long and stores a 64-bit value either way: an int32_t 1500 is kept as
    // int64_t 1500 and logged as "interval:1500".
    int64_t ms = 0;
    if (args.size() > 1 && std::holds_alternative<int32_t>(args[1]))
      ms = std::get<int32_t>(args[1]);
    else if (args.size() > 1 && std::holds_alternative<int64_t>(args[1]))
      ms = std::get<int64_t>(args[1]);
    else
      throw AndroidJavaException("java.lang.IllegalArgumentException: interval(option, long)");
    SetOption(args, "interval", JavaValue(ms));
    Record(&State::helperCalls, "interval:" + std::to_string(ms));
    return JavaValue();
  });
}

void InstallClient() {
  const char* client = AMapLocationSDK::kClientClass;
  AndroidJavaRegistry::RegisterConstructor(AMapLocationSDK::kOptionClass, [](JavaInstance&, const JavaArgs& args) {
    if (!args.empty()) throw AndroidJavaException("java.lang.NoSuchMethodError: AMapLocationClientOption()");
  });
  AndroidJavaRegistry::RegisterConstructor(client, [](JavaInstance&, const JavaArgs& args) {
    // Any non-null object passes as the context; its class isn't checked.
    if (args.size() != 1 || !std::holds_alternative<JavaObjectRef>(args[0]) || !std::get<JavaObjectRef>(args[0]))
      throw AndroidJavaException("java.lang.IllegalArgumentException: AMapLocationClient(Context): context is null");
    Record(&State::clientCalls, "new");
  });
  AndroidJavaRegistry::RegisterMethod(
      client, "setLocationListener", [](JavaInstance& self, const JavaArgs& args) -> JavaValue {
        if (args.size() != 1 || !std::holds_alternative<JavaProxyRef>(args[0]) ||
            std::get<JavaProxyRef>(args[0])->javaInterface() != AMapLocationSDK::kListenerInterface)
          throw AndroidJavaException(
              "java.lang.IllegalArgumentException: setLocationListener expects an "
              "AMapLocationListener");
        {
          // The inner block frees the instance lock before Record takes the state lock, so the two
          // are never held together here.
          std::lock_guard lock(self.mutex);
          self.fields["listener"] = args[0];
        }
        Record(&State::clientCalls, "setLocationListener");
        return JavaValue();
      });
  AndroidJavaRegistry::RegisterMethod(client, "setLocationOption",
                                      [](JavaInstance& self, const JavaArgs& args) -> JavaValue {
                                        RequireOption(args, "setLocationOption");
                                        {
                                          std::lock_guard lock(self.mutex);
                                          self.fields["option"] = args[0];
                                        }
                                        Record(&State::clientCalls, "setLocationOption");
                                        return JavaValue();
                                      });
  AndroidJavaRegistry::RegisterMethod(client, "startLocation", [](JavaInstance& self, const JavaArgs&) -> JavaValue {
    Held h;
    {
      // Logging and copying the reply share one lock. The log entry comes before the throw below,
      // so a refused start still shows up in ClientCalls.
      std::lock_guard lock(S().mutex);
      S().clientCalls.push_back("startLocation");
      h.reply = S().reply;
    }
    if (h.reply.throwOnStart) throw AndroidJavaException("java.lang.SecurityException: location permission denied");
    JavaValue listener = Field(self, "listener");
    if (auto* p = std::get_if<JavaProxyRef>(&listener)) h.listener = *p;
    // Without a listener the start succeeds quietly: nothing is queued and the raised count stays
    // put.
    if (!h.listener) return JavaValue();
    if (h.reply.held) {
      std::lock_guard lock(S().mutex);
      S().held.push_back(std::move(h));
      return JavaValue();
    }
    Raise(h);
    return JavaValue();
  });
  // Both calls are only logged. Queued replies survive them, so RaiseHeld still delivers to a
  // client that was stopped.
  for (const char* name : {"stopLocation", "onDestroy"}) {
    AndroidJavaRegistry::RegisterMethod(client, name, [name](JavaInstance&, const JavaArgs&) -> JavaValue {
      Record(&State::clientCalls, name);
      return JavaValue();
    });
  }
}

void InstallLocation() {
  const char* loc = AMapLocationSDK::kLocationClass;
  for (const char* field :
       {"ErrorCode", "ErrorInfo",      "LocationType", "Latitude", "Longitude",  "Accuracy", "Address", "Country",
        "Province",  "City",           "District",     "Street",   "StreetNum",  "CityCode", "AdCode",  "Altitude",
        "Bearing",   "LocationDetail", "PoiName",      "Provider", "Satellites", "AoiName",  "Speed"}) {
    std::string f = field;
    AndroidJavaRegistry::RegisterMethod(
        loc, "get" + f, [f](JavaInstance& self, const JavaArgs&) -> JavaValue { return Field(self, f); });
  }
}

}  // namespace

// Registers handlers only and leaves the state alone; Reset is the call that clears it too.
void AMapLocationSDK::Install() {
  InstallClient();
  InstallHelper();
  InstallLocation();
}

void AMapLocationSDK::Control::SetReply(Reply reply) {
  std::lock_guard lock(S().mutex);
  S().reply = std::move(reply);
}

AMapLocationSDK::Reply AMapLocationSDK::Control::GetReply() {
  std::lock_guard lock(S().mutex);
  return S().reply;
}

// Swapping empties the queue under the lock, then delivery runs without it. Requests queued by a
// listener wait for the next call: with two held and the first callback queuing another, this
// returns 2 and leaves one.
int32_t AMapLocationSDK::Control::RaiseHeld() {
  std::vector<Held> held;
  {
    std::lock_guard lock(S().mutex);
    held.swap(S().held);
  }
  for (const Held& h : held) Raise(h);
  return static_cast<int32_t>(held.size());
}

// Returns a copy, so the caller can walk it while other calls go on being logged.
std::vector<std::string> AMapLocationSDK::Control::HelperCalls() {
  std::lock_guard lock(S().mutex);
  return S().helperCalls;
}

std::vector<std::string> AMapLocationSDK::Control::ClientCalls() {
  std::lock_guard lock(S().mutex);
  return S().clientCalls;
}

int32_t AMapLocationSDK::Control::raised() {
  std::lock_guard lock(S().mutex);
  return S().raised;
}

// Drops queued replies without delivering them. Existing clients keep their listener, since it is
// stored in the instance and not in the state.
void AMapLocationSDK::Control::Reset() {
  {
    std::lock_guard lock(S().mutex);
    S().reply = Reply();
    S().held.clear();
    S().helperCalls.clear();
    S().clientCalls.clear();
    S().raised = 0;
  }
  Install();
}

}  // namespace sdk
