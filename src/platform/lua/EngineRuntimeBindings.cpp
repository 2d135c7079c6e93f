// Time, the application, screen, system information, the log, input and layer masks for scripts.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Input.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Screen.h"
#include "platform/engine/SystemInfo.h"
#include "platform/engine/Time.h"
#include "platform/engine/Vector3.h"
#include "platform/lua/EngineBindingParts.h"

namespace lua::detail {
namespace {

using namespace engine;

// What Debug.Log prints for a value: texts as they are, numbers as Lua writes them, booleans as
// "True"/"False" and nil as "Null", the way the engine's console shows them.
std::string LogText(const Any& v) {
  // The storage is a std::variant. std::get_if answers null for a type that is not held, so the
  // tests below work as a chain in which one branch at most applies.
  const auto& s = v.storage();
  if (v.isNil()) return "Null";
  if (const bool* b = std::get_if<bool>(&s)) return *b ? "True" : "False";
  // Returned untouched, so the text "1.0" stays "1.0" and does not go through the number
  // formatting below.
  if (const std::string* t = std::get_if<std::string>(&s)) return *t;
  // Whole doubles print without a fraction or an exponent: 3.0 gives "3", -0.0 gives "0" and
  // 123456789012345.0 keeps all its digits, which %.14g would round into exponent form. 2.5 fails
  // the whole-number test and prints as "2.5". The limits are exclusive, so 1e15 itself goes to
  // %.14g and prints as "1e+15".
  if (const double* d = std::get_if<double>(&s)) {
    // 64 bytes leave ample room: the whole-number branch writes at most 15 digits and a sign, and
    // %.14g stays under 25 characters.
    char buf[64];
    // The range is checked before the cast: NaN, infinities and huge values print as %g.
    if (*d > -1e15 && *d < 1e15 && *d == static_cast<double>(static_cast<long long>(*d)))
      std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(*d));
    else
      std::snprintf(buf, sizeof buf, "%.14g", *d);
    return buf;
  }
  // Numbers that arrive in a narrower or integer type share one format. 14 significant digits show
  // any int32_t in full. A float shows the value it really holds, so 0.1f prints as
  // "0.10000000149012" and 0.5f as "0.5".
  if (std::holds_alternative<int32_t>(s) || std::holds_alternative<int64_t>(s) || std::holds_alternative<float>(s)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14g", v.number());
    return buf;
  }
  // Whatever the variant holds beyond the cases above gets this fixed text, so logging it does not
  // fail, but its contents are not shown.
  return "(object)";
}

}  // namespace

