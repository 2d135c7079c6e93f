#include "platform/lua/EngineBindings.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Screen.h"
#include "platform/engine/SystemInfo.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/lua/AnimBindings.h"
#include "platform/lua/CameraBindings.h"
#include "platform/lua/EnvironmentBindings.h"
#include "platform/lua/EventBindings.h"
#include "platform/lua/RenderBindings.h"
#include "platform/lua/SkeletonBindings.h"
#include "platform/lua/UIBindings.h"

namespace lua {
namespace {

using namespace engine;

// What Debug.Log prints for a value: texts as they are, numbers as Lua writes them, booleans as
// "True"/"False" and nil as "Null", the way the engine's console shows them.
std::string LogText(const Any& v) {
  const auto& s = v.storage();
  if (v.isNil()) return "Null";
  if (const bool* b = std::get_if<bool>(&s)) return *b ? "True" : "False";
  if (const std::string* t = std::get_if<std::string>(&s)) return *t;
  if (const double* d = std::get_if<double>(&s)) {
    char buf[64];
    // The range is checked before the cast: NaN, infinities and huge values print as %g.
    if (*d > -1e15 && *d < 1e15 && *d == static_cast<double>(static_cast<long long>(*d)))
      std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(*d));
    else
      std::snprintf(buf, sizeof buf, "%.14g", *d);
    return buf;
  }
  if (std::holds_alternative<int32_t>(s) || std::holds_alternative<int64_t>(s) || std::holds_alternative<float>(s)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14g", v.number());
    return buf;
  }
  return "(object)";
}

// Arithmetic, comparison and text metamethods for the vector value classes, written in Lua over
// the bound methods so that `a + b`, `v * 2` and `a == b` read as scripts expect.
void AddOperators(lua_State* L, const char* className, const char* chunk) {
  if (luaL_loadstring(L, chunk) != LUA_OK) throw LuaError(lua_tostring(L, -1));
  ClassInfo* ci = nullptr;
  for (auto& c : StateCore::From(L)->classes) {
    if (c->name == className) ci = c.get();
  }
  if (ci == nullptr) throw LuaError(std::string("no class ") + className);
  lua_rawgeti(L, LUA_REGISTRYINDEX, ci->metatable);
  if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
    std::string err = lua_tostring(L, -1);
    lua_pop(L, 1);
    throw LuaError(err);
  }
}

constexpr const char* kVector3Ops = R"lua(
  local mt = ...
  local V = Vector3.New
  mt.__add = function(a, b) return V(a.x + b.x, a.y + b.y, a.z + b.z) end
  mt.__sub = function(a, b) return V(a.x - b.x, a.y - b.y, a.z - b.z) end
  mt.__unm = function(a) return V(-a.x, -a.y, -a.z) end
  mt.__mul = function(a, b)
    if type(a) == "number" then return V(b.x * a, b.y * a, b.z * a) end
    return V(a.x * b, a.y * b, a.z * b)
  end
  mt.__div = function(a, d) return V(a.x / d, a.y / d, a.z / d) end
  mt.__eq = function(a, b) return a:Equals(b) end
  mt.__tostring = function(a) return string.format("(%.2f, %.2f, %.2f)", a.x, a.y, a.z) end
)lua";

constexpr const char* kVector2Ops = R"lua(
  local mt = ...
  local V = Vector2.New
  mt.__add = function(a, b) return V(a.x + b.x, a.y + b.y) end
  mt.__sub = function(a, b) return V(a.x - b.x, a.y - b.y) end
  mt.__unm = function(a) return V(-a.x, -a.y) end
  mt.__mul = function(a, b)
    if type(a) == "number" then return V(b.x * a, b.y * a) end
    return V(a.x * b, a.y * b)
  end
  mt.__div = function(a, d) return V(a.x / d, a.y / d) end
  mt.__eq = function(a, b) return a:Equals(b) end
  mt.__tostring = function(a) return string.format("(%.2f, %.2f)", a.x, a.y) end
)lua";

constexpr const char* kQuaternionOps = R"lua(
  local mt = ...
  mt.__mul = function(a, b) return a:Mul(b) end
  mt.__eq = function(a, b) return a:Equals(b) end
  mt.__tostring = function(q) return string.format("(%.5f, %.5f, %.5f, %.5f)", q.x, q.y, q.z, q.w) end
)lua";

