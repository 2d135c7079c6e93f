#pragma once
// Tweens: values driven from a start to an end over time, on the main thread.
//
// A tween is created playing and runs from the next update of its phase (Update by default,
// or LateUpdate) with that frame's scaled delta time (unscaled when time-scale independent).
// It first waits its delay, then captures its start value (OnStart, then OnPlay), then runs
// `loops` loops of `duration` seconds each (-1: for ever) and completes (OnComplete); with
// auto-kill on (the default) it is then killed (OnKill) and leaves the library. A killed
// tween stays a valid handle: it reads inactive and every control call on it does nothing.
//
// A tween whose target (SetTarget; the shortcuts set it) is destroyed is killed before it
// touches the target again, without completing and without callbacks.
//
// A killed tween lets go of its callbacks (once none of them is running), so what they hold
// (script functions, closures over the tween's own handle) is freed with the kill.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/engine/Handle.h"
#include "platform/engine/Object.h"
#include "platform/tween/Ease.h"

namespace tween {

enum class LoopType : int32_t { Restart = 0, Yoyo = 1, Incremental = 2 };
enum class UpdateType : int32_t { Normal = 0, Late = 1 };

using Callback = std::function<void()>;

class Sequence;
class Tween;
using TweenPtr = std::shared_ptr<Tween>;

class Tween : public std::enable_shared_from_this<Tween> {
 public:
  virtual ~Tween();
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  // Options. Durations are seconds. They apply to a tween that has not started (SetDelay,
  // SetLoops, SetEase and the callbacks also to a running one).
  Tween& SetEase(Ease ease, float overshootOrAmplitude = kDefaultOvershoot, float period = 0.0f);
  Tween& SetEase(int32_t easeNumber) { return SetEase(EaseFromNumber(easeNumber)); }
  Tween& SetDelay(float seconds);
  // loops: -1 for ever, 0 reads as 1. Inside a sequence endless loops count as one loop.
  Tween& SetLoops(int32_t loops, LoopType type = LoopType::Restart);
  Tween& SetLoops(int32_t loops, int32_t loopTypeNumber);
  Tween& SetAutoKill(bool autoKill = true);
  // The duration is read as units per second; at start-up it becomes distance / speed.
  Tween& SetSpeedBased(bool speedBased = true);
  // The end value is an offset from the start value.
  Tween& SetRelative(bool relative = true);
  Tween& SetUpdate(UpdateType type, bool timeScaleIndependent = false);
  Tween& SetUpdate(bool timeScaleIndependent) { return SetUpdate(updateType_, timeScaleIndependent); }
  Tween& SetTarget(engine::Object* target);
  // Multiplies the time the tween receives (not its own delay reading); negative reads as 0.
  Tween& SetTimeScale(float scale);

  Tween& OnStart(Callback cb) {
    onStart_ = std::move(cb);
    return *this;
  }
  Tween& OnPlay(Callback cb) {
    onPlay_ = std::move(cb);
    return *this;
  }
  Tween& OnPause(Callback cb) {
    onPause_ = std::move(cb);
    return *this;
  }
  Tween& OnUpdate(Callback cb) {
    onUpdate_ = std::move(cb);
    return *this;
  }
  Tween& OnStepComplete(Callback cb) {
    onStepComplete_ = std::move(cb);
    return *this;
  }
  Tween& OnComplete(Callback cb) {
    onComplete_ = std::move(cb);
    return *this;
  }
  Tween& OnKill(Callback cb) {
    onKill_ = std::move(cb);
    return *this;
  }

  // Control. Nested tweens (inside a sequence) are controlled through their sequence.
  void Play();
  void Pause();
  void TogglePause();
  // Back to the start and playing; with includeDelay the delay runs again.
  void Restart(bool includeDelay = true);
  // Back to the start values, paused.
  void Rewind(bool includeDelay = true);
  // To the end at once (for endless loops: the end of the current loop), with the callbacks.
  void Complete();
  // Kills the tween, completing it first when `complete`.
  void Kill(bool complete = false);
  // To `seconds` of elapsed time (loops included, delay excluded), firing no callbacks except
  // a completion reached this way.
  void Goto(float seconds, bool andPlay = false);

  bool IsActive() const { return active_; }
  bool IsPlaying() const { return active_ && playing_ && !completed_; }
  bool IsComplete() const { return completed_; }
  bool IsNested() const { return parent_ != nullptr; }
  bool HasStarted() const { return started_; }
  // Elapsed time without the delay; with includeLoops the completed loops count too.
  float Elapsed(bool includeLoops = true) const;
  // One loop's duration, or all loops' (-1 for endless loops).
  float Duration(bool includeLoops = true) const;
  float Delay() const { return delay_; }
  int32_t Loops() const { return loops_; }
  LoopType loopType() const { return loopType_; }
  int32_t CompletedLoops() const { return completedLoops_; }
  Ease ease() const { return ease_; }
  UpdateType updateType() const { return updateType_; }
  bool timeScaleIndependent() const { return independent_; }
  bool autoKill() const { return autoKill_; }
  // The target object, null when none was set or it is gone.
  engine::Object* target() const { return target_.get(); }
  bool IsTarget(const engine::Object* obj) const { return hasTarget_ && targetRaw_ == obj; }

