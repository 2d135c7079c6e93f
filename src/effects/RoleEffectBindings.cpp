/*
 * Exposes the role effects, their parameter lists and the widget that runs them to Lua. On the way
 * in, FromTable walks a script array and Element chooses the C++ type of each slot; the effects
 * later convert those values through RoleEffectArgs::GetParam. On the way out, ToScript turns a
 * stored value back into a script value. Effect types cross the border as plain integers, and
 * calls that start an effect pass their optional list through Args.
 */
#include "effects/RoleEffectBindings.h"

#include <memory>
#include <optional>
#include <string>

#include "effects/RoleEffect.h"
#include "effects/RoleEffectArgs.h"
#include "effects/RoleEffectWidget.h"
#include "platform/engine/Color.h"

namespace {

// The type numbers as constants of a class table of their own.
struct RoleEffectTypeNames {};

// One element of a script's parameter array as the effects read it: numbers as 64-bit values,
// colours as colours, other values as references.
std::any Element(lua_State* L, int idx) {
  // Switching on the actual type, not on convertibility, keeps a text such as "12" a text,
  // although Lua could convert it to a number.
  switch (lua_type(L, idx)) {
    case LUA_TNIL: return {};
    case LUA_TBOOLEAN: return lua_toboolean(L, idx) != 0;
    case LUA_TNUMBER:
      // Integers stay integers, as a double cannot hold every 64-bit value exactly above 2^53.
      if (lua_isinteger(L, idx)) return static_cast<int64_t>(lua_tointeger(L, idx));
      return static_cast<double>(lua_tonumber(L, idx));
    case LUA_TSTRING: {
      size_t len = 0;
      const char* s = lua_tolstring(L, idx, &len);
      // The length is passed along because Lua strings may contain zero bytes, at which a plain C
      // string would end.
      return std::string(s, len);
    }
    default:
      // Colour objects are copied out as values, because the effects ask for exactly Color32; what
      // matches neither colour type is kept as a reference.
      if (lua::Stack<engine::Color32>::match(L, idx) == 2) return lua::Stack<engine::Color32>::get(L, idx);
      if (lua::Stack<engine::Color>::match(L, idx) == 2) return lua::Stack<engine::Color>::get(L, idx);
      return lua::Ref::FromStack(L, idx);
  }
}

RoleEffectArgs FromTable(const std::optional<lua::Table>& table) {
  // No table gives a list without an array, while an empty table gives an array of length 0.
  // Length is 0 for both, and reads return defaults.
  if (!table || !table->valid()) return RoleEffectArgs();
  lua_State* L = table->state();
  table->push(L);
  // The absolute index stays valid while elements are pushed above the table; a relative one would
  // shift.
  const int idx = lua_gettop(L);
  RoleEffectArgs::Array out;
  const lua_Unsigned n = lua_rawlen(L, idx);
  out.reserve(n);
  // Lua counts from 1 and the list from 0: for {0.2, colour, 1}, GetParam(0) is 0.2, GetParam(1)
  // the colour and GetParam(2) the 1.
  for (lua_Unsigned i = 1; i <= n; ++i) {
    lua_rawgeti(L, idx, static_cast<lua_Integer>(i));
    out.push_back(Element(L, -1));
    // Each element is popped once copied, so the stack does not grow with the length of the array.
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return RoleEffectArgs(std::move(out));
}

// any_cast matches the exact type only, so each width needs its own test. Tables yield int64_t and
// double; the int32_t and float tests serve lists built in C++. A type not listed comes back
// empty.
lua::Any ToScript(const std::any& a) {
  if (!a.has_value()) return {};
  if (const auto* v = std::any_cast<bool>(&a)) return lua::Any(*v);
  if (const auto* v = std::any_cast<int32_t>(&a)) return lua::Any(*v);
  if (const auto* v = std::any_cast<int64_t>(&a)) return lua::Any(*v);
  if (const auto* v = std::any_cast<float>(&a)) return lua::Any(*v);
  if (const auto* v = std::any_cast<double>(&a)) return lua::Any(*v);
  if (const auto* v = std::any_cast<std::string>(&a)) return lua::Any(*v);
  if (const auto* v = std::any_cast<engine::Color32>(&a)) return lua::Any::Of(*v);
  if (const auto* v = std::any_cast<engine::Color>(&a)) return lua::Any::Of(*v);
  if (const auto* v = std::any_cast<lua::Ref>(&a)) return lua::Any(*v);
  return {};
}

// Returns a copy, so the effect owns its list independently of the script's object. A null pointer
// becomes a list without parameters, whose durations read 0.
RoleEffectArgs Args(const RoleEffectArgs* args) { return args != nullptr ? *args : RoleEffectArgs(); }

}  // namespace

// The type constants repeat the values of RoleEffectType by hand, so a change to the enum must be
// made here too, or scripts will pass the wrong number.
void RegisterRoleEffectBindings(lua::Binder& b) {
  //   local find = require("reflection").find
  //   local Args, Type = find("RoleEffectArgs"), find("RoleEffectType")
  //   local w = tile:AddComponent("RoleEffectWidget")
  //   w:AddEffect(Type.Hit, Args.create({0.2, Color32.New(255, 64, 64, 255), 1}))
  b.reflect<RoleEffectTypeNames>("RoleEffectType")
      .constant("None", 0)
      .constant("Freeze", 1)
      .constant("Gray", 2)
      .constant("Dissolve", 3)
      .constant("Hit", 4)
      .constant("FadeIn", 5)
      .constant("FadeOut", 6);
  // create and New do the same; both build the list from a table once, so later changes to that
  // table do not replace its elements.
  b.reflect<RoleEffectArgs>("RoleEffectArgs")
      .fn("create", [](std::optional<lua::Table> t) { return FromTable(t); })
      .fn("New", [](std::optional<lua::Table> t) { return FromTable(t); })
      .prop("Length", [](const RoleEffectArgs& a) { return a.Length(); })
      .method("GetParam", [](const RoleEffectArgs& a, int32_t index) { return ToScript(a.GetParam(index)); });

  b.reflect<BaseRoleEffect>("BaseRoleEffect")
      .prop("CanOverride", [](const BaseRoleEffect& e) { return e.CanOverride(); })
      .prop("Rtype", [](const BaseRoleEffect& e) { return static_cast<int32_t>(e.Rtype()); })
      .prop("widget", [](const BaseRoleEffect& e) { return e.widget(); })
      .method("isFinish", [](BaseRoleEffect& e) { return e.isFinish(); })
      .method("Refresh", [](BaseRoleEffect& e, float dt) { e.Refresh(dt); })
      .method("reset", [](BaseRoleEffect& e) { e.reset(); })
      .method("Dispose", [](BaseRoleEffect& e) { e.Dispose(); });
  b.reflect<DissolveRoleEffect, BaseRoleEffect>("DissolveRoleEffect")
      .prop("_excuTime", &DissolveRoleEffect::_excuTime)
      .prop("_curTime", &DissolveRoleEffect::_curTime);
  b.reflect<HitEffect, BaseRoleEffect>("HitEffect")
      .prop("_excuTime", &HitEffect::_excuTime)
      .prop("_curTime", &HitEffect::_curTime)
      .prop("_pow", &HitEffect::_pow)
      .prop("_hitColor", &HitEffect::_hitColor);
  b.reflect<FadeEffect, BaseRoleEffect>("FadeEffect")
      .prop("_isFinish", [](const FadeEffect& e) { return e._isFinish; })
      .prop("_excuTime", [](const FadeEffect& e) { return e._excuTime; });
  b.reflect<FadeInEffect, FadeEffect>("FadeInEffect");
  b.reflect<FadeOutEffect, FadeEffect>("FadeOutEffect");
  b.reflect<RoleEffectFactroy>("RoleEffectFactroy")
      .fn("getRoleEffect", [](RoleEffectWidget* w, int32_t rtype, const RoleEffectArgs* args) {
        // The enum has a fixed int32_t base, so casting any script number is well defined; None,
        // Freeze, Gray and unknown numbers reach the factory's default and give null.
        return RoleEffectFactroy::getRoleEffect(w, static_cast<RoleEffectType>(rtype), Args(args));
      });

  b.reflect<RoleEffectWidget, engine::Behaviour>("RoleEffectWidget")
      .prop("CurrentEffect", [](const RoleEffectWidget& w) { return w.CurrentEffect; })
      .prop("ConcurrentEffect", [](const RoleEffectWidget& w) { return w.ConcurrentEffect; })
      .prop("_stackEffect",
            [](const RoleEffectWidget& w) {
              // The script gets a fresh list of integers, so changing it leaves the widget's own
              // stack as it is.
              std::vector<int32_t> out;
              for (RoleEffectType t : w._stackEffect) out.push_back(static_cast<int32_t>(t));
              return out;
            })
      .method("Initilize", [](RoleEffectWidget& w) { w.Initilize(); })
      .method("AddEffect", [](RoleEffectWidget& w, int32_t t,
                              const RoleEffectArgs* a) { w.AddEffect(static_cast<RoleEffectType>(t), Args(a)); })
      .method("PlayEffect", [](RoleEffectWidget& w, int32_t t,
                               const RoleEffectArgs* a) { w.PlayEffect(static_cast<RoleEffectType>(t), Args(a)); })
      .method("PlayEffectImm",
              [](RoleEffectWidget& w, int32_t t, const RoleEffectArgs* a) {
                w.PlayEffectImm(static_cast<RoleEffectType>(t), Args(a));
              })
      .method("Dispose", [](RoleEffectWidget& w) { w.Dispose(); });
}
