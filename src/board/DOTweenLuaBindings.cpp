// The tween facade as scripts call it: every operation with its defaults, script functions as
// callbacks, and the equality operator of engine objects.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "board/DOTweenLua.h"
#include "board/TweenBindings.h"
#include "platform/engine/Color.h"
#include "platform/lua/Binder.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectTransform.h"

namespace {

// An engine object argument that reads as none when it is nil or already destroyed: the facade
// does nothing for objects that are gone instead of raising an error.
template <class T>
struct Gone {
  // Null stands for "no object", so a default-built Gone is what the reader below answers for nil,
  // for a missing argument and for a destroyed object.
  T* p = nullptr;
  T* operator->() const { return p; }
  // The implicit conversion lets the binding lambdas hand a Gone straight to facade parameters of
  // type T*. A null pointer passes through unchanged, and the facade answers it by starting
  // nothing.
  operator T*() const { return p; }
};

}  // namespace

namespace lua {
template <class T>
struct Stack<Gone<T>> {
  // Reads an argument in three steps: nil or missing gives none, a wrapper whose object has gone
  // gives none, and everything else is left to GetObject. The first two tests must come before
  // GetObject, so that an absent object never reaches the ordinary object lookup.
  static Gone<T> get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return {};
    Holder* h = Holder::At(L, idx);
    // Only a wrapper that exists but holds no object counts as gone. A value that is no wrapper at
    // all (h is null) is not treated as none here and goes on to GetObject.
    if (h != nullptr && h->get() == nullptr) return {};
    return {GetObject<T>(L, idx, true)};
  }
  static int match(lua_State* L, int idx) { return MatchObject<T>(L, idx, true); }
};
template <class T>
struct IsBuiltin<Gone<T>> : std::true_type {};
}  // namespace lua