// These classes are reached through the class name instead of an instance, so their members are
// registered as static properties and functions. Each enum is registered just ahead of the class
// it belongs with.
void RegisterEngineRuntime(Binder& b) {
  // The clocks and the frame count are read-only. Scripts can write three settings:
  // fixedDeltaTime, maximumDeltaTime and timeScale. Every getter is a function that asks the
  // engine, not a value stored at registration, because the numbers change while the game runs.
  b.cls<Time>("Time")
      .sprop("deltaTime", [] { return Time::deltaTime(); })
      .sprop("unscaledDeltaTime", [] { return Time::unscaledDeltaTime(); })
      .sprop("smoothDeltaTime", [] { return Time::smoothDeltaTime(); })
      .sprop("time", [] { return Time::time(); })
      .sprop("unscaledTime", [] { return Time::unscaledTime(); })
      .sprop("fixedTime", [] { return Time::fixedTime(); })
      .sprop("realtimeSinceStartup", [] { return Time::realtimeSinceStartup(); })
      .sprop("timeSinceLevelLoad", [] { return Time::timeSinceLevelLoad(); })
      .sprop("frameCount", [] { return Time::frameCount(); })
      .sprop(
          "fixedDeltaTime", [] { return Time::fixedDeltaTime(); }, [](float s) { Time::fixedDeltaTime(s); })
      .sprop(
          "maximumDeltaTime", [] { return Time::maximumDeltaTime(); }, [](float s) { Time::maximumDeltaTime(s); })
      .sprop(
          "timeScale", [] { return Time::timeScale(); }, [](float s) { Time::timeScale(s); });

  // Values for Screen.orientation, whose getter and setter both use this enum. The separate
  // autorotate flags on Screen are plain booleans.
  b.enm<ScreenOrientation>("ScreenOrientation")
      .value("Unknown", ScreenOrientation::Unknown)
      .value("Portrait", ScreenOrientation::Portrait)
      .value("PortraitUpsideDown", ScreenOrientation::PortraitUpsideDown)
      .value("LandscapeLeft", ScreenOrientation::LandscapeLeft)
      .value("LandscapeRight", ScreenOrientation::LandscapeRight)
      .value("AutoRotation", ScreenOrientation::AutoRotation);
  // Named values for Screen.sleepTimeout. They are constants on a class and not an enum, because
  // that property is a plain int32_t and takes other numbers as well.
  b.cls<SleepTimeout>("SleepTimeout")
      .constant("NeverSleep", SleepTimeout::NeverSleep)
      .constant("SystemSetting", SleepTimeout::SystemSetting);
  // width, height, dpi and fullScreen cannot be assigned; a script changes the size and mode
  // through SetResolution. Its last argument is true when left out, so SetResolution(1280, 720)
  // asks for full screen and a window needs an explicit false.
  b.cls<Screen>("Screen")
      .sprop("width", [] { return Screen::width(); })
      .sprop("height", [] { return Screen::height(); })
      .sprop("dpi", [] { return Screen::dpi(); })
      .sprop("fullScreen", [] { return Screen::fullScreen(); })
      .sprop(
          "orientation", [] { return Screen::orientation(); }, [](ScreenOrientation o) { Screen::orientation(o); })
      .sprop(
          "sleepTimeout", [] { return Screen::sleepTimeout(); }, [](int32_t v) { Screen::sleepTimeout(v); })
      .sprop(
          "autorotateToPortrait", [] { return Screen::autorotateToPortrait(); },
          [](bool v) { Screen::autorotateToPortrait(v); })
      .sprop(
          "autorotateToPortraitUpsideDown", [] { return Screen::autorotateToPortraitUpsideDown(); },
          [](bool v) { Screen::autorotateToPortraitUpsideDown(v); })
      .sprop(
          "autorotateToLandscapeLeft", [] { return Screen::autorotateToLandscapeLeft(); },
          [](bool v) { Screen::autorotateToLandscapeLeft(v); })
      .sprop(
          "autorotateToLandscapeRight", [] { return Screen::autorotateToLandscapeRight(); },
          [](bool v) { Screen::autorotateToLandscapeRight(v); })
      .fn(
          "SetResolution", [](int32_t w, int32_t h, bool full) { Screen::SetResolution(w, h, full); }, true);

  // The script names differ from the C++ ones in two places: the enum is Platform in C++, and
  // IPhone is shown as IPhonePlayer. Scripts compare Application.platform with these names, so
  // renaming one breaks such comparisons.
  b.enm<Platform>("RuntimePlatform")
      .value("Android", Platform::Android)
      .value("IPhonePlayer", Platform::IPhone)
      .value("WindowsPlayer", Platform::WindowsPlayer)
      .value("LinuxPlayer", Platform::LinuxPlayer)
      .value("Editor", Platform::Editor);
  // Only targetFrameRate and runInBackground can be written, and their setters go to engine
  // functions with a Set prefix instead of an overload of the getter. The paths, version and
  // identifier are read-only.
  b.cls<Application>("Application")
      .sprop("platform", [] { return Application::platform(); })
      .sprop("isPlaying", [] { return Application::isPlaying(); })
      .sprop("isMobilePlatform", [] { return Application::isMobilePlatform(); })
      .sprop("isEditor", [] { return Application::isEditor(); })
      .sprop("isFocused", [] { return Application::isFocused(); })
      .sprop("persistentDataPath", [] { return Application::persistentDataPath(); })
      .sprop("dataPath", [] { return Application::dataPath(); })
      .sprop("streamingAssetsPath", [] { return Application::streamingAssetsPath(); })
      .sprop("temporaryCachePath", [] { return Application::temporaryCachePath(); })
      .sprop("version", [] { return Application::version(); })
      .sprop("identifier", [] { return Application::identifier(); })
      .sprop(
          "targetFrameRate", [] { return Application::targetFrameRate(); },
          [](int32_t fps) { Application::SetTargetFrameRate(fps); })
      .sprop(
          "runInBackground", [] { return Application::runInBackground(); },
          [](bool v) { Application::SetRunInBackground(v); })
      .fn("Quit", [] { Application::Quit(); })
      .fn("OpenURL", [](const std::string& url) { Application::OpenURL(url); });

  // Facts about the device and its system, with no setters.
  b.cls<SystemInfo>("SystemInfo")
      .sprop("deviceUniqueIdentifier", [] { return SystemInfo::deviceUniqueIdentifier(); })
      .sprop("deviceModel", [] { return SystemInfo::deviceModel(); })
      .sprop("deviceName", [] { return SystemInfo::deviceName(); })
      .sprop("operatingSystem", [] { return SystemInfo::operatingSystem(); });

  // None of the Debug functions below takes this enum; there the level follows from which function
  // is called.
  b.enm<LogType>("LogType")
      .value("Error", LogType::Error)
      .value("Assert", LogType::Assert)
      .value("Warning", LogType::Warning)
      .value("Log", LogType::Log)
      .value("Exception", LogType::Exception);
  // The parameter is Any so that a script can log a value of any kind, nil included. LogText turns
  // it into text first, and the engine's log receives only strings.
  b.cls<Debug>("Debug")
      .fn("Log", [](Any v) { Debug::Log(LogText(v)); })
      .fn("LogWarning", [](Any v) { Debug::LogWarning(LogText(v)); })
      .fn("LogError", [](Any v) { Debug::LogError(LogText(v)); })
      .fn("LogException", [](Any v) { Debug::LogException(LogText(v)); });
}

