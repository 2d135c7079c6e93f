#pragma once
// The AMap Android location SDK and the app's helper class that applies location options,
// simulated on the Java bridge (Install adds the classes; ResetPhoneStandIns adds them again):
//   kClientClass  `new AMapLocationClient(Context)`, setLocationListener(AMapLocationListener),
//                 setLocationOption(AMapLocationClientOption), startLocation(), stopLocation(),
//                 onDestroy();
//   kOptionClass  `new AMapLocationClientOption()`, its settings kept in the object's fields;
//   kHelperClass  `new AMapLocationModeHelper()`, one method per option change, each taking the
//                 option object first: hightAccuracy, batterySaving, deviceSensors,
//                 onceLocation, onceLocationLatest, interval(option, millis), needAddress,
//                 wifiActiveScan, mockEnable;
//   kLocationClass the fix handed to the listener: getErrorCode, getErrorInfo and the getters
//                 of a position (getLatitude, getAddress, getSatellites, ...).
// startLocation answers once through the listener's onLocationChanged, on a worker thread (the
// SDK's own) unless the test says otherwise; the worker is joined before startLocation returns.
//
// Control: the answer (a fix, an error code and text, or a null location), holding it until
// RaiseHeld, raising it on the calling thread, a start that throws, and the calls made.
#include <cstdint>
#include <string>
#include <vector>

namespace sdk {

class AMapLocationSDK {
 public:
  static constexpr const char* kClientClass = "com.amap.api.location.AMapLocationClient";
  static constexpr const char* kOptionClass = "com.amap.api.location.AMapLocationClientOption";
  static constexpr const char* kListenerInterface = "com.amap.api.location.AMapLocationListener";
  static constexpr const char* kLocationClass = "com.amap.api.location.AMapLocation";
  static constexpr const char* kHelperClass = "com.Tarnwick.AMapLocationHelper.AMapLocationModeHelper";

  static void Install();

  // A position as the SDK reports it (GCJ-02 degrees). The default is a fix in Shanghai.
  struct Fix {
    int32_t locationType = 1;
    double latitude = 31.230416;
    double longitude = 121.473701;
    float accuracy = 12.5f;
    std::string address = "上海市黄浦区人民大道200号";
    std::string country = "中国";
    std::string province = "上海市";
    std::string city = "上海市";
    std::string district = "黄浦区";
    std::string street = "人民大道";
    std::string streetNum = "200号";
    std::string cityCode = "021";
    std::string adCode = "310101";
    double altitude = 4.0;
    float bearing = 0.0f;
    std::string locationDetail = "#csid:demo";
    std::string poiName = "人民广场";
    std::string provider = "lbs";
    int32_t satellites = 0;
    std::string aoiName = "人民广场";
    float speed = 0.0f;
  };

  enum class Outcome { Fix, Error, Null };

  struct Reply {
    Outcome outcome = Outcome::Fix;
    Fix fix;
    int32_t errorCode = 12;
    std::string errorInfo = "缺少定位权限";
    bool held = false;           // kept until Control::RaiseHeld()
    bool onWorkerThread = true;  // false: raised on the thread that called startLocation
    bool throwOnStart = false;   // startLocation raises a Java exception
  };

  class Control {
   public:
    static void SetReply(Reply reply);
    static Reply GetReply();
    // Raises every held answer now (each on a worker thread unless its reply says otherwise).
    static int32_t RaiseHeld();
    // Helper calls, one text each: the method name, with ":" and the value for "interval".
    static std::vector<std::string> HelperCalls();
    // Client calls in order: "new", "setLocationListener", "setLocationOption", "startLocation",
    // "stopLocation", "onDestroy".
    static std::vector<std::string> ClientCalls();
    // Answers raised so far.
    static int32_t raised();
    static void Reset();
  };
};

}  // namespace sdk