namespace {

using engine::Color;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;
using D = DOTweenLua;
using Tr = Gone<Transform>;
using ParamFn = lua::Function<void(lua::Any)>;
using PlainFn = lua::Function<void()>;
using FillFn = lua::Function<void(float)>;

// Turns a script function into a facade callback. An absent function becomes nullptr rather than a
// lambda that does nothing, because the facade tests its callback for emptiness to decide whether
// to attach a completion. The lambda captures f by value, so the function stays referenced for as
// long as the tween keeps the callback.
D::ParamCallback Param(const ParamFn& f) {
  if (!f.valid()) return nullptr;
  return [f](const lua::Any& param) {
    // Tested again at call time, since the tween may complete long after the function was handed
    // over.
    if (f.valid()) f(param);
  };
}

// The counterpart of Param for callbacks without an argument, used by ScaleToTransform and the
// floating texts. It follows the same rules: nullptr for an absent function, a captured copy
// otherwise.
D::PlainCallback Plain(const PlainFn& f) {
  if (!f.valid()) return nullptr;
  return [f] {
    if (f.valid()) f();
  };
}

// Scripts pass a bare tween pointer, while the control functions take a shared one.
// shared_from_this joins the owners the tween already has; building a new shared_ptr from the raw
// pointer would make a second, independent owner and delete the tween twice. Null becomes an empty
// handle, which the control functions ignore.
std::shared_ptr<tween::Tween> Handle(tween::Tween* t) { return t != nullptr ? t->shared_from_this() : nullptr; }

// A script value as an end value: a number, a Vector2, a Vector3 or a colour; none otherwise.
std::optional<tween::TweenValue> EndValueOf(const lua::Any& v) {
  // A number is answered here without touching the Lua stack. It is narrowed from double to float,
  // so 0.1 becomes the nearest float.
  if (const double* d = v.as<double>()) return tween::TweenValue(static_cast<float>(*d));
  const lua::Ref* r = v.as<lua::Ref>();
  if (r == nullptr || !r->valid()) return std::nullopt;
  lua_State* L = r->state();
  // From here to the lua_pop the value occupies one stack slot, and the lookups read it at index
  // -1. Every path between the two must leave the stack level unchanged, and none may return
  // early.
  r->push(L);
  std::optional<tween::TweenValue> out;
  // An exception from a match or a read is turned into "no value", so that control still reaches
  // the pop below instead of leaving the slot behind.
  try {
    // Only a match score of exactly 2 is accepted. The types are tried in the order Vector3,
    // Vector2, Color and the first to reach 2 wins, so the order matters for a value that could
    // fit more than one.
    if (lua::Stack<Vector3>::match(L, -1) == 2)
      out = lua::Stack<Vector3>::get(L, -1);
    else if (lua::Stack<Vector2>::match(L, -1) == 2)
      out = lua::Stack<Vector2>::get(L, -1);
    else if (lua::Stack<Color>::match(L, -1) == 2)
      out = lua::Stack<Color>::get(L, -1);
  } catch (const std::exception&) {
    out.reset();
  }
  lua_pop(L, 1);
  return out;
}

// The object a script value names for equality: nil and a destroyed engine object are both none,
// so a destroyed object equals nil.
const void* IdentityOf(const lua::Any& v) {
  const lua::Ref* r = v.as<lua::Ref>();
  if (r == nullptr || !r->valid()) return nullptr;
  lua_State* L = r->state();
  r->push(L);
  const void* id = nullptr;
  // Wrapped objects are identified by the object beneath, so two separate wrappers of one object
  // compare equal. Engine objects are read through their handle, which gives null once the object
  // is destroyed.
  if (lua::Holder* h = lua::Holder::At(L, -1)) {
    if (h->isEngineObject())
      id = static_cast<lua::EngineHolder*>(h)->handle.get();
    else
      id = h->get();
  } else {
    // Other references, such as plain tables, are identified by their own Lua address: two tables
    // with the same contents are different.
    id = lua_topointer(L, -1);
  }
  lua_pop(L, 1);
  return id;
}

// A template because the class builder's type depends on whether a base class was given; one list
// serves both. The values after each lambda are defaults for its last parameters: "false, noFn,
// none" fills snapping, callback and parameter. The lambdas pass every argument on, so the
// defaults in the class declaration never apply to script calls and the two sets must be kept
// equal.
template <class C>
void Register(C cls) {
  const lua::Any none;
  const ParamFn noFn;
  cls.fn("op_Equality",
         [](lua::Any a, lua::Any o) {
           // Must run before the comparison: IdentityOf answers null for anything that is not a
           // reference, so without this test the number 5 would compare equal to nil.
           for (const lua::Any* v : {&a, &o})
             if (!v->isNil() && v->as<lua::Ref>() == nullptr)
               throw std::invalid_argument("DOTweenLua.op_Equality: objects or nil expected");
           return IdentityOf(a) == IdentityOf(o);
         })
      // Pieces by id.
      .fn(
          "moveChessTo", [](int64_t id, const Vector3& p, float d, bool s) { return D::moveChessTo(id, p, d, s); },
          false)
      .fn(
          "moveChessLocalTo",
          [](int64_t id, const Vector3& p, float d, bool s) { return D::moveChessLocalTo(id, p, d, s); }, false)
      .fn(
          "moveChessLocalToHasHand",
          [](int64_t id, const Vector3& p, float d, bool s, ParamFn f, lua::Any param) {
            // The parameter was received by value, so it can be moved into the facade, which keeps
            // it beside the callback until the tween completes. The other callback operations
            // below do the same.
            return D::moveChessLocalToHasHand(id, p, d, s, Param(f), std::move(param));
          },
          false, noFn, none)
      .fn(
          "moveChessLocalPathTo",
          [](int64_t id, std::vector<Vector3> p, float d, bool s) {
            return D::moveChessLocalPathTo(id, std::move(p), d, s);
          },
          false)
      .fn("rotateChessTo",
          [](int64_t id, const Vector3& dir, float d, int32_t mode) { return D::rotateChessTo(id, dir, d, mode); })
      // Transforms.
      .fn("moveTo", [](Tr t, const Vector3& p, float d, bool s) { return D::moveTo(t, p, d, s); })
      .fn(
          "localMoveTo",
          [](Tr t, const Vector3& p, float d, int32_t e, bool s) { return D::localMoveTo(t, p, d, e, s); }, false)
      .fn(
          "MoveToHasHand",
          [](Tr t, const Vector3& p, float d, int32_t e, bool s, ParamFn f, lua::Any param) {
            return D::MoveToHasHand(t, p, d, e, s, Param(f), std::move(param));
          },
          false, noFn, none)
      .fn(
          "localRectMoveTo",
          [](Tr t, const Vector3& p, float d, int32_t e, bool s) { return D::localRectMoveTo(t, p, d, e, s); }, false)
      .fn(
          "localRectMoveToCallBack",
          [](Tr t, const Vector3& p, float d, int32_t e, bool s, ParamFn f, lua::Any param) {
            return D::localRectMoveToCallBack(t, p, d, e, s, Param(f), std::move(param));
          },
          false, noFn, none)
      .fn(
          "localMoveToParam",
          [](Tr t, const Vector3& p, float d, int32_t e, bool s, ParamFn f, lua::Any param) {
            return D::localMoveToParam(t, p, d, e, s, Param(f), std::move(param));
          },
          false, noFn, none)
      .fn(
          "localMoveToParamNoDelay",
          [](Tr t, const Vector3& p, float d, int32_t e, bool s, ParamFn f, lua::Any param) {
            return D::localMoveToParamNoDelay(t, p, d, e, s, Param(f), std::move(param));
          },
          false, noFn, none)
      .fn(
          "localMoveToParamD",
          [](Tr t, const Vector3& p, float d, int32_t e, float delay, ParamFn f, lua::Any param) {
            // The fifth argument is a delay in seconds here, where the sibling moves take the
            // snapping flag. It has no default, so only the callback and its parameter may be left
            // out.
            return D::localMoveToParamD(t, p, d, e, delay, Param(f), std::move(param));
          },
          noFn, none)
      .fn(
          "localMoveToParamX",
          [](Tr t, float p, float d, int32_t e, bool s, ParamFn f, lua::Any param) {
            return D::localMoveToParamX(t, p, d, e, s, Param(f), std::move(param));
          },
          false, noFn, none)
      .fn(
          "localMoveToLoopParam",
          [](Tr t, const Vector3& p, float d, int32_t e, int32_t loops, int32_t loopType, ParamFn f, lua::Any param) {
            // With loops at -1 the tween runs for ever and does not complete by itself, so a
            // callback given here is not reached in the normal course.
            return D::localMoveToLoopParam(t, p, d, e, loops, loopType, Param(f), std::move(param));
          },
          noFn, none)
      .fn(
          "scaleTo",
          [](Tr t, const Vector3& p, float d, int32_t e, float delay, ParamFn f, lua::Any param) {
            return D::scaleTo(t, p, d, e, delay, Param(f), std::move(param));
          },
          noFn, none)
      .fn("ScaleToTransform", [](Tr t, const Vector3& p1, const Vector3& p2, float d,
                                 PlainFn f) { D::ScaleToTransform(t, p1, p2, d, Plain(f)); })
      .fn("MoveToTransform", [](Tr t, const Vector3& p, float d, int32_t e) { D::MoveToTransform(t, p, d, e); })
      .fn("scaleToSp", [](Tr t, float size, int32_t e, float d) { return D::scaleToSp(t, size, e, d); })
      .fn("scaleToSpLoop", [](Tr t, float size, int32_t e, float d) { return D::scaleToSpLoop(t, size, e, d); })
      .fn(
          "doShakePosition",
          [](Tr t, float d, const Vector3& strength, int32_t vibrato, float randomness, bool snapping, bool fadeOut,
             int32_t e, ParamFn f, lua::Any param) {
            // A script call with only transform, duration, strength and vibrato gets randomness 0,
            // no snapping, fade-out on and ease 1 (linear).
            return D::doShakePosition(t, d, strength, vibrato, randomness, snapping, fadeOut, e, Param(f),
                                      std::move(param));
          },
          0.0f, false, true, 1, noFn, none)
      .fn(
          "rotateWidget",
          [](Tr t, const Vector3& dir, float d, int32_t mode, int32_t e, ParamFn f, lua::Any param) {
            // The rotate mode comes before the ease, whereas in the move operations the integer
            // after the duration is the ease. Both are plain int32_t, so the compiler will not
            // notice a swap.
            return D::rotateWidget(t, dir, d, mode, e, Param(f), std::move(param));
          },
          noFn, none)
      .fn(
          "loopRotateWidget",
          [](Tr t, const Vector3& dir, float d, int32_t mode, int32_t e, int32_t loops, int32_t loopType, ParamFn f,
             lua::Any param) {
            // Four integers follow the duration in the order mode, ease, loops, loop type; only
            // their position tells them apart.
            return D::loopRotateWidget(t, dir, d, mode, e, loops, loopType, Param(f), std::move(param));
          },
          noFn, none)
      .fn("DOSpiral",
          [](Tr t, float d, const Vector3& strength, int32_t mode, float speed, float frequency, float depth,
             bool snapping) { D::DOSpiral(t, d, strength, mode, speed, frequency, depth, snapping); })
      // UI elements.
      .fn("colorToLoop", [](Tr t, float a, float d, int32_t e, int32_t loops,
                            int32_t loopType) { return D::colorToLoop(t, a, d, e, loops, loopType); })
      .fn(
          "transDOFade",
          [](Tr t, float v, float d, float delay, ParamFn f, lua::Any param) {
            // When there is nothing to fade, the script's callback runs inside this call, before
            // the script has received the returned handle.
            return D::transDOFade(t, v, d, delay, Param(f), std::move(param));
          },
          noFn, none)
      // Slots past the graphics read nil.
      .fn(
          "transDOFadeLst",
          [](Tr t, float v, float d, float delay, ParamFn f, lua::Any param) {
            // Two graphics give two fades and two empty slots, six graphics give six fades. The
            // callback belongs to the last fade, not to the last slot.
            return D::transDOFadeLst(t, v, d, delay, Param(f), std::move(param));
          },
          noFn, none)
      .fn(
          "imageDOFillAmount",
          [](Tr t, float v, float d, int32_t e, ParamFn f, lua::Any param, FillFn update) {
            // Stays empty when the script gives no update function, so the facade can tell that
            // nobody listens. It is built here because no other operation takes a callback with a
            // float.
            D::FillCallback onUpdate;
            if (update.valid())
              onUpdate = [update](float fill) {
                if (update.valid()) update(fill);
              };
            // The update function is the last argument, so a script that wants it has to fill the
            // callback and parameter positions first.
            return D::imageDOFillAmount(t, v, d, e, Param(f), std::move(param), std::move(onUpdate));
          },
          noFn, none, FillFn())
      .fn(
          "DoTextColor",
          [](Tr t, const Color& c, float d, int32_t e, ParamFn f, lua::Any param) {
            return D::DoTextColor(t, c, d, e, Param(f), std::move(param));
          },
          noFn, none)
      .fn(
          "textDOText",
          [](Tr t, const std::string& s, float d, int32_t e, ParamFn f, lua::Any param) {
            return D::textDOText(t, s, d, e, Param(f), std::move(param));
          },
          noFn, none)
      .fn("RectDOFade", [](Gone<engine::RectTransform> r, const Vector2& end, float d,
                           int32_t e) { return D::RectDOFade(r, end, d, e); })
      .fn(
          "GridLayoutGroupDOFade",
          [](Gone<engine::ui::GridLayoutGroup> g, const Vector2& end, float d, int32_t e, ParamFn f, lua::Any param) {
            // The duration lands in the facade parameter named delay, which sets the length of the
            // tween. Nothing is returned, so the script gets no handle and learns of the end only
            // through its callback.
            D::GridLayoutGroupDOFade(g, end, d, e, Param(f), std::move(param));
          },
          noFn, none)
      .fn(
          "layoutDOMinSize",
          [](Tr t, const Vector2& v, float d, int32_t e, ParamFn f, lua::Any param) {
            return D::layoutDOMinSize(t, v, d, e, Param(f), std::move(param));
          },
          noFn, none)
      .fn("EXPFloatAni", [](Tr t, const Vector3& off, float d, PlainFn f) { D::EXPFloatAni(t, off, d, Plain(f)); })
      .fn("NormalFloatAni",
          [](Tr t, const Vector3& off, float d, PlainFn f) { D::NormalFloatAni(t, off, d, Plain(f)); })
      .fn("CritFloatAni",
          [](Tr t, const Vector3& off, float size, float d, PlainFn f) { D::CritFloatAni(t, off, size, d, Plain(f)); })
      // Piece scale and model colours.
      .fn("scaleRoleTo", [](int64_t id, float s, float d) { D::scaleRoleTo(id, s, d); })
      .fn("modelColorTo", [](int64_t id, const Color& c, float d) { D::modelColorTo(id, c, d); })
      .fn("modelColorToReBack", [](int64_t id, float d, const Color& c) { D::modelColorToReBack(id, d, c); })
      // Control.
      .fn("Complete", [](tween::Tween* t) { D::Complete(Handle(t)); })
      .fn(
          "Kill", [](tween::Tween* t, bool complete) { D::Kill(Handle(t), complete); }, false)
      .fn(
          "KillChess", [](int64_t id, bool complete) { D::KillChess(id, complete); }, false)
      .fn(
          "KillTrans", [](Tr t, bool complete) { D::KillTrans(t, complete); }, false)
      .fn("KillAll", [] { D::KillAll(); })
      .fn("ChangeEndValue",
          [](tween::Tween* t, lua::Any v) {
            // A value that EndValueOf cannot read leaves the tween as it was, without an error.
            // Whether a readable value fits the tween is not tested here: a number for a tween of
            // positions is still passed on.
            if (auto value = EndValueOf(v)) D::ChangeEndValue(Handle(t), *value);
          })
      .fn("IsPlaying", [](tween::Tween* t) { return D::IsPlaying(Handle(t)); })
      .fn("ToPlay", [](tween::Tween* t) { D::ToPlay(Handle(t)); })
      .fn("ToPause", [](tween::Tween* t) { D::ToPause(Handle(t)); })
      .fn("SetDelay", [](tween::Tween* t, float delay) { D::SetDelay(Handle(t), delay); });
}

}  // namespace

// The engine's behaviour class is looked up at the moment of this call, so the engine classes have
// to be registered first for scripts to see DOTweenLua beneath it. Both branches register the same
// functions; only the base class differs.
void RegisterDOTweenLuaBindings(lua::Binder& b) {
  // A component class: under the engine's behaviour class where the engine classes are there.
  if (lua::StateCore::From(b.L())->Find<engine::Behaviour>() != nullptr)
    Register(b.cls<DOTweenLua, engine::Behaviour>("DOTweenLua"));
  else
    Register(b.cls<DOTweenLua>("DOTweenLua"));
}