void RegisterMath(Binder& b) {
  b.cls<Vector3>("Vector3")
      .ctor<>()
      .ctorWith<float, float, float>(0.0f)
      .prop("x", &Vector3::x)
      .prop("y", &Vector3::y)
      .prop("z", &Vector3::z)
      .prop("magnitude", [](const Vector3& v) { return v.magnitude(); })
      .prop("sqrMagnitude", [](const Vector3& v) { return v.sqrMagnitude(); })
      .prop("normalized", [](const Vector3& v) { return v.normalized(); })
      .method("Set", [](Vector3& v, float x, float y, float z) { v = Vector3(x, y, z); })
      .method("Equals", [](const Vector3& a, const Vector3& o) { return a == o; })
      .method("Clone", [](const Vector3& v) { return v; })
      .sprop("zero", [] { return Vector3::zero(); })
      .sprop("one", [] { return Vector3::one(); })
      .sprop("up", [] { return Vector3::up(); })
      .sprop("down", [] { return Vector3::down(); })
      .sprop("left", [] { return Vector3::left(); })
      .sprop("right", [] { return Vector3::right(); })
      .sprop("forward", [] { return Vector3::forward(); })
      .sprop("back", [] { return Vector3::back(); })
      .fn("Distance", [](const Vector3& a, const Vector3& c) { return Vector3::Distance(a, c); })
      .fn("Dot", [](const Vector3& a, const Vector3& c) { return Vector3::Dot(a, c); })
      .fn("Cross", [](const Vector3& a, const Vector3& c) { return Vector3::Cross(a, c); })
      .fn("Lerp", [](const Vector3& a, const Vector3& c, float t) { return Vector3::Lerp(a, c, t); })
      .fn("MoveTowards", [](const Vector3& a, const Vector3& c, float d) { return Vector3::MoveTowards(a, c, d); })
      .fn("Scale", [](const Vector3& a, const Vector3& c) { return Vector3::Scale(a, c); })
      .fn("Angle", [](const Vector3& a, const Vector3& c) { return Vector3::Angle(a, c); })
      .fn("Normalize", [](const Vector3& a) { return Vector3::Normalize(a); });

  b.cls<Vector2>("Vector2")
      .ctor<>()
      .ctor<float, float>()
      .prop("x", &Vector2::x)
      .prop("y", &Vector2::y)
      .prop("magnitude", [](const Vector2& v) { return v.magnitude(); })
      .prop("normalized", [](const Vector2& v) { return v.normalized(); })
      .method("Set", [](Vector2& v, float x, float y) { v = Vector2(x, y); })
      .method("Equals", [](const Vector2& a, const Vector2& o) { return a == o; })
      .sprop("zero", [] { return Vector2::zero(); })
      .sprop("one", [] { return Vector2::one(); })
      .sprop("up", [] { return Vector2::up(); })
      .sprop("right", [] { return Vector2::right(); })
      .fn("Distance", [](const Vector2& a, const Vector2& c) { return Vector2::Distance(a, c); })
      .fn("Lerp", [](const Vector2& a, const Vector2& c, float t) { return Vector2::Lerp(a, c, t); });

  b.cls<Quaternion>("Quaternion")
      .ctor<>()
      .ctor<float, float, float, float>()
      .prop("x", &Quaternion::x)
      .prop("y", &Quaternion::y)
      .prop("z", &Quaternion::z)
      .prop("w", &Quaternion::w)
      .prop("eulerAngles", [](const Quaternion& q) { return q.eulerAngles(); })
      .method("Mul", [](const Quaternion& a, const Quaternion& c) { return a * c; })
      .method("MulVec3", [](const Quaternion& a, const Vector3& v) { return a * v; })
      .method("Equals", [](const Quaternion& a, const Quaternion& o) { return a == o; })
      .sprop("identity", [] { return Quaternion::identity(); })
      .fn("Euler", [](float x, float y, float z) { return Quaternion::Euler(x, y, z); })
      .fn("Euler", [](const Vector3& e) { return Quaternion::Euler(e); })
      .fn("AngleAxis", [](float angle, const Vector3& axis) { return Quaternion::AngleAxis(angle, axis); })
      .fn("LookRotation", [](const Vector3& f) { return Quaternion::LookRotation(f); })
      .fn("Angle", [](const Quaternion& a, const Quaternion& c) { return Quaternion::Angle(a, c); })
      .fn("Slerp", [](const Quaternion& a, const Quaternion& c, float t) { return Quaternion::Slerp(a, c, t); })
      .fn("Inverse", [](const Quaternion& q) { return Quaternion::Inverse(q); });

  AddOperators(b.L(), "Vector3", kVector3Ops);
  AddOperators(b.L(), "Vector2", kVector2Ops);
  AddOperators(b.L(), "Quaternion", kQuaternionOps);
}

