/*
 * Registers the math value classes, gives them Lua operators, and then passes the same Binder
 * through the other groups of engine bindings. The operators are small Lua chunks that receive a
 * class's metatable and fill in metamethods, so they can run only once that class and its methods
 * are bound. Later groups rely on earlier ones for value types and base classes, which makes the
 * order of calls part of the contract. A chunk that fails to compile or run, or names an unknown
 * class, throws LuaError and ends the registration.
 */
#include "platform/lua/EngineBindings.h"

#include <string>

#include "platform/engine/Quaternion.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/lua/AnimBindings.h"
#include "platform/lua/CameraBindings.h"
#include "platform/lua/EngineBindingParts.h"
#include "platform/lua/EnvironmentBindings.h"
#include "platform/lua/EventBindings.h"
#include "platform/lua/RenderBindings.h"
#include "platform/lua/SkeletonBindings.h"
#include "platform/lua/UIBindings.h"

namespace lua {
namespace {

using namespace engine;

// Arithmetic, comparison and text metamethods for the vector value classes, written in Lua over
// the bound methods so that `a + b`, `v * 2` and `a == b` read as scripts expect.
void AddOperators(lua_State* L, const char* className, const char* chunk) {
  // This only compiles the chunk and leaves it on the stack as a function; it runs at lua_pcall
  // below, once its argument has been pushed above it.
  if (luaL_loadstring(L, chunk) != LUA_OK) throw LuaError(lua_tostring(L, -1));
  ClassInfo* ci = nullptr;
  // Classes are matched by their registered name, compared as text, so className must be spelled
  // exactly as in the cls call.
  for (auto& c : StateCore::From(L)->classes) {
    if (c->name == className) ci = c.get();
  }
  if (ci == nullptr) throw LuaError(std::string("no class ") + className);
  // The metatable goes on top of the compiled chunk as its one argument, which the chunk picks up
  // with "local mt = ...". Metamethods set on it apply to all instances of the class.
  lua_rawgeti(L, LUA_REGISTRYINDEX, ci->metatable);
  // One argument and no results, so a successful call removes both the chunk and the metatable and
  // leaves the stack as it was.
  if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
    // Copied before the pop, because Lua may free the string once it is off the stack.
    std::string err = lua_tostring(L, -1);
    lua_pop(L, 1);
    throw LuaError(err);
  }
}

// The arithmetic operators build new vectors and leave their operands alone. Lua calls __mul for a
// number on either side, hence the type test: 2 * v arrives with a = 2, and for v = (1, 2, 3) both
// orders give (2, 4, 6). Lua tries __eq only between two userdata, so comparing a vector with nil
// is simply false. The text is rounded to two decimals, so vectors that differ slightly can print
// alike.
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

// Works like the Vector3 chunk with two components: (3, 4) / 2 gives (1.5, 2). Vector2.New is read
// once, when the chunk runs, so the class must already be reachable as a global by then.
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

// The product is passed to Mul, which takes another quaternion, and the order of the operands
// matters. Turning a vector goes through the separate MulVec3 method instead.
constexpr const char* kQuaternionOps = R"lua(
  local mt = ...
  mt.__mul = function(a, b) return a:Mul(b) end
  mt.__eq = function(a, b) return a:Equals(b) end
  mt.__tostring = function(q) return string.format("(%.5f, %.5f, %.5f, %.5f)", q.x, q.y, q.z, q.w) end
)lua";

// Binds all three classes before any operator chunk runs.
void RegisterMath(Binder& b) {
  // The single default covers the last argument, so Vector3.New(1, 2) gives (1, 2, 0). Assigning a
  // vector to a second Lua variable copies only the reference, and Set changes the object in
  // place, so both variables see it; Clone returns a separate copy. The static entries such as
  // zero return values, so changing one does not alter a shared constant.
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

  // Unlike Vector3, the constructor with arguments has no default, so it needs both numbers.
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

  // Euler has two forms under one name, chosen by the arguments: three numbers or one Vector3.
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

  // Must follow the registrations above: the chunks read Vector3.New and Vector2.New as they run,
  // and their metamethods call bound methods such as Equals and Mul.
  AddOperators(b.L(), "Vector3", kVector3Ops);
  AddOperators(b.L(), "Vector2", kVector2Ops);
  AddOperators(b.L(), "Quaternion", kQuaternionOps);
}

}  // namespace

// The value classes come first because the groups after them exchange vectors and quaternions. An
// exception from any step passes through, so the groups after it are not registered.
void RegisterEngineBindings(Binder& b) {
  RegisterMath(b);
  detail::RegisterEngineObjects(b);
  detail::RegisterEngineRuntime(b);
  detail::RegisterEngineInput(b);
  detail::RegisterEngineLayers(b);
  // Has to stay ahead of the camera bindings, which build on its classes.
  RegisterRenderBindings(b);
  RegisterEnvironmentBindings(b);
  RegisterAnimBindings(b);
  RegisterCameraBindings(b);
  RegisterUIBindings(b);
  RegisterSkeletonBindings(b);
  RegisterEventBindings(b);
}

}  // namespace lua
