// The location-SDK client on "SDKobj": the options it applies through the helper, the fix the
// SDK raises on its own thread arriving on the main thread in the next frame as call id 27
// (WGS-84), errors kept for subscribers, requests ended before their answer, and the script
// surface of the client and the datum converter.
#include <gtest/gtest.h>

#include <thread>

#include "foundation/NumberText.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/NativeMessages.h"
#include "platform/sdk/AMapLocationSDK.h"
#include "services/MapConverter.h"
#include "services/PhoneFixture.h"

using AMapLocationHelper::AMapLocation;
using AMapLocationHelper::LocationMode;
using AMapLocationHelper::MapConverter;
using sdk::AMapLocationSDK;

namespace {
std::string Wgs(double lat, double lon) {
  double wLat, wLon;
  MapConverter::GCJ02ToWGS84(lat, lon, wLat, wLon);
  return "27|" + NumberText::General(wLat) + "|" + NumberText::General(wLon);
}
}  // namespace

class LocationTest : public PhoneFixture {
 protected:
  // The base set-up must run first, since it registers the plug-in and steps the frame after which
  // the client can be fetched. The ASSERT ends the set-up before a null pointer is used, and gtest
  // then skips the test body.
  void SetUp() override {
    PhoneFixture::SetUp();
    checker = std::make_shared<ThreadCheckingCall>();
    ShareUtil::Instance()->Register(checker);
    amap = ShareUtil::location();
    ASSERT_NE(amap, nullptr);
    amap->locationChanged.add([this] { ++changed; });
  }
  std::shared_ptr<ThreadCheckingCall> checker;
  // Not owned: the component belongs to its game object, and the pointer dangles once a test
  // destroys it.
  AMapLocation* amap = nullptr;
  // Counts the locationChanged notifications, which come for errors as well as for fixes.
  int changed = 0;
};

TEST_F(LocationTest, TheShareInitPutsTheClientOnSdkObj) {
  engine::GameObject* obj = engine::GameObject::Find(ShareUtil::kObjectName);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->GetComponent<AMapLocation>(), amap);
  EXPECT_EQ(amap->locationMode, LocationMode::HightAccuracy);
  EXPECT_TRUE(amap->onceLocation && amap->needAddress && amap->wifiActiveScan);
  // One false result for the whole chain means that each of the three flags is false.
  EXPECT_FALSE(amap->onceLocationLatest || amap->mockEnable || amap->error);
  EXPECT_EQ(amap->interval, 300);
  ShareUtil::Init();  // a second init changes nothing
  EXPECT_EQ(obj->GetComponent<AMapLocation>(), amap);
}

// The location mode is passed in every case. Other settings appear only when they differ from the
// helper's defaults: onceLocation when true, needAddress and wifiActiveScan when false, the
// interval when above 1000. The client's own default of 300 therefore causes no call, nor does
// 1000, while 1001 does.
TEST_F(LocationTest, TheHelperAppliesOnlyTheSettingsThatDifferFromItsDefaults) {
  struct Case {
    const char* name;
    std::function<void(AMapLocation&)> set;
    std::vector<std::string> calls;
  } cases[] = {
      {"defaults", [](AMapLocation&) {}, {"hightAccuracy", "onceLocation"}},
      {"battery",
       [](AMapLocation& l) { l.locationMode = LocationMode::BatterSaving; },
       {"batterySaving", "onceLocation"}},
      {"sensors",
       [](AMapLocation& l) { l.locationMode = LocationMode::DeviceSensors; },
       {"deviceSensors", "onceLocation"}},
      {"interval 1000", [](AMapLocation& l) { l.interval = 1000; }, {"hightAccuracy", "onceLocation"}},
      {"interval 1001", [](AMapLocation& l) { l.interval = 1001; }, {"hightAccuracy", "onceLocation", "interval:1001"}},
      {"everything",
       [](AMapLocation& l) {
         // Turning onceLocation off brings it back to the helper's default, so its call disappears
         // from the expected list while the four others appear.
         l.onceLocation = false;
         l.onceLocationLatest = true;
         l.needAddress = false;
         l.wifiActiveScan = false;
         l.mockEnable = true;
       },
       {"hightAccuracy", "onceLocationLatest", "needAddress", "wifiActiveScan", "mockEnable"}},
  };
  for (const auto& c : cases) {
    AMapLocationSDK::Control::Reset();
    AMapLocationSDK::Reply held;
    // With a held reply the SDK doesn't answer, so no fix is left in the queue when the case ends.
    held.held = true;
    AMapLocationSDK::Control::SetReply(held);
    // A new component for each case, so settings changed by one don't carry over to the next. The
    // client on "SDKobj" isn't touched.
    AMapLocation& l = *engine::GameObject::Create("probe")->AddComponent<AMapLocation>();
    c.set(l);
    l.StartLocation();
    EXPECT_FALSE(l.error) << c.name << ": " << l.errorInfo;
    EXPECT_EQ(AMapLocationSDK::Control::HelperCalls(), c.calls) << c.name;
    // The listener and the options must be in place before the start, or an early answer would
    // have no receiver and the settings would come too late.
    EXPECT_EQ(AMapLocationSDK::Control::ClientCalls(),
              (std::vector<std::string>{"new", "setLocationListener", "setLocationOption", "startLocation"}))
        << c.name;
  }
}

