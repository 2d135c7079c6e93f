/*
 * Moves tweens through their life and keeps the list of those that run. Each frame the driver
 * calls Tweens::Update, which steps the listed tweens of that phase: Step spends the delay,
 * EnsureStarted captures the start values, and GotoTime turns elapsed time into a loop and an
 * eased fraction, shows it and fires callbacks. Tweens inside a sequence are passed over there and
 * shown through GotoNested. Callbacks may kill, restart or create tweens, so steps that follow a
 * callback check active_ again, and the list is swept only when no pass is running.
 */
#include "platform/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/tween/Sequence.h"
#include "platform/tween/Tweener.h"

namespace tween {
namespace {

// Drives every tween from the engine's frames, on a persistent hidden object.
class TweenDriver : public engine::Behaviour {
 public:
  void Update() override {
    Tweens::Update(UpdateType::Normal, engine::Time::deltaTime(), engine::Time::unscaledDeltaTime());
  }
  void LateUpdate() override {
    Tweens::Update(UpdateType::Late, engine::Time::deltaTime(), engine::Time::unscaledDeltaTime());
  }
};

struct Registry {
  std::vector<TweenPtr> tweens;
  std::vector<TweenPtr> pending;  // registered while an update runs
  // A depth rather than a flag, since a callback can start one pass inside another.
  int32_t updating = 0;
  bool useDriver = true;
  engine::Handle<TweenDriver> driver;
};

Registry& Reg() {
  static Registry r;
  return r;
}

void EnsureDriver() {
  Registry& r = Reg();
  // The handle reads empty once the driver object is gone, so the next registration makes a new
  // one.
  if (!r.useDriver || r.driver) return;
  engine::GameObject* go = engine::GameObject::Create("[Tweens]");
  engine::Object::DontDestroyOnLoad(go);
  r.driver = go->AddComponent<TweenDriver>();
}

// A tween taken into a sequence drops out at the next sweep, since Step does nothing for a tween
// with a parent.
bool Listed(const TweenPtr& t) { return t && t->IsActive() && !t->IsNested(); }

void Compact() {
  Registry& r = Reg();
  // During a pass nothing is erased or moved over, so the indexes and raw pointers the loops hold
  // stay valid. The outermost pass sweeps when it ends.
  if (r.updating > 0) return;
  auto gone = [](const TweenPtr& t) { return !Listed(t); };
  r.tweens.erase(std::remove_if(r.tweens.begin(), r.tweens.end(), gone), r.tweens.end());
  if (!r.pending.empty()) {
    for (auto& t : r.pending)
      if (Listed(t)) r.tweens.push_back(std::move(t));
    r.pending.clear();
  }
}

// Runs `fn` on every live top-level tween, new ones included, safely against kills and
// registrations from callbacks.
template <class Fn>
int32_t ForEachListed(Fn fn) {
  Registry& r = Reg();
  ++r.updating;
  int32_t n = 0;
  for (size_t i = 0; i < r.tweens.size(); ++i) {
    Tween* t = r.tweens[i].get();
    if (t->IsActive() && !t->IsNested() && fn(t)) ++n;
  }
  // The size is read again each time round, so tweens registered by fn's callbacks are visited
  // too. The copy holds its own reference, as pending may reallocate meanwhile.
  for (size_t i = 0; i < r.pending.size(); ++i) {
    TweenPtr keep = r.pending[i];
    if (keep->IsActive() && !keep->IsNested() && fn(keep.get())) ++n;
  }
  --r.updating;
  Compact();
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tween

Tween::Tween() = default;
Tween::~Tween() = default;

Tween& Tween::SetEase(Ease ease, float overshootOrAmplitude, float period) {
  ease_ = ease;
  overshoot_ = overshootOrAmplitude;
  period_ = period;
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  if (!std::isfinite(seconds) || seconds < 0.0f) seconds = 0.0f;
  // Time already waited counts towards the new delay. With a delay of 2 and 1.5 left, a new delay
  // of 3 leaves 2.5, and one of 0.3 gives -0.2, which becomes 0.
  if (!started_) delayLeft_ = seconds - (delay_ - delayLeft_);
  if (delayLeft_ < 0.0f) delayLeft_ = 0.0f;
  delay_ = seconds;
  return *this;
}

Tween& Tween::SetLoops(int32_t loops, LoopType type) {
  // 0 becomes 1 and anything below -1 becomes -1. A tween already in a sequence can't be endless,
  // so it gets one loop.
  if (loops == 0 || loops < -1) loops = loops < -1 ? -1 : 1;
  if (parent_ != nullptr && loops < 0) loops = 1;
  loops_ = loops;
  loopType_ = type;
  return *this;
}

Tween& Tween::SetLoops(int32_t loops, int32_t loopTypeNumber) {
  LoopType type = loopTypeNumber == 1   ? LoopType::Yoyo
                  : loopTypeNumber == 2 ? LoopType::Incremental
                                        : LoopType::Restart;
  return SetLoops(loops, type);
}

Tween& Tween::SetAutoKill(bool autoKill) {
  autoKill_ = autoKill;
  return *this;
}

Tween& Tween::SetSpeedBased(bool speedBased) {
  // Ignored after the start, because EnsureStarted has by then settled the duration.
  if (!started_) speedBased_ = speedBased;
  return *this;
}

Tween& Tween::SetRelative(bool relative) {
  if (!started_) relative_ = relative;
  return *this;
}

Tween& Tween::SetUpdate(UpdateType type, bool timeScaleIndependent) {
  updateType_ = type;
  independent_ = timeScaleIndependent;
  return *this;
}

Tween& Tween::SetTarget(engine::Object* target) {
  target_ = target;
  // Used only to compare addresses in IsTarget; whether the object still lives is read from the
  // handle.
  targetRaw_ = target;
  hasTarget_ = target != nullptr;
  if (hasTarget_ && !target_) active_ = false;  // already destroyed: never runs
  return *this;
}

Tween& Tween::SetTimeScale(float scale) {
  // Negative, infinite and NaN scales all become 0, which holds the tween where it is.
  timeScale_ = std::isfinite(scale) && scale > 0.0f ? scale : 0.0f;
  return *this;
}

void Tween::Fire(const Callback& cb) {
  if (!cb) return;
  // Keep this tween alive while its callback runs, whatever the callback kills or clears.
  TweenPtr keep = weak_from_this().lock();
  ++firing_;
  try {
    cb();
  } catch (const std::exception& e) {
    engine::Debug::LogException(e);
  } catch (...) {
    engine::Debug::LogError("tween callback threw a non-standard exception");
  }
  // A function must not be destroyed while it runs, so a kill from inside a callback leaves the
  // release to the outermost Fire.
  if (--firing_ == 0 && !active_) ReleaseCallbacks();
}

void Tween::ReleaseCallbacks() {
  onStart_ = nullptr;
  onPlay_ = nullptr;
  onPause_ = nullptr;
  onUpdate_ = nullptr;
  onStepComplete_ = nullptr;
  onComplete_ = nullptr;
  onKill_ = nullptr;
  OnCallbacksReleased();
}

float Tween::Span() const {
  float loops = loops_ < 0 ? 1.0f : static_cast<float>(loops_);
  return delay_ + duration_ * loops;
}

float Tween::Elapsed(bool includeLoops) const {
  if (includeLoops) return elapsed_;
  if (duration_ <= 0.0f) return 0.0f;
  // After the last loop the subtraction below would give 0: with 3 loops of 2 seconds, 6 - 3 * 2.
  // Midway, at 5 seconds with 2 loops done, it gives 1.
  if (completed_) return duration_;
  return elapsed_ - static_cast<float>(completedLoops_) * duration_;
}

float Tween::Duration(bool includeLoops) const {
  if (!includeLoops) return duration_;
  if (loops_ < 0) return -1.0f;
  return duration_ * static_cast<float>(loops_);
}

// Returns false when the tween was killed on the way, by a failed Startup or by a callback; the
// caller must then stop.
bool Tween::EnsureStarted(bool callbacks) {
  if (started_) return true;
  if (speedBased_) {
    float d = SpeedDistance();
    // Until here duration_ holds a speed: a distance of 10 at 5 units per second gives 2 seconds.
    // A speed of 0 gives a duration of 0, which completes at once.
    if (d >= 0.0f) duration_ = duration_ > 0.0f ? d / duration_ : 0.0f;
    speedBased_ = false;
  }
  if (!Startup()) {
    Kill(false);
    return false;
  }
  // Set before the callbacks, so that one which calls Complete or Goto does not start the tween a
  // second time.
  started_ = true;
  if (callbacks) {
    Fire(onStart_);
    if (!active_) return false;
    Fire(onPlay_);
    if (!active_) return false;
  }
  return true;
}

void Tween::Step(float dt) {
  if (!active_ || !playing_ || completed_ || parent_ != nullptr) return;
  if (TargetGone()) {
    Kill(false);
    return;
  }
  // Scaled before the delay is spent, so the delay stretches too: at scale 0.5, a delay of 1
  // second takes 2.
  dt *= timeScale_;
  if (!(dt >= 0.0f)) dt = 0.0f;
  if (delayLeft_ > 0.0f) {
    delayLeft_ -= dt;
    if (delayLeft_ > 0.0f) return;
    // What the delay did not use goes to the first loop: with 0.1 left and a step of 0.25, the
    // tween starts at 0.15 in this same update.
    dt = -delayLeft_;
    delayLeft_ = 0.0f;
  }
  if (!EnsureStarted(true)) return;
  GotoTime(elapsed_ + dt, true);
}

// Clamps `t` to the tween's length, finds the loop and the place in it, shows that, then updates
// the counters and fires callbacks. With 3 Yoyo loops of 2 seconds, t = 2.5 is loop 1 at 0.5; odd
// loops run backwards, so 1.5 is shown and the fraction is 0.75.
void Tween::GotoTime(float t, bool callbacks) {
  const bool endless = loops_ < 0;
  const float total = endless ? std::numeric_limits<float>::infinity() : duration_ * static_cast<float>(loops_);
  if (!(t > 0.0f)) t = 0.0f;
  bool complete = false;
  int32_t loop = 0;
  float pos = 0.0f;
  // No time can pass in a loop of no length, so even an endless tween completes here; this also
  // avoids dividing by zero.
  if (duration_ <= 0.0f) {
    complete = true;
    loop = endless ? 0 : loops_ - 1;
    t = 0.0f;
  } else if (t >= total) {
    // Stays at the end of the last loop. Plain division would land on the start of a loop past it:
    // 6 seconds of 3 loops of 2 would read as loop 3 at 0.
    complete = true;
    t = total;
    loop = loops_ - 1;
    pos = duration_;
  } else {
    double l = std::floor(static_cast<double>(t) / duration_);
    // Capped so that the count fits in an int32_t.
    loop = l > 2.0e9 ? 2000000000 : static_cast<int32_t>(l);
    pos = t - static_cast<float>(loop) * duration_;
    // The quotient is computed in double but the product in float, so rounding can put the place
    // slightly below 0.
    if (pos < 0.0f) pos = 0.0f;
  }
  elapsed_ = t;
  const int32_t before = completedLoops_;
  const int32_t after = complete ? (endless ? before + 1 : loops_) : loop;
  float shown = pos;
  if (loopType_ == LoopType::Yoyo && (loop % 2) == 1) shown = duration_ - pos;
  float frac = duration_ > 0.0f ? shown / duration_ : 1.0f;
  // A Yoyo tween of no length with an even number of loops ends where it began.
  if (duration_ <= 0.0f && loopType_ == LoopType::Yoyo && (loop % 2) == 1) frac = 0.0f;
  Apply(Evaluate(ease_, frac, overshoot_, period_), loop, callbacks);
  if (!active_) return;
  completedLoops_ = after;
  const bool wasComplete = completed_;
  completed_ = complete;
  if (!callbacks) {
    // Only arriving at the end counts as completion; showing the end again fires nothing.
    if (complete && !wasComplete) {
      Fire(onComplete_);
      if (active_ && completed_ && autoKill_ && parent_ == nullptr) Kill(false);
    }
    return;
  }
  Fire(onUpdate_);
  if (!active_) return;
  // A long step can cross several loops, and each gets its callback, up to 1000 per call; the rest
  // are dropped, as completedLoops_ has already moved on.
  for (int32_t i = before; i < after && i < before + 1000; ++i) {
    Fire(onStepComplete_);
    if (!active_) return;
  }
  if (complete && !wasComplete) {
    Fire(onComplete_);
    // completed_ is read again because OnComplete may have restarted the tween, which must then
    // live on. A nested tween is left alive so its sequence can show it again.
    if (active_ && completed_ && autoKill_ && parent_ == nullptr) Kill(false);
  }
}

void Tween::GotoNested(float t, bool callbacks) {
  if (!active_) return;
  float local = t - delay_;
  if (local < 0.0f) {
    // The sequence stands before this tween's own start. Its start is shown again only if it had
    // moved, so one not yet reached leaves its object alone.
    if (started_ && (elapsed_ > 0.0f || completed_)) {
      completed_ = true;  // showing the start again is no completion
      completedLoops_ = 0;
      GotoTime(0.0f, false);
      completed_ = false;
    }
    return;
  }
  const float total = duration_ * static_cast<float>(loops_ < 0 ? 1 : loops_);
  if (completed_ && local >= total) return;  // already showing its end
  if (!EnsureStarted(callbacks)) return;
  // Having moved back from the end, it can complete again.
  if (local < total) completed_ = false;
  GotoTime(local, callbacks);
}

void Tween::ResetToStart(bool includeDelay) {
  if (started_) {
    // A tween of no length is complete even at time 0, and GotoTime would otherwise fire
    // OnComplete for it. started_ stays set, so a restart neither captures new start values nor
    // fires OnStart again.
    completed_ = true;  // showing the start again is no completion
    completedLoops_ = 0;
    GotoTime(0.0f, false);
  }
  elapsed_ = 0.0f;
  completedLoops_ = 0;
  completed_ = false;
  delayLeft_ = includeDelay ? delay_ : 0.0f;
  OnRewound();
}

void Tween::Play() {
  if (!active_ || parent_ != nullptr || playing_) return;
  playing_ = true;
  // Before the start nothing is fired here, since EnsureStarted fires OnPlay itself.
  if (started_ && !completed_) Fire(onPlay_);
}

void Tween::Pause() {
  if (!active_ || parent_ != nullptr || !playing_) return;
  playing_ = false;
  Fire(onPause_);
}

void Tween::TogglePause() {
  if (playing_)
    Pause();
  else
    Play();
}

void Tween::Restart(bool includeDelay) {
  if (!active_ || parent_ != nullptr) return;
  ResetToStart(includeDelay);
  if (!active_) return;
  // Completing does not clear playing_, so OnPlay fires here only if the tween had been paused.
  bool wasPlaying = playing_;
  playing_ = true;
  if (!wasPlaying && started_) Fire(onPlay_);
}

void Tween::Rewind(bool includeDelay) {
  if (!active_ || parent_ != nullptr) return;
  ResetToStart(includeDelay);
  if (!active_) return;
  if (playing_) {
    playing_ = false;
    Fire(onPause_);
  }
}

void Tween::Complete() {
  if (!active_ || parent_ != nullptr || completed_) return;
  if (TargetGone()) {
    Kill(false);
    return;
  }
  delayLeft_ = 0.0f;
  if (!EnsureStarted(true)) return;
  float end;
  if (loops_ < 0) {
    float loopsDone = duration_ > 0.0f ? std::floor(elapsed_ / duration_) : 0.0f;
    // Endless loops complete at the end of the current loop, seen as the last one.
    loops_ = static_cast<int32_t>(loopsDone) + 1;
    end = duration_ * static_cast<float>(loops_);
  } else {
    end = duration_ * static_cast<float>(loops_);
  }
  GotoTime(end, true);
}

void Tween::Kill(bool complete) {
  if (!active_) return;
  if (complete && parent_ == nullptr && !completed_) {
    bool keepAutoKill = autoKill_;
    // With auto-kill on, GotoTime would kill the tween inside Complete.
    autoKill_ = false;  // the kill below follows the completion
    Complete();
    autoKill_ = keepAutoKill;
    if (!active_) return;
  }
  // Cleared before any callback, so a Kill from inside OnKill returns at once.
  active_ = false;
  playing_ = false;
  if (auto* seq = dynamic_cast<Sequence*>(this)) seq->KillChildren();
  Fire(onKill_);
  // Covers the case of no OnKill, where Fire returns early. With one, the release has usually
  // happened already, so OnCallbacksReleased must bear being called twice.
  if (firing_ == 0) ReleaseCallbacks();
  // Comes last: the sweep drops the registry's reference, which may be the one keeping this tween
  // alive.
  Tweens::Unlist(this);
}

void Tween::Goto(float seconds, bool andPlay) {
  if (!active_ || parent_ != nullptr) return;
  if (TargetGone()) {
    Kill(false);
    return;
  }
  delayLeft_ = 0.0f;
  // A tween first started by a seek never fires OnStart, as later calls find it started.
  if (!EnsureStarted(false)) return;
  if (seconds < elapsed_) completed_ = false;
  completedLoops_ = 0;
  GotoTime(seconds, false);
  // Without andPlay the playing state is left as it was; a seek does not pause.
  if (active_ && andPlay && !completed_) playing_ = true;
}

// ---------------------------------------------------------------------------------------------
// Registry

void Tweens::Register(const TweenPtr& tween) {
  if (!tween || !tween->IsActive()) return;
  Registry& r = Reg();
  if (r.updating > 0)
    r.pending.push_back(tween);
  else
    r.tweens.push_back(tween);
  EnsureDriver();
}

// The argument is not needed, because the sweep finds dead tweens by their state.
void Tweens::Unlist(Tween* /*tween*/) { Compact(); }

void Tweens::Update(UpdateType phase, float dt, float unscaledDt) {
  Registry& r = Reg();
  ++r.updating;
  const size_t n = r.tweens.size();  // tweens made during this update start next time
  for (size_t i = 0; i < n; ++i) {
    // A raw pointer is enough: tweens killed during the pass stay in the list until it ends, and
    // Step ignores them.
    Tween* t = r.tweens[i].get();
    if (t->updateType() != phase) continue;
    t->Step(t->timeScaleIndependent() ? unscaledDt : dt);
  }
  --r.updating;
  Compact();
}

// Compares addresses only and does not look inside sequences; a sequence is matched by its own
// target.
int32_t Tweens::Kill(const engine::Object* target, bool complete) {
  if (target == nullptr) return 0;
  return ForEachListed([&](Tween* t) {
    if (!t->IsTarget(target)) return false;
    t->Kill(complete);
    return true;
  });
}

int32_t Tweens::KillAll(bool complete) {
  return ForEachListed([&](Tween* t) {
    t->Kill(complete);
    return true;
  });
}

int32_t Tweens::Complete(const engine::Object* target) {
  return ForEachListed([&](Tween* t) {
    if (!t->IsTarget(target)) return false;
    t->Complete();
    return true;
  });
}

int32_t Tweens::Pause(const engine::Object* target) {
  return ForEachListed([&](Tween* t) {
    if (!t->IsTarget(target)) return false;
    t->Pause();
    return true;
  });
}

int32_t Tweens::Play(const engine::Object* target) {
  return ForEachListed([&](Tween* t) {
    if (!t->IsTarget(target)) return false;
    t->Play();
    return true;
  });
}

bool Tweens::IsTweening(const engine::Object* target, bool onlyPlaying) {
  return ForEachListed([&](Tween* t) { return t->IsTarget(target) && (!onlyPlaying || t->IsPlaying()); }) > 0;
}

// Counting goes through ForEachListed, so outside a pass it also sweeps out dead tweens.
int32_t Tweens::ActiveCount() {
  return ForEachListed([](Tween*) { return true; });
}

int32_t Tweens::PlayingCount() {
  return ForEachListed([](Tween* t) { return t->IsPlaying(); });
}

void Tweens::Clear() {
  KillAll(false);
  Registry& r = Reg();
  if (r.updating > 0) return;  // the update that is running drops them when it ends
  r.tweens.clear();
  r.pending.clear();
  // The next Register makes a new driver if useDriver is on; that flag and the settings survive a
  // Clear.
  if (engine::Behaviour* d = r.driver.get()) engine::Object::Destroy(d->gameObject());
  r.driver.reset();
}

namespace {
struct TweenSettings {
  bool safeMode = true;
  int32_t tweeners = 200;
  int32_t sequences = 50;
};
TweenSettings& Settings() {
  static TweenSettings s;
  return s;
}
}  // namespace

void Tweens::SetSafeMode(bool on) { Settings().safeMode = on; }
bool Tweens::safeMode() { return Settings().safeMode; }
void Tweens::SetTweensCapacity(int32_t tweeners, int32_t sequences) {
  Settings().tweeners = tweeners;
  Settings().sequences = sequences;
  Registry& r = Reg();
  // A negative sum must not reach reserve, where it would turn into a huge size.
  if (tweeners + sequences > 0) r.tweens.reserve(static_cast<size_t>(tweeners) + static_cast<size_t>(sequences));
}
int32_t Tweens::tweenersCapacity() { return Settings().tweeners; }
int32_t Tweens::sequencesCapacity() { return Settings().sequences; }

void Tweens::UseEngineDriver(bool use) {
  Registry& r = Reg();
  r.useDriver = use;
  if (!use) {
    if (engine::Behaviour* d = r.driver.get()) engine::Object::Destroy(d->gameObject());
    r.driver.reset();
  } else if (!r.tweens.empty()) {
    // With nothing listed, the driver is left for the next Register to make.
    EnsureDriver();
  }
}

TweenerPtr<float> ToValue(float from, float to, float duration, std::function<void(float)> onValue) {
  // Both closures share this one float, which outlives the call: the setter's last value is what
  // the getter reads.
  auto value = std::make_shared<float>(from);
  auto t = std::make_shared<Tweener<float>>([value] { return *value; },
                                            [value, cb = std::move(onValue)](const float& v) {
                                              *value = v;
                                              if (cb) cb(v);
                                            },
                                            to, duration);
  Tweens::Register(t);
  return t;
}

FunctionTweenerPtr MakeFunctionTween(FunctionTweener::Startup_ startup, FunctionTweener::Apply_ apply, float duration,
                                     FunctionTweener::Distance_ distance) {
  auto t = std::make_shared<FunctionTweener>(std::move(startup), std::move(apply), duration, std::move(distance));
  Tweens::Register(t);
  return t;
}

}  // namespace tween
