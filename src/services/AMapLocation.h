#pragma once
// The client of the AMap Android location SDK. The component lives on "SDKobj" (the share
// plug-in's Init adds it); StartLocation asks the SDK for a fix with the settings below. The
// SDK calls the listener on a thread of its own; the listener only hands the location object to
// the main thread, where, in the next frame, the fix is stored (or the error noted), the fix
// goes to the scripts as call id 27 (WGS-84 latitude and longitude as text) and the request
// ends. Failures never reach the scripts as calls: they are kept in `error` and `errorInfo`,
// and `locationChanged` is raised in every case so that a subscriber can read them.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/engine/AndroidJava.h"
#include "platform/engine/ComponentRegistry.h"
#include "services/ISDKUtil.h"

namespace AMapLocationHelper {

enum class LocationMode : int32_t { HightAccuracy = 0, BatterSaving = 1, DeviceSensors = 2 };

// The stored fix.
struct AMapLocationInfo {
  int32_t LocationType = 0;
  double Latitude = 0;
  double Longitude = 0;
  float Accuracy = 0;
  std::string Address;
  std::string District;
  std::string Country;
  std::string Province;
  std::string City;
  std::string Street;
  std::string StreetNum;
  std::string CityCode;
  std::string AdCode;
  double Altitude = 0;
  float Bearing = 0;
  std::string LocationDetail;
  std::string PoiName;
  std::string Provider;
  int32_t Satellites = 0;
  std::string AoiName;
  float Speed = 0;
  // Local date and time the fix was stored ("yyyy-MM-dd HH:mm:ss"; "" before the first).
  std::string Time;
};

// Subscribers that may be added and removed from any thread while the event is raised.
template <class... A>
class SafeEvent {
 public:
  using Handler = std::function<void(A...)>;
  int32_t add(Handler h) {
    std::lock_guard lock(mutex_);
    const int32_t id = next_++;
    handlers_[id] = std::move(h);
    return id;
  }
  void remove(int32_t id) {
    std::lock_guard lock(mutex_);
    handlers_.erase(id);
  }
  void raise(A... args) const {
    std::map<int32_t, Handler> copy;
    {
      std::lock_guard lock(mutex_);
      copy = handlers_;
    }
    for (auto& [id, h] : copy) h(args...);
  }
  size_t count() const {
    std::lock_guard lock(mutex_);
    return handlers_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::map<int32_t, Handler> handlers_;
  int32_t next_ = 1;
};

// The Java listener "com.amap.api.location.AMapLocationListener": its onLocationChanged raises
// `locationChanged` with the location object, on the thread the SDK calls it on.
class AMapLocationEvent : public engine::AndroidJavaProxy {
 public:
  static constexpr const char* kInterface = "com.amap.api.location.AMapLocationListener";
  AMapLocationEvent();
  engine::JavaValue Invoke(const std::string& method, const engine::JavaArgs& args) override;
  SafeEvent<engine::AndroidJavaObject> locationChanged;
};

class AMapLocation : public BaseSDKUtil {
 public:
  static constexpr const char* kClientClass = "com.amap.api.location.AMapLocationClient";
  static constexpr const char* kOptionClass = "com.amap.api.location.AMapLocationClientOption";
  static constexpr const char* kHelperClass = "com.Tarnwick.AMapLocationHelper.AMapLocationModeHelper";

  LocationMode locationMode = LocationMode::HightAccuracy;
  bool onceLocation = true;
  bool onceLocationLatest = false;
  int32_t interval = 300;  // milliseconds; applied only above 1000
  bool needAddress = true;
  bool wifiActiveScan = true;
  bool mockEnable = false;

  bool error = false;
  std::string errorInfo;
  AMapLocationInfo locationInfo;
  SafeEvent<> locationChanged;

  void StartLocation() override;
  void EndLocation();
  // The listener's work, on the main thread.
  void OnLocationChanged(const engine::AndroidJavaObject& location);

  const std::shared_ptr<AMapLocationEvent>& amapEvent() const { return amapEvent_; }
  const engine::AndroidJavaObject& client() const { return client_; }

  void OnDestroy() override;

 private:
  engine::AndroidJavaObject activity_;
  engine::AndroidJavaObject client_;
  engine::AndroidJavaObject option_;
  engine::AndroidJavaObject helper_;
  std::shared_ptr<AMapLocationEvent> amapEvent_;
  int32_t subscription_ = 0;
};

}  // namespace AMapLocationHelper

namespace AMapLocationHelper {
ENGINE_COMPONENT(AMapLocation)
}