// The SDK raises the fix on its own thread; the scripts hear of it on the main thread, in the
// next frame, and the request ends there.
TEST_F(LocationTest, AFixRaisedOnTheSdkThreadArrivesOnTheMainThreadInTheNextFrame) {
  amap->StartLocation();
  EXPECT_EQ(AMapLocationSDK::Control::raised(), 1);
  EXPECT_EQ(checker->calls, 0);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(amap->locationInfo.Latitude, 0.0);
  EXPECT_EQ(changed, 0);
  StepFrames(1);
  // A default reply carries a default Fix, so this one holds the values to expect.
  const AMapLocationSDK::Fix fix;
  EXPECT_EQ(Calls(), (std::vector<std::string>{Wgs(fix.latitude, fix.longitude)}));
  EXPECT_TRUE(checker->onMain);
  EXPECT_EQ(changed, 1);
  const auto& info = amap->locationInfo;
  // locationInfo keeps the SDK's own GCJ-02 coordinates. The conversion to WGS-84 affects just the
  // message to the scripts.
  EXPECT_EQ(info.Latitude, fix.latitude);
  EXPECT_EQ(info.Longitude, fix.longitude);
  EXPECT_EQ(info.LocationType, 1);
  EXPECT_FLOAT_EQ(info.Accuracy, 12.5f);
  EXPECT_EQ(info.City, "上海市");
  EXPECT_EQ(info.District, "黄浦区");
  EXPECT_EQ(info.AdCode, "310101");
  EXPECT_EQ(info.PoiName, "人民广场");
  EXPECT_EQ(info.Time, "2024-01-01 12:00:00");
  EXPECT_FALSE(amap->error);
  // Handling the fix also ends the request: the client is stopped first, then destroyed, and its
  // Java handle is dropped.
  EXPECT_EQ(AMapLocationSDK::Control::ClientCalls(),
            (std::vector<std::string>{"new", "setLocationListener", "setLocationOption", "startLocation",
                                      "stopLocation", "onDestroy"}));
  EXPECT_TRUE(amap->client().isNull());
  // Two more frames bring no second message for the same request.
  StepFrames(2);
  EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(LocationTest, ErrorsAreKeptForSubscribersAndNeverSent) {
  // info is the exact errorInfo expected: the SDK's code and text joined, or a fixed text when the
  // SDK delivers a null location.
  struct Case {
    AMapLocationSDK::Outcome outcome;
    const char* info;
  } cases[] = {{AMapLocationSDK::Outcome::Error, ">>getErrorCode:12>>getErrorInfo:缺少定位权限"},
               {AMapLocationSDK::Outcome::Null, "amaplocation is null."}};
  for (const auto& c : cases) {
    // The counter is reset per case so that each failure must notify exactly once.
    changed = 0;
    AMapLocationSDK::Reply r;
    r.outcome = c.outcome;
    AMapLocationSDK::Control::SetReply(r);
    amap->StartLocation();
    StepFrames(1);
    EXPECT_TRUE(amap->error) << c.info;
    EXPECT_EQ(amap->errorInfo, c.info);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(amap->locationInfo.Latitude, 0.0);
  }
  EXPECT_TRUE(Calls().empty());
  // The next start clears the last failure.
  AMapLocationSDK::Control::SetReply(AMapLocationSDK::Reply());
  // No frame is stepped before the assert, so the old error has to be cleared by StartLocation
  // itself and not by the answer that follows.
  Lua(R"(
    local l = GameObject.Find("SDKobj"):GetComponent("AMapLocation")
    l:StartLocation()
    assert(not l.error and l.errorInfo == "")
  )");
}

TEST_F(LocationTest, AStartThatThrowsIsNotedAndLogged) {
  AMapLocationSDK::Reply r;
  // The exception is caught inside StartLocation, so the caller sees it through error and
  // errorInfo. The checks search for a part of the text because more may surround it.
  r.throwOnStart = true;
  AMapLocationSDK::Control::SetReply(r);
  amap->StartLocation();
  EXPECT_TRUE(amap->error);
  EXPECT_NE(amap->errorInfo.find("location permission denied"), std::string::npos) << amap->errorInfo;
  EXPECT_TRUE(engine::Debug::RecentContains("location permission denied", engine::LogType::Error));
  // Without the SDK's classes on the bridge the start fails the same way.
  engine::AndroidJavaRegistry::RemoveClass(AMapLocationSDK::kClientClass);
  amap->StartLocation();
  EXPECT_TRUE(amap->error);
  EXPECT_NE(amap->errorInfo.find("ClassNotFoundException"), std::string::npos) << amap->errorInfo;
  // A failed start leaves nothing in the queue that could reach the scripts a frame later.
  StepFrames(1);
  EXPECT_TRUE(Calls().empty());
}

// A request ended, or a client gone, before the answer reaches the main thread drops it.
TEST_F(LocationTest, AnAnswerAfterTheEndOfItsRequestIsDropped) {
  amap->StartLocation();
  // The fix is already queued at this point, so ending the request has to invalidate an answer
  // that is on its way.
  Lua(R"(GameObject.Find("SDKobj"):GetComponent("AMapLocation"):EndLocation())");
  StepFrames(1);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(amap->locationInfo.Latitude, 0.0);
  auto calls = AMapLocationSDK::Control::ClientCalls();
  // Destroyed once, by EndLocation. The dropped answer must not tear the client down a second
  // time.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "onDestroy"), 1);

  amap->StartLocation();
  // From here on amap points to a destroyed component and must not be used. The queued answer has
  // to notice that its receiver is gone.
  engine::Object::DestroyImmediate(amap);
  StepFrames(1);
  EXPECT_TRUE(Calls().empty());
}

// A held answer raised later from a thread of the test's own reaches the scripts the same way.
TEST_F(LocationTest, AHeldFixRaisedFromAnotherThreadArrivesInTheNextFrame) {
  AMapLocationSDK::Reply r;
  r.held = true;
  // The answer is then raised on whichever thread calls RaiseHeld, which lets the test's own
  // thread play the part of the SDK's.
  r.onWorkerThread = false;
  r.fix.latitude = 39.9087;
  r.fix.longitude = 116.3975;
  AMapLocationSDK::Control::SetReply(r);
  amap->StartLocation();
  // A frame without an answer sends nothing and leaves the request open.
  StepFrames(1);
  EXPECT_TRUE(Calls().empty());
  std::thread sdkThread([] { AMapLocationSDK::Control::RaiseHeld(); });
  // Joining first makes the count below reliable: the answer is in the queue, and no frame has
  // handled it yet.
  sdkThread.join();
  EXPECT_EQ(engine::NativeMessages::pending(), 1u);
  EXPECT_TRUE(Calls().empty());
  StepFrames(1);
  EXPECT_EQ(Calls(), (std::vector<std::string>{Wgs(39.9087, 116.3975)}));
  EXPECT_TRUE(checker->onMain);
}

TEST_F(LocationTest, ScriptsReachTheClientAndTheConverter) {
  // seen is a global, so the later chunk can read it. l is local and has to be looked up again
  // there.
  Lua(R"(
    local l = GameObject.Find("SDKobj"):GetComponent("AMapLocation")
    l.interval = 2000
    l.locationMode = AMapLocationHelper.LocationMode.DeviceSensors
    seen = 0
    local id = l:AddLocationChanged(function() seen = seen + 1 end)
    l:StartLocation()
  )");
  // The interval set from Lua is above 1000 and so reaches the helper. The calls are recorded as
  // soon as the request starts, before any frame.
  EXPECT_EQ(AMapLocationSDK::Control::HelperCalls(),
            (std::vector<std::string>{"deviceSensors", "onceLocation", "interval:2000"}));
  StepFrames(1);
  // In Lua the converter returns latitude and longitude as two results instead of filling output
  // arguments. The distance check uses two opposite points on the equator, half a circumference
  // apart, about 20,015 km.
  Lua(R"(
    local l = GameObject.Find("SDKobj"):GetComponent("AMapLocation")
    assert(seen == 1)
    local info = l.locationInfo
    assert(info.City == "上海市" and info.Satellites == 0 and info.Time ~= "")
    local C = AMapLocationHelper.MapConverter
    local lat, lon = C.WGS84ToGCJ02(31.2304, 121.4737)
    local bLat, bLon = C.GCJ02ToWGS84Exact(lat, lon)
    assert(math.abs(bLat - 31.2304) < 1e-6 and math.abs(bLon - 121.4737) < 1e-6)
    assert(C.OutOfChina(48.85, 2.35) and not C.OutOfChina(31.2, 121.4))
    assert(math.abs(C.Distance(0, 0, 0, 180) - C.PI * 6.371e6) < 1e-3)
    local dLat, dLon = C.Delta(35, 105)
    assert(dLat ~= 0 and dLon ~= 0)
  )");
}
