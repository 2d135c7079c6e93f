#include "board/TweenBindings.h"

#include <memory>
#include <utility>

#include "platform/engine/Color.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/tween/Sequence.h"
#include "platform/tween/Tween.h"
#include "platform/tween/Tweener.h"

namespace {

using tween::Sequence;
using tween::Tween;
using tween::TweenerBase;
using ScriptCallback = lua::Function<void()>;

// A script function as a tween callback; none (or a released function) calls nothing.
tween::Callback CallbackOf(const ScriptCallback& fn) {
  if (!fn.valid()) return nullptr;
  return [fn] {
    if (fn.valid()) fn();
  };
}

// The handle again, typed as the class the script called through, so chained calls keep every
// member of that class.
template <class T>
std::shared_ptr<T> Self(Tween& t) {
  return std::static_pointer_cast<T>(t.shared_from_this());
}

// The chainable options and the callbacks, added to each class so that a chain stays typed.
template <class T>
void AddChained(lua::ClassBuilder<T>& c) {
  c.method("SetEase", [](T& t, int32_t ease) { t.SetEase(ease); return Self<T>(t); })
      .method("SetDelay", [](T& t, float s) { t.SetDelay(s); return Self<T>(t); })
      .method("SetLoops", [](T& t, int32_t loops, int32_t type) { t.SetLoops(loops, type); return Self<T>(t); }, 0)
      .method("SetAutoKill", [](T& t, bool on) { t.SetAutoKill(on); return Self<T>(t); }, true)
      .method("SetRelative", [](T& t, bool on) { t.SetRelative(on); return Self<T>(t); }, true)
      .method("SetSpeedBased", [](T& t, bool on) { t.SetSpeedBased(on); return Self<T>(t); }, true)
      .method("SetUpdate", [](T& t, bool independent) { t.SetUpdate(independent); return Self<T>(t); })
      .method("SetTimeScale", [](T& t, float k) { t.SetTimeScale(k); return Self<T>(t); })
      .method("OnStart", [](T& t, ScriptCallback f) { t.OnStart(CallbackOf(f)); return Self<T>(t); })
      .method("OnPlay", [](T& t, ScriptCallback f) { t.OnPlay(CallbackOf(f)); return Self<T>(t); })
      .method("OnPause", [](T& t, ScriptCallback f) { t.OnPause(CallbackOf(f)); return Self<T>(t); })
      .method("OnUpdate", [](T& t, ScriptCallback f) { t.OnUpdate(CallbackOf(f)); return Self<T>(t); })
      .method("OnStepComplete", [](T& t, ScriptCallback f) { t.OnStepComplete(CallbackOf(f)); return Self<T>(t); })
      .method("OnComplete", [](T& t, ScriptCallback f) { t.OnComplete(CallbackOf(f)); return Self<T>(t); })
      .method("OnKill", [](T& t, ScriptCallback f) { t.OnKill(CallbackOf(f)); return Self<T>(t); });
}

void RegisterTween(lua::Binder& b) {
  auto tw = b.cls<Tween>("Tween");
  tw.method("Kill", [](Tween& t, bool complete) { t.Kill(complete); }, false)
      .method("Complete", [](Tween& t) { t.Complete(); })
      .method("Play", [](Tween& t) { t.Play(); })
      .method("Pause", [](Tween& t) { t.Pause(); })
      .method("TogglePause", [](Tween& t) { t.TogglePause(); })
      .method("Restart", [](Tween& t, bool includeDelay) { t.Restart(includeDelay); }, true)
      .method("Rewind", [](Tween& t, bool includeDelay) { t.Rewind(includeDelay); }, true)
      .method("Goto", [](Tween& t, float s, bool andPlay) { t.Goto(s, andPlay); }, false)
      .method("IsActive", [](Tween& t) { return t.IsActive(); })
      .method("IsPlaying", [](Tween& t) { return t.IsPlaying(); })
      .method("IsComplete", [](Tween& t) { return t.IsComplete(); })
      .method("Elapsed", [](Tween& t, bool includeLoops) { return t.Elapsed(includeLoops); }, true)
      .method("Duration", [](Tween& t, bool includeLoops) { return t.Duration(includeLoops); }, true)
      .method("Delay", [](Tween& t) { return t.Delay(); })
      .method("Loops", [](Tween& t) { return t.Loops(); })
      .method("CompletedLoops", [](Tween& t) { return t.CompletedLoops(); });
  AddChained(tw);
}

void RegisterTweener(lua::Binder& b) {
  using engine::Color;
  using engine::Vector2;
  using engine::Vector3;
  auto c = b.cls<TweenerBase, Tween>("Tweener");
  // The end value's kind must fit the tweener's (a Vector2 and a Vector3 fit each other); the
  // answer says whether it did. A negative duration keeps the tween's own.
  auto change = [](TweenerBase& t, tween::TweenValue v, float d, bool snap) { return t.ChangeEndValue(v, d, snap); };
  c.method("ChangeEndValue", [change](TweenerBase& t, float v, float d, bool snap) { return change(t, v, d, snap); },
           -1.0f, false)
      .method("ChangeEndValue",
              [change](TweenerBase& t, const Vector2& v, float d, bool snap) { return change(t, v, d, snap); }, -1.0f,
              false)
      .method("ChangeEndValue",
              [change](TweenerBase& t, const Vector3& v, float d, bool snap) { return change(t, v, d, snap); }, -1.0f,
              false)
      .method("ChangeEndValue",
              [change](TweenerBase& t, const Color& v, float d, bool snap) { return change(t, v, d, snap); }, -1.0f,
              false);
  AddChained(c);
}

void RegisterSequence(lua::Binder& b) {
  auto c = b.cls<Sequence, Tween>("Sequence");
  // A tween that cannot join (started, nested, killed, none) leaves the sequence as it was.
  auto tweenOf = [](Tween* t) { return t != nullptr ? t->shared_from_this() : nullptr; };
  c.fn("New", [] { return tween::MakeSequence(); })
      .method("Append", [tweenOf](Sequence& s, Tween* t) { s.Append(tweenOf(t)); return Self<Sequence>(s); })
      .method("Join", [tweenOf](Sequence& s, Tween* t) { s.Join(tweenOf(t)); return Self<Sequence>(s); })
      .method("Prepend", [tweenOf](Sequence& s, Tween* t) { s.Prepend(tweenOf(t)); return Self<Sequence>(s); })
      .method("Insert",
              [tweenOf](Sequence& s, float at, Tween* t) {
                s.Insert(at, tweenOf(t));
                return Self<Sequence>(s);
              })
      .method("AppendInterval", [](Sequence& s, float d) { s.AppendInterval(d); return Self<Sequence>(s); })
      .method("PrependInterval", [](Sequence& s, float d) { s.PrependInterval(d); return Self<Sequence>(s); })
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

}  // namespace

void RegisterTweenBindings(lua::Binder& b) {
  RegisterTween(b);
  RegisterTweener(b);
  RegisterSequence(b);
  RegisterDOTweenLuaBindings(b);
}
