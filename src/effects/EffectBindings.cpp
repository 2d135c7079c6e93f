/*
 * Exposes the effect system to Lua and adapts script functions to the callback types used by the
 * C++ side. EffectData is bound as a class, while the enums, the manager, the path settings and
 * the effect components are registered for lookup by name through reflection. Members common to
 * the effect components come from one template that is applied to each type before its own extras
 * are added. Registration only builds these tables; the lambdas run later, when a script uses a
 * member.
 */
#include "effects/EffectBindings.h"

#include <memory>

#include "effects/EffectCommon.h"
#include "effects/EffectFactory.h"
#include "effects/EffectMgr.h"
#include "effects/EffectTransform.h"
#include "effects/LineEffect.h"
#include "effects/PathEffect.h"
#include "effects/PickUpEffect.h"
#include "effects/RevolutionEffect.h"
#include "effects/SimpleEffect.h"

// An invalid script function becomes an empty callback, so code that tests the callback sees that
// there is nothing to call instead of a wrapper that does nothing.
EffectPlayComplete EffectPlayCompleteOf(const EffectPlayCompleteFn& f) {
  if (!f.valid()) return nullptr;
  return [f](int32_t id, engine::GameObject* go) {
    // Tested again at call time, because the wrapper may be held long after it was made and the
    // script function can have become invalid by then.
    if (f.valid()) f(id, go);
  };
}

// Follows the same pattern for the begin callback, which passes on the id alone.
OnEffectBegin OnEffectBeginOf(const OnEffectBeginFn& f) {
  if (!f.valid()) return nullptr;
  return [f](int32_t id) {
    if (f.valid()) f(id);
  };
}

namespace {

using DataPtr = std::shared_ptr<EffectData>;

EffectActorRef ActorOf(engine::Transform* t) {
  return t != nullptr ? EffectActorRef::OfTransform(t) : EffectActorRef();
}

// T is the concrete effect type, so each lambda takes that type directly and the same names work
// on each effect class. A member added here appears on all the classes that call this below. The
// properties id and isCG have a setter; audioGuid and isFinish have only a getter, so scripts
// cannot assign them.
template <class T>
void EffectMembers(lua::ClassBuilder<T>& c) {
  c.prop(
       "id", [](T& e) { return e.id; }, [](T& e, int32_t v) { e.id = v; })
      .prop(
          "isCG", [](T& e) { return e.isCG; }, [](T& e, bool v) { e.isCG = v; })
      .prop("audioGuid", [](T& e) { return e.audioGuid; })
      .prop("isFinish", [](T& e) { return e.finished(); })
      .method("Execute", [](T& e) { e.Execute(); })
      .method("Dispose", [](T& e) { e.Dispose(); })
      .method("getIsDestroy", [](T& e) { return e.getIsDestroy(); })
      .method("ChangeColor", [](T& e, const engine::Color& c) { e.ChangeColor(c); })
      .method("ChangeRotate", [](T& e, const engine::Vector3& v) { e.ChangeRotate(v); })
      .method("EffectObject", [](T& e) { return e.effectObject(); })
      .method("Config", [](T& e) { return e.config(); });
}

}  // namespace