void RegisterObjects(Binder& b) {
  b.cls<Object>("UnityEngine.Object")
      .prop(
          "name", [](const Object& o) { return o.name(); }, [](Object& o, std::string n) { o.name(std::move(n)); })
      .method("GetInstanceID", [](const Object& o) { return o.GetInstanceID(); })
      .fn(
          "Destroy", [](Object* o, float delay) { Object::Destroy(o, delay); }, 0.0f)
      .fn("DestroyImmediate", [](Object* o) { Object::DestroyImmediate(o); })
      .fn("DontDestroyOnLoad", [](Object* o) { Object::DontDestroyOnLoad(o); })
      .fn(
          "Instantiate", [](GameObject* original, Transform* parent) { return Object::Instantiate(original, parent); },
          static_cast<Transform*>(nullptr));

  b.cls<GameObject, Object>("GameObject")
      .fn(
          "New", [](std::string name) { return GameObject::Create(std::move(name)); }, std::string("New Game Object"))
      .fn("Find", [](const std::string& name) { return GameObject::Find(name); })
      .fn("FindWithTag", [](const std::string& tag) { return GameObject::FindWithTag(tag); })
      .fn("FindGameObjectWithTag", [](const std::string& tag) { return GameObject::FindWithTag(tag); })
      .fn("FindGameObjectsWithTag", [](const std::string& tag) { return GameObject::FindGameObjectsWithTag(tag); })
      .prop("transform", [](const GameObject& g) { return g.transform(); })
      .prop("gameObject", [](GameObject& g) { return &g; })
      .prop(
          "tag", [](const GameObject& g) { return g.tag(); }, [](GameObject& g, std::string t) { g.tag(std::move(t)); })
      .prop(
          "layer", [](const GameObject& g) { return g.layer(); }, [](GameObject& g, int32_t l) { g.layer(l); })
      .prop("activeSelf", [](const GameObject& g) { return g.activeSelf(); })
      .prop("activeInHierarchy", [](const GameObject& g) { return g.activeInHierarchy(); })
      .method("SetActive", [](GameObject& g, bool v) { g.SetActive(v); })
      .method("CompareTag", [](const GameObject& g, const std::string& t) { return g.CompareTag(t); })
      .method("GetComponent", [](const GameObject& g, const std::string& type) { return g.GetComponent(type); })
      // This object first, then its descendants depth-first (inactive ones only when asked).
      .method(
          "GetComponentInChildren",
          [](const GameObject& g, const std::string& type, bool includeInactive) {
            Component* found = nullptr;
            g.VisitTree(includeInactive, [&](const GameObject* go) {
              found = go->GetComponent(type);
              return found == nullptr;
            });
            return found;
          },
          false)
      .method("AddComponent", [](GameObject& g, const std::string& type) { return g.AddComponent(type); });

  b.cls<Component, Object>("Component")
      .prop("gameObject", [](const Component& c) { return c.gameObject(); })
      .prop("transform", [](const Component& c) { return c.transform(); })
      .prop("tag", [](const Component& c) { return c.tag(); })
      .method("CompareTag", [](const Component& c, const std::string& t) { return c.CompareTag(t); })
      .method("GetComponent", [](const Component& c, const std::string& type) {
        GameObject* go = c.gameObject();
        return go != nullptr ? go->GetComponent(type) : nullptr;
      });

  b.cls<Behaviour, Component>("Behaviour")
      .prop(
          "enabled", [](const Behaviour& c) { return c.enabled(); }, [](Behaviour& c, bool v) { c.enabled(v); })
      .prop("isActiveAndEnabled", [](const Behaviour& c) { return c.isActiveAndEnabled(); });

  b.enm<Space>("Space").value("World", Space::World).value("Self", Space::Self);

  b.cls<Transform, Component>("Transform")
      .prop(
          "position", [](const Transform& t) { return t.position(); },
          [](Transform& t, const Vector3& v) { t.position(v); })
      .prop(
          "localPosition", [](const Transform& t) { return t.localPosition(); },
          [](Transform& t, const Vector3& v) { t.localPosition(v); })
      .prop(
          "rotation", [](const Transform& t) { return t.rotation(); },
          [](Transform& t, const Quaternion& q) { t.rotation(q); })
      .prop(
          "localRotation", [](const Transform& t) { return t.localRotation(); },
          [](Transform& t, const Quaternion& q) { t.localRotation(q); })
      .prop(
          "eulerAngles", [](const Transform& t) { return t.eulerAngles(); },
          [](Transform& t, const Vector3& v) { t.eulerAngles(v); })
      .prop(
          "localEulerAngles", [](const Transform& t) { return t.localEulerAngles(); },
          [](Transform& t, const Vector3& v) { t.localEulerAngles(v); })
      .prop(
          "localScale", [](const Transform& t) { return t.localScale(); },
          [](Transform& t, const Vector3& v) { t.localScale(v); })
      .prop("lossyScale", [](const Transform& t) { return t.lossyScale(); })
      .prop("forward", [](const Transform& t) { return t.forward(); })
      .prop("right", [](const Transform& t) { return t.right(); })
      .prop("up", [](const Transform& t) { return t.up(); })
      .prop(
          "parent", [](const Transform& t) { return t.parent(); }, [](Transform& t, Transform* p) { t.parent(p); })
      .prop("root", [](const Transform& t) { return t.root(); })
      .prop("childCount", [](const Transform& t) { return t.childCount(); })
      .method(
          "SetParent", [](Transform& t, Transform* p, bool stays) { t.SetParent(p, stays); }, true)
      .method("GetChild", [](const Transform& t, int32_t i) { return t.GetChild(i); })
      .method("Find", [](const Transform& t, const std::string& path) { return t.Find(path); })
      .method("IsChildOf", [](const Transform& t, Transform* a) { return t.IsChildOf(a); })
      .method("GetSiblingIndex", [](const Transform& t) { return t.GetSiblingIndex(); })
      .method("SetSiblingIndex", [](Transform& t, int32_t i) { t.SetSiblingIndex(i); })
      .method("SetAsFirstSibling", [](Transform& t) { t.SetAsFirstSibling(); })
      .method("SetAsLastSibling", [](Transform& t) { t.SetAsLastSibling(); })
      .method("DetachChildren", [](Transform& t) { t.DetachChildren(); })
      .method(
          "Translate", [](Transform& t, const Vector3& v, Space s) { t.Translate(v, s); }, Space::Self)
      .method("Translate", [](Transform& t, float x, float y, float z) { t.Translate(Vector3(x, y, z)); })
      .method(
          "Rotate", [](Transform& t, const Vector3& e, Space s) { t.Rotate(e, s); }, Space::Self)
      .method("Rotate", [](Transform& t, float x, float y, float z) { t.Rotate(Vector3(x, y, z)); })
      .method("LookAt", [](Transform& t, const Vector3& p) { t.LookAt(p); })
      .method("LookAt", [](Transform& t, Transform* target) { t.LookAt(target); })
      .method("TransformPoint", [](const Transform& t, const Vector3& p) { return t.TransformPoint(p); })
      .method("InverseTransformPoint", [](const Transform& t, const Vector3& p) { return t.InverseTransformPoint(p); })
      .method("TransformDirection", [](const Transform& t, const Vector3& d) { return t.TransformDirection(d); });
}

