/*
 * Exposes tween handles to Lua as three classes, with number tables for enum arguments. Control
 * and state calls are registered once on Tween and reach Tweener and Sequence through their base
 * class, while the option setters and callback hooks are registered on each class by AddChained. A
 * setter forwards to the C++ tween and returns the same handle through Self, so scripts can chain
 * calls. Script functions pass through CallbackOf before the library gets them, and tweens added
 * to a sequence are passed as shared pointers.
 */
#include "board/TweenBindings.h"

#include <memory>
#include <utility>

#include "platform/engine/Color.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/tween/Sequence.h"
#include "platform/tween/Shortcuts.h"
#include "platform/tween/Tween.h"
#include "platform/tween/Tweener.h"

namespace {

using tween::Sequence;
using tween::Tween;
using tween::TweenerBase;
using ScriptCallback = lua::Function<void()>;

// A script function as a tween callback; none (or a released function) calls nothing.
tween::Callback CallbackOf(const ScriptCallback& fn) {
  // With no function the tween receives an empty callback, not a lambda that does nothing.
  if (!fn.valid()) return nullptr;
  // The lambda holds its own copy of the handle, since fn is only a reference to the caller's
  // argument and the callback runs later. The function can be released between registration and
  // that run, so validity is tested again on each call.
  return [fn] {
    if (fn.valid()) fn();
  };
}

// The handle again, typed as the class the script called through, so chained calls keep every
// member of that class.
template <class T>
std::shared_ptr<T> Self(Tween& t) {
  // shared_from_this joins the ownership that already exists; a new shared_ptr built from &t would
  // start a second count and delete the tween twice. The static cast checks nothing, so T must be
  // the object's real class or one of its bases.
  return std::static_pointer_cast<T>(t.shared_from_this());
}

// The chainable options and the callbacks, added to each class so that a chain stays typed.
template <class T>
void AddChained(lua::ClassBuilder<T>& c) {
  // Registering these names on a derived class gives it versions that return its own type. In
  // Sequence.New():SetDelay(1):Append(t), for example, SetDelay must return a Sequence, because
  // Append is not registered on Tween.
  c.method("SetEase",
           [](T& t, int32_t ease) {
             // The setter's own result is ignored; the script gets its handle back from Self.
             t.SetEase(ease);
             return Self<T>(t);
           })
      .method("SetDelay",
              [](T& t, float s) {
                t.SetDelay(s);
                return Self<T>(t);
              })
      .method(
          "SetLoops",
          [](T& t, int32_t loops, int32_t type) {
            // The value after the lambda is the default for the last parameter, so SetLoops(3)
            // arrives here as loops 3 and type 0.
            t.SetLoops(loops, type);
            return Self<T>(t);
          },
          0)
      .method(
          "SetAutoKill",
          [](T& t, bool on) {
            // The default is true, so SetAutoKill() turns the option on and turning it off takes
            // an explicit false.
            t.SetAutoKill(on);
            return Self<T>(t);
          },
          true)
      .method(
          "SetRelative",
          [](T& t, bool on) {
            t.SetRelative(on);
            return Self<T>(t);
          },
          true)
      .method(
          "SetSpeedBased",
          [](T& t, bool on) {
            t.SetSpeedBased(on);
            return Self<T>(t);
          },
          true)
      .method("SetUpdate",
              [](T& t, bool independent) {
                // Unlike the switches above, this one has no default, so the script passes the
                // value itself.
                t.SetUpdate(independent);
                return Self<T>(t);
              })
      .method("SetTimeScale",
              [](T& t, float k) {
                t.SetTimeScale(k);
                return Self<T>(t);
              })
      .method("OnStart",
              [](T& t, ScriptCallback f) {
                // The hooks from here on share this pattern: the script function is wrapped first,
                // and passing none hands the tween an empty callback.
                t.OnStart(CallbackOf(f));
                return Self<T>(t);
              })
      .method("OnPlay",
              [](T& t, ScriptCallback f) {
                t.OnPlay(CallbackOf(f));
                return Self<T>(t);
              })
      .method("OnPause",
              [](T& t, ScriptCallback f) {
                t.OnPause(CallbackOf(f));
                return Self<T>(t);
              })
      .method("OnUpdate",
              [](T& t, ScriptCallback f) {
                t.OnUpdate(CallbackOf(f));
                return Self<T>(t);
              })
      .method("OnStepComplete",
              [](T& t, ScriptCallback f) {
                t.OnStepComplete(CallbackOf(f));
                return Self<T>(t);
              })
      .method("OnComplete",
              [](T& t, ScriptCallback f) {
                t.OnComplete(CallbackOf(f));
                return Self<T>(t);
              })
      .method("OnKill", [](T& t, ScriptCallback f) {
        t.OnKill(CallbackOf(f));
        return Self<T>(t);
      });
}

void RegisterTween(lua::Binder& b) {
  auto tw = b.cls<Tween>("Tween");
  // These calls return nothing or a plain value, so they end a chain. Trailing values are
  // defaults: Kill() passes complete as false, Goto(2) passes andPlay as false, and Restart()
  // includes the delay.
  tw.method(
        "Kill", [](Tween& t, bool complete) { t.Kill(complete); }, false)
      .method("Complete", [](Tween& t) { t.Complete(); })
      .method("Play", [](Tween& t) { t.Play(); })
      .method("Pause", [](Tween& t) { t.Pause(); })
      .method("TogglePause", [](Tween& t) { t.TogglePause(); })
      .method(
          "Restart", [](Tween& t, bool includeDelay) { t.Restart(includeDelay); }, true)
      .method(
          "Rewind", [](Tween& t, bool includeDelay) { t.Rewind(includeDelay); }, true)
      .method(
          "Goto", [](Tween& t, float s, bool andPlay) { t.Goto(s, andPlay); }, false)
      .method("IsActive", [](Tween& t) { return t.IsActive(); })
      .method("IsPlaying", [](Tween& t) { return t.IsPlaying(); })
      .method("IsComplete", [](Tween& t) { return t.IsComplete(); })
      .method(
          "Elapsed", [](Tween& t, bool includeLoops) { return t.Elapsed(includeLoops); }, true)
      .method(
          "Duration", [](Tween& t, bool includeLoops) { return t.Duration(includeLoops); }, true)
      .method("Delay", [](Tween& t) { return t.Delay(); })
      .method("Loops", [](Tween& t) { return t.Loops(); })
      .method("CompletedLoops", [](Tween& t) { return t.CompletedLoops(); });
  AddChained(tw);
}

void RegisterTweener(lua::Binder& b) {
  using engine::Color;
  using engine::Vector2;
  using engine::Vector3;
  // Naming Tween as the base lets a Tweener handle use Play, Kill and the other calls registered
  // only there.
  auto c = b.cls<TweenerBase, Tween>("Tweener");
  // The end value's kind must fit the tweener's (a Vector2 and a Vector3 fit each other); the
  // answer says whether it did. A negative duration keeps the tween's own.
  auto change = [](TweenerBase& t, tween::TweenValue v, float d, bool snap) { return t.ChangeEndValue(v, d, snap); };
  // One overload per kind of end value, each converted to a TweenValue as it enters the shared
  // lambda. ChangeEndValue(5) runs with d at -1 and snap false, so it asks for a new end value and
  // leaves the duration alone. The result is the success flag, not a handle, so a chain ends here.
  c.method(
       "ChangeEndValue", [change](TweenerBase& t, float v, float d, bool snap) { return change(t, v, d, snap); }, -1.0f,
       false)
      .method(
          "ChangeEndValue",
          [change](TweenerBase& t, const Vector2& v, float d, bool snap) { return change(t, v, d, snap); }, -1.0f,
          false)
      .method(
          "ChangeEndValue",
          [change](TweenerBase& t, const Vector3& v, float d, bool snap) { return change(t, v, d, snap); }, -1.0f,
          false)
      .method(
          "ChangeEndValue",
          [change](TweenerBase& t, const Color& v, float d, bool snap) { return change(t, v, d, snap); }, -1.0f, false);
  AddChained(c);
}

void RegisterSequence(lua::Binder& b) {
  auto c = b.cls<Sequence, Tween>("Sequence");
  // A tween that cannot join (started, nested, killed, none) leaves the sequence as it was.
  auto tweenOf = [](Tween* t) { return t != nullptr ? t->shared_from_this() : nullptr; };
  // New is a plain function rather than a method, since no sequence exists yet to call it on. The
  // building calls return the sequence and not the tween just added, so New():Append(a):Join(b)
  // offers both a and b to the same sequence.
  c.fn("New", [] { return tween::MakeSequence(); })
      .method("Append",
              [tweenOf](Sequence& s, Tween* t) {
                // tweenOf turns the raw pointer from the binder into shared ownership, and a null
                // pointer stays null instead of being dereferenced.
                s.Append(tweenOf(t));
                return Self<Sequence>(s);
              })
      .method("Join",
              [tweenOf](Sequence& s, Tween* t) {
                s.Join(tweenOf(t));
                return Self<Sequence>(s);
              })
      .method("Prepend",
              [tweenOf](Sequence& s, Tween* t) {
                s.Prepend(tweenOf(t));
                return Self<Sequence>(s);
              })
      .method("Insert",
              [tweenOf](Sequence& s, float at, Tween* t) {
                s.Insert(at, tweenOf(t));
                return Self<Sequence>(s);
              })
      .method("AppendInterval",
              [](Sequence& s, float d) {
                s.AppendInterval(d);
                return Self<Sequence>(s);
              })
      .method("PrependInterval",
              [](Sequence& s, float d) {
                s.PrependInterval(d);
                return Self<Sequence>(s);
              })
      .method("AppendCallback",
              [](Sequence& s, ScriptCallback f) {
                s.AppendCallback(CallbackOf(f));
                return Self<Sequence>(s);
              })
      .method("InsertCallback",
              [](Sequence& s, float at, ScriptCallback f) {
                s.InsertCallback(at, CallbackOf(f));
                return Self<Sequence>(s);
              })
      .method("PrependCallback", [](Sequence& s, ScriptCallback f) {
        s.PrependCallback(CallbackOf(f));
        return Self<Sequence>(s);
      });
  AddChained(c);
}

// The numbers that operations taking an ease, a loop type, a rotate mode or a path kind read,
// by name (Ease.OutBack is 27).
void RegisterEnums(lua::Binder& b) {
  using E = tween::Ease;
  // Each entry takes its number from the C++ enumerator, so scripts follow the library's values
  // and no number is repeated here.
  b.enm<E>("Ease")
      .value("Unset", E::Unset)
      .value("Linear", E::Linear)
      .value("InSine", E::InSine)
      .value("OutSine", E::OutSine)
      .value("InOutSine", E::InOutSine)
      .value("InQuad", E::InQuad)
      .value("OutQuad", E::OutQuad)
      .value("InOutQuad", E::InOutQuad)
      .value("InCubic", E::InCubic)
      .value("OutCubic", E::OutCubic)
      .value("InOutCubic", E::InOutCubic)
      .value("InQuart", E::InQuart)
      .value("OutQuart", E::OutQuart)
      .value("InOutQuart", E::InOutQuart)
      .value("InQuint", E::InQuint)
      .value("OutQuint", E::OutQuint)
      .value("InOutQuint", E::InOutQuint)
      .value("InExpo", E::InExpo)
      .value("OutExpo", E::OutExpo)
      .value("InOutExpo", E::InOutExpo)
      .value("InCirc", E::InCirc)
      .value("OutCirc", E::OutCirc)
      .value("InOutCirc", E::InOutCirc)
      .value("InElastic", E::InElastic)
      .value("OutElastic", E::OutElastic)
      .value("InOutElastic", E::InOutElastic)
      .value("InBack", E::InBack)
      .value("OutBack", E::OutBack)
      .value("InOutBack", E::InOutBack)
      .value("InBounce", E::InBounce)
      .value("OutBounce", E::OutBounce)
      .value("InOutBounce", E::InOutBounce)
      .value("Flash", E::Flash)
      .value("InFlash", E::InFlash)
      .value("OutFlash", E::OutFlash)
      .value("InOutFlash", E::InOutFlash);
  b.enm<tween::LoopType>("LoopType")
      .value("Restart", tween::LoopType::Restart)
      .value("Yoyo", tween::LoopType::Yoyo)
      .value("Incremental", tween::LoopType::Incremental);
  b.enm<tween::RotateMode>("RotateMode")
      .value("Fast", tween::RotateMode::Fast)
      .value("FastBeyond360", tween::RotateMode::FastBeyond360)
      .value("WorldAxisAdd", tween::RotateMode::WorldAxisAdd)
      .value("LocalAxisAdd", tween::RotateMode::LocalAxisAdd);
  b.enm<tween::PathType>("PathType")
      .value("Linear", tween::PathType::Linear)
      .value("CatmullRom", tween::PathType::CatmullRom);
  b.enm<tween::PathMode>("PathMode")
      .value("Ignore", tween::PathMode::Ignore)
      .value("Full3D", tween::PathMode::Full3D)
      .value("TopDown2D", tween::PathMode::TopDown2D)
      .value("Sidescroller2D", tween::PathMode::Sidescroller2D);
}

}  // namespace

// Tween is registered before Tweener and Sequence, which both name it as their base class; the
// DOTweenLua facade comes last, once the handle classes and number tables are in place.
void RegisterTweenBindings(lua::Binder& b) {
  RegisterEnums(b);
  RegisterTween(b);
  RegisterTweener(b);
  RegisterSequence(b);
  RegisterDOTweenLuaBindings(b);
}
