/*
 * Listens to one AMap location request at a time and turns its answer into a stored fix or an
 * error text. StartLocation builds a new listener, client and option object; the answer is posted
 * to the main thread, where OnLocationChanged handles it and ends the request after a good fix.
 * amapEvent_ and subscription_ together decide whether a posted answer still counts, so answers to
 * an ended or replaced request drop out.
 */
#include "services/AMapLocation.h"

#include <chrono>
#include <cstdio>
#include <exception>

#include "foundation/NumberText.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Handle.h"
#include "platform/engine/NativeMessages.h"
#include "services/MapConverter.h"
#include "services/SDKLuaCallCmd.h"

namespace AMapLocationHelper {
namespace {

using engine::AndroidJavaObject;

// The device's local date and time, "yyyy-MM-dd HH:mm:ss".
std::string LocalNowText() {
  using namespace std::chrono;
  // The value is already local time, so sys_time serves only as a calendar here and no time zone
  // is applied. For example 90061001 ms floors to day 1, 1970-01-02, and the remaining 3661001 ms
  // print as 01:01:01 with the last millisecond dropped.
  const int64_t ms = engine::Clock::Instance().LocalWallClockMs();
  const sys_time<milliseconds> t{milliseconds(ms)};
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss<milliseconds> hms{t - day};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return buf;
}

}  // namespace

AMapLocationEvent::AMapLocationEvent() : engine::AndroidJavaProxy(kInterface) {}

// Runs on the SDK's thread. A call without arguments still raises the event, with an empty object
// that OnLocationChanged reports as an error.
engine::JavaValue AMapLocationEvent::Invoke(const std::string& method, const engine::JavaArgs& args) {
  if (method != "onLocationChanged") return engine::AndroidJavaProxy::Invoke(method, args);
  AndroidJavaObject location;
  if (!args.empty()) location = engine::JavaCast<AndroidJavaObject>::From(args[0], "onLocationChanged");
  locationChanged.raise(location);
  return engine::JavaValue();
}

// Exceptions end in error and errorInfo instead of reaching the caller, who can read both as soon
// as this returns.
void AMapLocation::StartLocation() {
  error = false;
  errorInfo.clear();
  try {
    activity_ = engine::AndroidJavaClass(engine::AndroidJavaRegistry::kPlayerClass)
                    .GetStatic<AndroidJavaObject>("currentActivity");
    // The SDK calls the listener on its own thread: the location object goes to the main
    // thread, and only while this request is still the one listened to.
    if (amapEvent_ && subscription_ != 0) amapEvent_->locationChanged.remove(subscription_);
    // Each request gets its own event object because ids cannot tell requests apart: a new
    // SafeEvent counts from 1 again, so the id is 1 every time.
    amapEvent_ = std::make_shared<AMapLocationEvent>();
    engine::Handle<AMapLocation> self(this);
    // The handler is stored inside the event, so a shared pointer captured here would make the
    // event own itself and never be freed.
    std::weak_ptr<AMapLocationEvent> from = amapEvent_;
    const int32_t id = amapEvent_->locationChanged.add([self, from](AndroidJavaObject location) {
      engine::NativeMessages::Post([self, from, location] {
        AMapLocation* owner = self.get();
        auto event = from.lock();
        // EndLocation leaves amapEvent_ in place, so the zero subscription_ is what marks an ended
        // request. If two answers are queued and the first is a good fix, the second stops here;
        // after a failed answer the subscription stays and later answers still pass.
        if (owner == nullptr || !event || owner->amapEvent_ != event || owner->subscription_ == 0) return;
        owner->OnLocationChanged(location);
      });
    });
    subscription_ = id;
    client_ = AndroidJavaObject(kClientClass, activity_);
    client_.Call("setLocationListener", std::static_pointer_cast<engine::AndroidJavaProxy>(amapEvent_));
    option_ = AndroidJavaObject(kOptionClass);
    helper_ = AndroidJavaObject(kHelperClass);
    // A value outside the three modes makes no call, and the option object keeps the mode it was
    // created with.
    switch (locationMode) {
      case LocationMode::HightAccuracy: helper_.Call("hightAccuracy", option_); break;
      case LocationMode::BatterSaving: helper_.Call("batterySaving", option_); break;
      case LocationMode::DeviceSensors: helper_.Call("deviceSensors", option_); break;
    }
    if (onceLocation) helper_.Call("onceLocation", option_);
    if (onceLocationLatest) helper_.Call("onceLocationLatest", option_);
    // The default of 300 and even 1000 make no call; 1001 is the first value passed on. The cast
    // gives the argument the width of a Java long.
    if (interval > 1000) helper_.Call("interval", option_, static_cast<int64_t>(interval));
    // These two calls are made when the flag is false, unlike their neighbours, and no value is
    // passed along.
    if (!needAddress) helper_.Call("needAddress", option_);
    if (!wifiActiveScan) helper_.Call("wifiActiveScan", option_);
    if (mockEnable) helper_.Call("mockEnable", option_);
    // The options are complete before they are handed over, and handed over before the start, so
    // the request begins with them.
    client_.Call("setLocationOption", option_);
    client_.Call("startLocation");
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("AMapLocation StartLocation: ") + e.what());
    error = true;
    errorInfo = e.what();
  }
}