void RegisterRuntime(Binder& b) {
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

  b.enm<ScreenOrientation>("ScreenOrientation")
      .value("Unknown", ScreenOrientation::Unknown)
      .value("Portrait", ScreenOrientation::Portrait)
      .value("PortraitUpsideDown", ScreenOrientation::PortraitUpsideDown)
      .value("LandscapeLeft", ScreenOrientation::LandscapeLeft)
      .value("LandscapeRight", ScreenOrientation::LandscapeRight)
      .value("AutoRotation", ScreenOrientation::AutoRotation);
  b.cls<SleepTimeout>("SleepTimeout")
      .constant("NeverSleep", SleepTimeout::NeverSleep)
      .constant("SystemSetting", SleepTimeout::SystemSetting);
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

  b.enm<Platform>("RuntimePlatform")
      .value("Android", Platform::Android)
      .value("IPhonePlayer", Platform::IPhone)
      .value("WindowsPlayer", Platform::WindowsPlayer)
      .value("LinuxPlayer", Platform::LinuxPlayer)
      .value("Editor", Platform::Editor);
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

  b.cls<SystemInfo>("SystemInfo")
      .sprop("deviceUniqueIdentifier", [] { return SystemInfo::deviceUniqueIdentifier(); })
      .sprop("deviceModel", [] { return SystemInfo::deviceModel(); })
      .sprop("deviceName", [] { return SystemInfo::deviceName(); })
      .sprop("operatingSystem", [] { return SystemInfo::operatingSystem(); });

  b.enm<LogType>("LogType")
      .value("Error", LogType::Error)
      .value("Assert", LogType::Assert)
      .value("Warning", LogType::Warning)
      .value("Log", LogType::Log)
      .value("Exception", LogType::Exception);
  b.cls<Debug>("Debug")
      .fn("Log", [](Any v) { Debug::Log(LogText(v)); })
      .fn("LogWarning", [](Any v) { Debug::LogWarning(LogText(v)); })
      .fn("LogError", [](Any v) { Debug::LogError(LogText(v)); })
      .fn("LogException", [](Any v) { Debug::LogException(LogText(v)); });
}