void RegisterEngineInput(Binder& b) {
  // The handle is kept in a variable because the values are added one by one in the loop.
  auto keys = b.enm<KeyCode>("KeyCode");
  // The names come from the engine's own key table, so a key added to that table reaches scripts
  // without a change here.
  for (const auto& e : KeyCodes()) keys.value(e.name, e.code);
  // The phase of a Touch. InputSimulator.Touch takes the same enum, so scripts use these names to
  // simulate touches too.
  b.enm<TouchPhase>("TouchPhase")
      .value("Began", TouchPhase::Began)
      .value("Moved", TouchPhase::Moved)
      .value("Stationary", TouchPhase::Stationary)
      .value("Ended", TouchPhase::Ended)
      .value("Canceled", TouchPhase::Canceled);
  // Touch is plain data, so its fields are bound directly by member pointer and need no lambdas.
  // Scripts get touches from Input.GetTouch and Input.touches.
  b.cls<Touch>("Touch")
      .prop("fingerId", &Touch::fingerId)
      .prop("position", &Touch::position)
      .prop("rawPosition", &Touch::rawPosition)
      .prop("deltaPosition", &Touch::deltaPosition)
      .prop("deltaTime", &Touch::deltaTime)
      .prop("tapCount", &Touch::tapCount)
      .prop("phase", &Touch::phase);
  // The three key queries are each registered twice, once for a KeyCode and once for a key name,
  // and the type of the argument picks the form. The names arrive as string_view, which does not
  // own its text, so they are good only for the length of the call. Mouse buttons and touch
  // indexes are plain integers. Everything registered as a property here is read-only.
  b.cls<Input>("Input")
      .fn("GetKey", [](KeyCode k) { return Input::GetKey(k); })
      .fn("GetKey", [](std::string_view n) { return Input::GetKey(n); })
      .fn("GetKeyDown", [](KeyCode k) { return Input::GetKeyDown(k); })
      .fn("GetKeyDown", [](std::string_view n) { return Input::GetKeyDown(n); })
      .fn("GetKeyUp", [](KeyCode k) { return Input::GetKeyUp(k); })
      .fn("GetKeyUp", [](std::string_view n) { return Input::GetKeyUp(n); })
      .fn("GetMouseButton", [](int32_t btn) { return Input::GetMouseButton(btn); })
      .fn("GetMouseButtonDown", [](int32_t btn) { return Input::GetMouseButtonDown(btn); })
      .fn("GetMouseButtonUp", [](int32_t btn) { return Input::GetMouseButtonUp(btn); })
      .fn("GetTouch", [](int32_t i) { return Input::GetTouch(i); })
      .fn("GetAxis", [](std::string_view n) { return Input::GetAxis(n); })
      .fn("GetAxisRaw", [](std::string_view n) { return Input::GetAxisRaw(n); })
      .fn("ResetInputAxes", [] { Input::ResetInputAxes(); })
      .sprop("anyKey", [] { return Input::anyKey(); })
      .sprop("anyKeyDown", [] { return Input::anyKeyDown(); })
      .sprop("mousePosition", [] { return Input::mousePosition(); })
      .sprop("mouseScrollDelta", [] { return Input::mouseScrollDelta(); })
      .sprop("touchCount", [] { return Input::touchCount(); })
      .sprop("touches", [] { return Input::touches(); })
      .sprop("touchSupported", [] { return Input::touchSupported(); })
      .sprop("multiTouchEnabled", [] { return Input::multiTouchEnabled(); });
}

void RegisterEngineLayers(Binder& b) {
  // A script can build a mask from an integer and read it back through value. NameToLayer and
  // LayerToName convert one layer at a time, while GetMask takes a whole list of names.
  b.cls<LayerMask>("LayerMask")
      .ctor<int32_t>()
      .prop("value", &LayerMask::value)
      .fn("NameToLayer", [](std::string_view n) { return LayerMask::NameToLayer(n); })
      .fn("LayerToName", [](int32_t l) { return LayerMask::LayerToName(l); })
      .fn("GetMask", [](std::vector<std::string> names) { return LayerMask::GetMask(names); });
  // Assigning gravity goes through SetGravity. IgnoreLayerCollision passes true when the last
  // argument is left out, so IgnoreLayerCollision(8, 9) makes the two layers ignore each other and
  // a third argument of false undoes it.
  b.cls<Physics>("Physics")
      .sprop(
          "gravity", [] { return Physics::gravity(); }, [](const Vector3& g) { Physics::SetGravity(g); })
      .fn(
          "IgnoreLayerCollision",
          [](int32_t a, int32_t c, bool ignore) { Physics::IgnoreLayerCollision(a, c, ignore); }, true)
      .fn("GetIgnoreLayerCollision", [](int32_t a, int32_t c) { return Physics::GetIgnoreLayerCollision(a, c); });
}

}  // namespace lua::detail