// The quoted names are what scripts use and are independent of the C++ identifiers. Renaming a C++
// member leaves scripts working as long as its string stays the same, while changing a string
// breaks the scripts that use it.
void RegisterEffectClassBindings(lua::Binder& b) {
  b.cls<EffectData>("EffectData")
      .fn("New", [] { return std::make_shared<EffectData>(); })
      .prop("uniqueID", &EffectData::uniqueID)
      .prop("id", &EffectData::id)
      .prop("etype", &EffectData::etype)
      .prop("eclass", &EffectData::eclass)
      .prop("audio", &EffectData::audio)
      .prop("volume", &EffectData::volume)
      .prop("audioLoop", &EffectData::audioLoop)
      .prop("bindtype", &EffectData::bindtype)
      .prop("anchor", &EffectData::anchor)
      .prop("bundle", &EffectData::bundle)
      .prop("duration", &EffectData::duration)
      .prop("offset_height", &EffectData::offset_height)
      .prop("offset_forward", &EffectData::offset_forward)
      .prop("shaker_force", &EffectData::shaker_force)
      .prop("shaker_type", &EffectData::shaker_type)
      .prop("shaker_delay", &EffectData::shaker_delay)
      .prop("shaker_timer", &EffectData::shaker_timer)
      .prop("shaker_repeat", &EffectData::shaker_repeat)
      .prop("shader_amplitude", &EffectData::shader_amplitude)
      .prop("arguments", &EffectData::arguments)
      .prop("color", &EffectData::color)
      .prop("rotate", &EffectData::rotate)
      .prop("isRandom", &EffectData::isRandom)
      .prop("showType", &EffectData::showType)
      .prop("moveSpeed", &EffectData::moveSpeed)
      .prop("poolType", &EffectData::poolType)
      .prop("poolCount", &EffectData::poolCount)
      .prop("poolUserInterval", &EffectData::poolUserInterval);

  // Scripts reach the rest by name through the reflection module,
  //   local Mgr = require("reflection").find("EffectMgr")
  //   print(Mgr.GetShowEffectCount(), Mgr.EffectCount())
  b.reflect<EffectType>("EffectType")
      .constant("Simple", EffectType::Simple)
      .constant("Path", EffectType::Path)
      .constant("pickUp", EffectType::pickUp)
      .constant("Line", EffectType::Line)
      .constant("Revolution", EffectType::Revolution);
  // These strings are keys as well, so their exact spelling, CaseterBone and UIEFFECT included,
  // has to match what scripts look up.
  b.reflect<EffectBindType>("EffectBindType")
      .constant("WorldSpace", EffectBindType::WorldSpace)
      .constant("CasterLocalSpace", EffectBindType::CasterLocalSpace)
      .constant("TargetLocalSpace", EffectBindType::TargetLocalSpace)
      .constant("CasterWorldSpace", EffectBindType::CasterWorldSpace)
      .constant("TargetWorldSpace", EffectBindType::TargetWorldSpace)
      .constant("CaseterBone", EffectBindType::CaseterBone)
      .constant("TargetBone", EffectBindType::TargetBone)
      .constant("UIEFFECT", EffectBindType::UIEFFECT)
      .constant("SELECT", EffectBindType::SELECT)
      .constant("CasterBillBoard", EffectBindType::CasterBillBoard)
      .constant("TargetBillBoard", EffectBindType::TargetBillBoard)
      .constant("Transform", EffectBindType::Transform);

  // Bound with fn, so scripts call these on the class itself, with no instance, as in the example
  // above.
  b.reflect<EffectMgr>("EffectMgr")
      .fn("GetShowEffectCount", &EffectMgr::GetShowEffectCount)
      .fn("GetEffect", &EffectMgr::GetEffect)
      .fn("EffectCount", &EffectMgr::EffectCount);
  // No New is offered, so a script works with instances handed to it and reads them through these
  // three calls.
  b.reflect<EffectTransform>("EffectTransform")
      .method("ID", [](EffectTransform& a) { return a.ID(); })
      .method("Forward", [](EffectTransform& a) { return a.Forward(); })
      .method("Transform", [](EffectTransform& a) { return a.Transform(); });
  // Unlike EffectTransform this one has New, so scripts can build name and value pairs themselves.
  b.reflect<PathConfig>("PathConfig")
      .fn("New", [] { return std::make_shared<PathConfig>(); })
      .prop("name", &PathConfig::name)
      .prop("value", &PathConfig::value);

  // The builder is kept in a variable because EffectMembers takes it by non-const reference, which
  // a temporary cannot bind to. SimpleEffect is registered ahead of the four classes that name it
  // as their base.
  auto simple = b.reflect<SimpleEffect, engine::Behaviour>("SimpleEffect");
  EffectMembers(simple);
  auto line = b.reflect<LineEffect, SimpleEffect>("LineEffect");
  EffectMembers(line);
  // linked is a getter without a setter, so scripts can read the link state but not force it.
  // CasterPosiiton is spelled the same way in C++ and in the script name.
  line.prop("linked", [](LineEffect& e) { return e.linked(); })
      .method("CasterPosiiton", [](LineEffect& e) { return e.CasterPosiiton(); })
      .method("TargetPosition", [](LineEffect& e) { return e.TargetPosition(); });
  auto path = b.reflect<PathEffect, SimpleEffect>("PathEffect");
  EffectMembers(path);
  path.method("getArg", [](PathEffect& e, const std::string& key) { return e.getArg(key); });
  auto pick = b.reflect<PickUpEffect, SimpleEffect>("PickUpEffect");
  EffectMembers(pick);
  // SetPosition takes three plain numbers, so a script can move the effect without building a
  // vector first.
  pick.method("Position", [](PickUpEffect& e) { return e.Position(); })
      .method("SetPosition", [](PickUpEffect& e, float x, float y, float z) { e.SetPosition(x, y, z); })
      .method("OnMoveReached", [](PickUpEffect& e, bool ok) { e.OnMoveReached(ok); });
  auto rev = b.reflect<RevolutionEffect, SimpleEffect>("RevolutionEffect");
  EffectMembers(rev);
  // Bound through a member pointer, as the EffectData fields are, so the property refers to the
  // field itself with no lambda in between.
  rev.prop("rotationTime", &RevolutionEffect::rotationTime);
}