void RegisterInput(Binder& b) {
  auto keys = b.enm<KeyCode>("KeyCode");
  for (const auto& e : KeyCodes()) keys.value(e.name, e.code);
  b.enm<TouchPhase>("TouchPhase")
      .value("Began", TouchPhase::Began)
      .value("Moved", TouchPhase::Moved)
      .value("Stationary", TouchPhase::Stationary)
      .value("Ended", TouchPhase::Ended)
      .value("Canceled", TouchPhase::Canceled);
  b.cls<Touch>("Touch")
      .prop("fingerId", &Touch::fingerId)
      .prop("position", &Touch::position)
      .prop("rawPosition", &Touch::rawPosition)
      .prop("deltaPosition", &Touch::deltaPosition)
      .prop("deltaTime", &Touch::deltaTime)
      .prop("tapCount", &Touch::tapCount)
      .prop("phase", &Touch::phase);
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

void RegisterLayers(Binder& b) {
  b.cls<LayerMask>("LayerMask")
      .ctor<int32_t>()
      .prop("value", &LayerMask::value)
      .fn("NameToLayer", [](std::string_view n) { return LayerMask::NameToLayer(n); })
      .fn("LayerToName", [](int32_t l) { return LayerMask::LayerToName(l); })
      .fn("GetMask", [](std::vector<std::string> names) { return LayerMask::GetMask(names); });
  b.cls<Physics>("Physics")
      .sprop(
          "gravity", [] { return Physics::gravity(); }, [](const Vector3& g) { Physics::SetGravity(g); })
      .fn(
          "IgnoreLayerCollision",
          [](int32_t a, int32_t c, bool ignore) { Physics::IgnoreLayerCollision(a, c, ignore); }, true)
      .fn("GetIgnoreLayerCollision", [](int32_t a, int32_t c) { return Physics::GetIgnoreLayerCollision(a, c); });
}

}  // namespace

void RegisterEngineBindings(Binder& b) {
  RegisterMath(b);
  RegisterObjects(b);
  RegisterRuntime(b);
  RegisterInput(b);
  RegisterLayers(b);
  RegisterRenderBindings(b);
  RegisterEnvironmentBindings(b);
  RegisterAnimBindings(b);
  RegisterCameraBindings(b);
  RegisterUIBindings(b);
  RegisterSkeletonBindings(b);
  RegisterEventBindings(b);
}

}  // namespace lua
