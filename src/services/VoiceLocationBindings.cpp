// The location client, the datum converter and the two voice facades as scripts see them.
#include <tuple>

#include "services/AMapLocation.h"
#include "services/LuaBindings.h"
#include "services/MapConverter.h"
#include "services/YVCloudVoiceAgent.h"
#include "services/YVoiceExtend.h"

namespace {

using AMapLocationHelper::AMapLocation;
using AMapLocationHelper::AMapLocationEvent;
using AMapLocationHelper::AMapLocationInfo;
using AMapLocationHelper::LocationMode;
using AMapLocationHelper::MapConverter;

// A conversion with two outputs answers both to scripts, latitude first.
template <void (*Convert)(double, double, double&, double&)>
std::tuple<double, double> Pair(double lat, double lon) {
  // Convert is a template argument, so each use of Pair is a plain function of its own that takes
  // two numbers and returns a tuple. The outputs start at 0, so one that a converter left
  // unwritten would reach scripts as 0 and not as a random value.
  double outLat = 0, outLon = 0;
  Convert(lat, lon, outLat, outLon);
  return {outLat, outLon};
}

void RegisterLocation(lua::Binder& b) {
  // Scripts look these values up by the quoted names, so "HightAccuracy" and "BatterSaving" must
  // keep their spelling even if the C++ names change.
  b.enm<LocationMode>("AMapLocationHelper.LocationMode")
      .value("HightAccuracy", LocationMode::HightAccuracy)
      .value("BatterSaving", LocationMode::BatterSaving)
      .value("DeviceSensors", LocationMode::DeviceSensors);
  // The one class in these bindings that scripts can construct themselves. Its fields are listed
  // one by one, so a field added to the struct stays invisible to scripts until it gets a line
  // here.
  b.cls<AMapLocationInfo>("AMapLocationHelper.AMapLocationInfo")
      .ctor<>()
      .prop("LocationType", &AMapLocationInfo::LocationType)
      .prop("Latitude", &AMapLocationInfo::Latitude)
      .prop("Longitude", &AMapLocationInfo::Longitude)
      .prop("Accuracy", &AMapLocationInfo::Accuracy)
      .prop("Address", &AMapLocationInfo::Address)
      .prop("District", &AMapLocationInfo::District)
      .prop("Country", &AMapLocationInfo::Country)
      .prop("Province", &AMapLocationInfo::Province)
      .prop("City", &AMapLocationInfo::City)
      .prop("Street", &AMapLocationInfo::Street)
      .prop("StreetNum", &AMapLocationInfo::StreetNum)
      .prop("CityCode", &AMapLocationInfo::CityCode)
      .prop("AdCode", &AMapLocationInfo::AdCode)
      .prop("Altitude", &AMapLocationInfo::Altitude)
      .prop("Bearing", &AMapLocationInfo::Bearing)
      .prop("LocationDetail", &AMapLocationInfo::LocationDetail)
      .prop("PoiName", &AMapLocationInfo::PoiName)
      .prop("Provider", &AMapLocationInfo::Provider)
      .prop("Satellites", &AMapLocationInfo::Satellites)
      .prop("AoiName", &AMapLocationInfo::AoiName)
      .prop("Speed", &AMapLocationInfo::Speed)
      .prop("Time", &AMapLocationInfo::Time);
  // Scripts can only count the subscribers through this type. Adding and removing handlers goes
  // through AddLocationChanged and RemoveLocationChanged on the component.
  b.cls<AMapLocationEvent>("AMapLocationHelper.AMapLocationEvent")
      .method("subscribers",
              [](const AMapLocationEvent& e) { return static_cast<int32_t>(e.locationChanged.count()); });
  // The settings are bound as members, while locationInfo and amapEvent go through getters alone,
  // which give a script nothing to assign through. A handler added by AddLocationChanged receives
  // no arguments, so it has to read locationInfo, error or errorInfo from the component when it is
  // called. The id that the add returns must be kept, since RemoveLocationChanged identifies a
  // handler by nothing else.
  b.cls<AMapLocation, engine::Behaviour>("AMapLocationHelper.AMapLocation")
      .fn("StartLocation", &AMapLocation::StartLocation)
      .fn("EndLocation", &AMapLocation::EndLocation)
      .prop("locationMode", &AMapLocation::locationMode)
      .prop("onceLocation", &AMapLocation::onceLocation)
      .prop("onceLocationLatest", &AMapLocation::onceLocationLatest)
      .prop("interval", &AMapLocation::interval)
      .prop("needAddress", &AMapLocation::needAddress)
      .prop("wifiActiveScan", &AMapLocation::wifiActiveScan)
      .prop("mockEnable", &AMapLocation::mockEnable)
      .prop("error", &AMapLocation::error)
      .prop("errorInfo", &AMapLocation::errorInfo)
      .prop("locationInfo", [](const AMapLocation& l) { return l.locationInfo; })
      .prop("amapEvent", [](const AMapLocation& l) { return l.amapEvent(); })
      // The locationChanged event: a script function added answers an id to remove it by.
      .method("AddLocationChanged",
              [](AMapLocation& l, std::function<void()> fn) { return l.locationChanged.add(std::move(fn)); })
      .method("RemoveLocationChanged", [](AMapLocation& l, int32_t id) { l.locationChanged.remove(id); });
  // Functions with a single result, such as Distance, are bound directly; those that write two
  // outputs go through Pair. For example, a script passes a latitude and a longitude to
  // WGS84ToGCJ02 and gets the converted latitude and longitude back, with no output arguments to
  // supply. A new conversion fits Pair only if it takes two doubles and then two double
  // references, latitude before longitude in both places.
  b.cls<MapConverter>("AMapLocationHelper.MapConverter")
      .constant("PI", MapConverter::PI)
      .constant("X_PI", MapConverter::X_PI)
      .fn("OutOfChina", &MapConverter::OutOfChina)
      .fn("Delta", &Pair<&MapConverter::Delta>)
      .fn("TransformLat", &MapConverter::TransformLat)
      .fn("TransformLon", &MapConverter::TransformLon)
      .fn("WGS84ToGCJ02", &Pair<&MapConverter::WGS84ToGCJ02>)
      .fn("GCJ02ToWGS84", &Pair<&MapConverter::GCJ02ToWGS84>)
      .fn("GCJ02ToWGS84Exact", &Pair<&MapConverter::GCJ02ToWGS84Exact>)
      .fn("GCJ02ToBD09", &Pair<&MapConverter::GCJ02ToBD09>)
      .fn("BD09ToGCJ02", &Pair<&MapConverter::BD09ToGCJ02>)
      .fn("WGS84ToBD09", &Pair<&MapConverter::WGS84ToBD09>)
      .fn("BD09ToWGS84", &Pair<&MapConverter::BD09ToWGS84>)
      .fn("Distance", &MapConverter::Distance);
}

// Binds the voice message side: the action codes, the agent component with its paths and id, and
// the facade whose functions scripts call.
void RegisterVoice(lua::Binder& b) {
  using YVoice::YVoiceAction;
  using YVoice::YVoiceAgent;
  b.enm<YVoiceAction>("YVoice.YVoiceAction")
      .value("Record", YVoiceAction::Record)
      .value("Play", YVoiceAction::Play)
      .value("Cancel", YVoiceAction::Cancel)
      .value("PlayEnd", YVoiceAction::PlayEnd)
      .value("PlaySuccess", YVoiceAction::PlaySuccess)
      .value("PlayFailure", YVoiceAction::PlayFailure);
  // Registered with engine::Behaviour as its base, unlike the room agent further down, which is
  // bound without a base. Instance needs no object, so it is the way for a script to reach the
  // agent from nothing.
  b.cls<YVoiceAgent, engine::Behaviour>("YVoice.YVoiceAgent")
      .fn("Instance", [] { return YVoiceAgent::Instance(); })
      .prop("m_root", &YVoiceAgent::m_root)
      .prop("m_recordpath", &YVoiceAgent::m_recordpath)
      .prop("m_downloadpath", &YVoiceAgent::m_downloadpath)
      .prop("recordPath", &YVoiceAgent::recordPath)
      .prop("yvoiceId", &YVoiceAgent::yvoiceId);
  // Each function is bound by its address, so its parameters follow the C++ declaration, and
  // changing them there changes what scripts must pass. The name "donwload" is spelled this way on
  // both sides, and scripts depend on the quoted one.
  b.cls<YVoiceExtend>("YVoiceExtend")
      .fn("init", &YVoiceExtend::init)
      .fn("login", &YVoiceExtend::login)
      .fn("logout", &YVoiceExtend::logout)
      .fn("stop", &YVoiceExtend::stop)
      .fn("recordStart", &YVoiceExtend::recordStart)
      .fn("endRecord", &YVoiceExtend::endRecord)
      .fn("play", &YVoiceExtend::play)
      .fn("donwload", &YVoiceExtend::donwload)
      .fn("playFile", &YVoiceExtend::playFile)
      .fn("stopPlayFile", &YVoiceExtend::stopPlayFile)
      .fn("Release", &YVoiceExtend::Release);
}

void RegisterVoiceRoom(lua::Binder& b) {
  using YVCloudVoice::YVCloudVoiceAction;
  // These values arrive in scripts as plain integers, as the first argument after the
  // onCallRTVoiceMsg command, and scripts compare them with this enum. The plural PausePlayAudios
  // and StartPlayAudios answer the call that names no user, while the singular ones answer the
  // calls for one user id and carry that id along.
  b.enm<YVCloudVoiceAction>("YVCloudVoiceAction")
      .value("JoinRoom", YVCloudVoiceAction::JoinRoom)
      .value("ExitRoom", YVCloudVoiceAction::ExitRoom)
      .value("ChatMicOn", YVCloudVoiceAction::ChatMicOn)
      .value("ChatMicOff", YVCloudVoiceAction::ChatMicOff)
      .value("JoinRoomLoginNotify", YVCloudVoiceAction::JoinRoomLoginNotify)
      .value("ExitRoomLoginNotify", YVCloudVoiceAction::ExitRoomLoginNotify)
      .value("PausePlayAudios", YVCloudVoiceAction::PausePlayAudios)
      .value("StartPlayAudios", YVCloudVoiceAction::StartPlayAudios)
      .value("PausePlayAudio", YVCloudVoiceAction::PausePlayAudio)
      .value("StartPlayAudio", YVCloudVoiceAction::StartPlayAudio)
      .value("MicQueryList", YVCloudVoiceAction::MicQueryList);
  // Returns the address, so that scripts work on the one shared agent and not on a copy. The
  // pointer stays good for the whole run, because the agent is a function-local static and Reset
  // overwrites it in place. The isinit and isJoinRoom flags are set by the reply handlers, so a
  // script that reads them before the reply arrives sees the older state.
  b.cls<YVCloudVoiceAgent>("YVCloudVoiceAgent")
      .fn("instance", [] { return &YVCloudVoiceAgent::instance(); })
      .prop("isinit", &YVCloudVoiceAgent::isinit)
      .prop("isJoinRoom", &YVCloudVoiceAgent::isJoinRoom)
      .sprop("yvoiceId", [] { return YVCloudVoiceAgent::yvoiceId; });
  b.cls<YVCloudVoiceExtendr>("YVCloudVoiceExtendr")
      .fn("init", &YVCloudVoiceExtendr::init)
      .fn("CheckInit", &YVCloudVoiceExtendr::CheckInit)
      .fn("CheckInRoom", &YVCloudVoiceExtendr::CheckInRoom)
      .fn("JoinRoom", &YVCloudVoiceExtendr::JoinRoom)
      .fn("ExitRoom", &YVCloudVoiceExtendr::ExitRoom)
      .fn("ChatMic", &YVCloudVoiceExtendr::ChatMic)
      .fn("PausePlayAudio", &YVCloudVoiceExtendr::PausePlayAudio)
      .fn("PausePlayAudioWithUserId", &YVCloudVoiceExtendr::PausePlayAudioWithUserId)
      .fn("StartPlayAudioWithUserId", &YVCloudVoiceExtendr::StartPlayAudioWithUserId)
      .fn("MicQueryList", &YVCloudVoiceExtendr::MicQueryList);
}

}  // namespace

// The three helpers are private to this source, so this is the single way in, and a new group of
// bindings reaches scripts only when it is called from here.
void RegisterVoiceLocationBindings(lua::Binder& b) {
  RegisterLocation(b);
  RegisterVoice(b);
  RegisterVoiceRoom(b);
}