// May be called again: with subscription_ at 0 and no client left, it only clears the error
// fields. Exceptions from the Java calls go to the caller.
void AMapLocation::EndLocation() {
  if (amapEvent_ && subscription_ != 0) amapEvent_->locationChanged.remove(subscription_);
  subscription_ = 0;
  if (!client_.isNull()) {
    AndroidJavaObject client = client_;
    // Emptied before the calls, so that an exception from them does not leave the ended client in
    // place for the next call.
    client_ = AndroidJavaObject();
    client.Call("stopLocation");
    client.Call("onDestroy");
  }
  error = false;
  errorInfo.clear();
}

void AMapLocation::OnLocationChanged(const AndroidJavaObject& location) {
  try {
    if (location.isNull()) {
      error = true;
      errorInfo = "amaplocation is null.";
    } else if (const int32_t code = location.Call<int32_t>("getErrorCode"); code != 0) {
      error = true;
      // Code 12 without a text gives ">>getErrorCode:12>>getErrorInfo:", since a null Java string
      // becomes an empty one.
      errorInfo = ">>getErrorCode:" + std::to_string(code) +
                  ">>getErrorInfo:" + location.Call<std::optional<std::string>>("getErrorInfo").value_or("");
    } else {
      auto text = [&](const char* getter) {
        return location.Call<std::optional<std::string>>(getter).value_or(std::string());
      };
      // Filled as a local and moved in at the end, so an exception from a getter leaves the
      // previous fix whole.
      AMapLocationInfo info;
      info.LocationType = location.Call<int32_t>("getLocationType");
      info.Latitude = location.Call<double>("getLatitude");
      info.Longitude = location.Call<double>("getLongitude");
      info.Accuracy = location.Call<float>("getAccuracy");
      info.Address = text("getAddress");
      info.Country = text("getCountry");
      info.Province = text("getProvince");
      info.City = text("getCity");
      info.District = text("getDistrict");
      info.Street = text("getStreet");
      info.StreetNum = text("getStreetNum");
      info.CityCode = text("getCityCode");
      info.AdCode = text("getAdCode");
      info.Altitude = location.Call<double>("getAltitude");
      info.Bearing = location.Call<float>("getBearing");
      info.LocationDetail = text("getLocationDetail");
      info.PoiName = text("getPoiName");
      info.Provider = text("getProvider");
      info.Satellites = location.Call<int32_t>("getSatellites");
      info.AoiName = text("getAoiName");
      info.Speed = location.Call<float>("getSpeed");
      info.Time = LocalNowText();
      locationInfo = std::move(info);
      if (ILuaCall* call = luaCall()) {
        double lat, lon;
        // Only the scripts get the converted pair; locationInfo keeps the coordinates as the SDK
        // gave them.
        MapConverter::GCJ02ToWGS84(locationInfo.Latitude, locationInfo.Longitude, lat, lon);
        call->call(SDKLuaCallCmd::locationCallBack, NumberText::General(lat), NumberText::General(lon));
      }
      // Ends the request even when onceLocation is false, and clears an error left by an earlier
      // failed answer.
      EndLocation();
    }
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("AMapLocation OnLocationChanged: ") + e.what());
    error = true;
    errorInfo = e.what();
  }
  // Stands after the try block so that subscribers hear of failures and exceptions too; after a
  // good fix they find error false.
  locationChanged.raise();
}

// Does the work of EndLocation but catches exceptions itself and leaves error and errorInfo as
// they are.
void AMapLocation::OnDestroy() {
  // A component that goes stops its request; answers still on their way find it gone.
  try {
    if (amapEvent_ && subscription_ != 0) amapEvent_->locationChanged.remove(subscription_);
    subscription_ = 0;
    if (!client_.isNull()) {
      client_.Call("stopLocation");
      client_.Call("onDestroy");
    }
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("AMapLocation: ") + e.what());
  }
  // Outside the try block, so the client is let go even when one of the calls threw.
  client_ = AndroidJavaObject();
}

}  // namespace AMapLocationHelper