  // Internal: advances a top-level tween by `dt` seconds of its update time.
  void Step(float dt);

 protected:
  Tween();
  // Captures start values; false when the tween cannot run (its target is gone).
  virtual bool Startup() { return true; }
  // Shows the value for the eased fraction `e` of loop `loop` (0-based).
  virtual void Apply(float e, int32_t loop, bool callbacks) = 0;
  // Distance for speed-based tweens (< 0: not supported, the duration stays).
  virtual float SpeedDistance() const { return -1.0f; }
  // Called after a reset to the very start (Restart, Rewind, a new loop in a sequence).
  virtual void OnRewound() {}
  // Called when a killed tween lets go of its callbacks (sequences drop their callback entries).
  virtual void OnCallbacksReleased() {}
  bool TargetGone() const { return hasTarget_ && !target_; }
  bool relative_ = false;
  float duration_ = 0.0f;

 private:
  friend class Sequence;
  friend class Tweens;

  bool EnsureStarted(bool callbacks);
  // Shows elapsed time `t` (delay excluded, loops included).
  void GotoTime(float t, bool callbacks);
  // Inside a sequence: shows `t` seconds after the tween's place in it (its delay included).
  void GotoNested(float t, bool callbacks);
  // Back to the start state, showing the start values when the tween had started.
  void ResetToStart(bool includeDelay);
  float Span() const;  // delay plus all loops; endless loops count once
  void Fire(const Callback& cb);
  void ReleaseCallbacks();

  Ease ease_ = Ease::Unset;
  float overshoot_ = kDefaultOvershoot;
  float period_ = 0.0f;
  float delay_ = 0.0f;
  float delayLeft_ = 0.0f;
  float timeScale_ = 1.0f;
  int32_t loops_ = 1;
  LoopType loopType_ = LoopType::Restart;
  UpdateType updateType_ = UpdateType::Normal;
  bool independent_ = false;
  bool autoKill_ = true;
  bool speedBased_ = false;
  bool active_ = true;
  bool playing_ = true;
  bool started_ = false;
  bool completed_ = false;
  bool hasTarget_ = false;
  int32_t firing_ = 0;    // callbacks of this tween running now (nested)
  float elapsed_ = 0.0f;  // delay excluded, loops included
  int32_t completedLoops_ = 0;
  Sequence* parent_ = nullptr;
  engine::Handle<engine::Object> target_;
  const engine::Object* targetRaw_ = nullptr;

  Callback onStart_, onPlay_, onPause_, onUpdate_, onStepComplete_, onComplete_, onKill_;
};

// The library's registry and frame driver.
class Tweens {
 public:
  // Kills every tween whose target is `target` (completing each first when `complete`);
  // returns how many.
  static int32_t Kill(const engine::Object* target, bool complete = false);
  static int32_t KillAll(bool complete = false);
  static int32_t Complete(const engine::Object* target);
  static int32_t Pause(const engine::Object* target);
  static int32_t Play(const engine::Object* target);
  // Whether a live top-level tween has this target (and plays, with onlyPlaying).
  static bool IsTweening(const engine::Object* target, bool onlyPlaying = false);
  // Live top-level tweens, and those of them playing.
  static int32_t ActiveCount();
  static int32_t PlayingCount();
  // Kills every tween without completing it and forgets all state (quit, tests).
  static void Clear();
  // Advances every top-level tween of `phase`: scaled tweens by `dt`, time-scale independent
  // ones by `unscaledDt`. The engine driver calls it each frame; tests may call it directly.
  static void Update(UpdateType phase, float dt, float unscaledDt);
  // Whether the per-frame driver follows the engine's frames (on by default). Off, only
  // explicit Update calls move tweens.
  static void UseEngineDriver(bool use);

  // Safe mode: a tween whose target has been destroyed is killed quietly instead of setting a
  // dead target. This library always works that way; the flag is kept for the callers that set it.
  static void SetSafeMode(bool on);
  static bool safeMode();
  // Room reserved for that many tweens and sequences (the registry grows past it as needed).
  static void SetTweensCapacity(int32_t tweeners, int32_t sequences);
  static int32_t tweenersCapacity();
  static int32_t sequencesCapacity();

  // Internal: takes a new tween into the registry.
  static void Register(const TweenPtr& tween);
  static void Unlist(Tween* tween);
};

}  // namespace tween
