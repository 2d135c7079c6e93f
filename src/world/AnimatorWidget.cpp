/*
 * Drives an engine Animator through named floats and triggers. PlayAnimation writes a float at
 * once, while CrossfadeAnimation only records a target that Update feeds to the animator on later
 * frames. One fade is held at a time and an immediate write cancels it, so the order of the two
 * calls matters. Requests made during a pause are dropped, not queued.
 */
#include "world/AnimatorWidget.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace {
// The order must follow the AnimatorParameter values, since the enum is used as the index.
const char* const kParamNames[] = {"defalut",   "speed", "action", "hit",    "hit2",  "hitBack",  "hitFloat",
                                   "standFade", "sit",   "sitEnd", "revive", "sit2",  "sit2down", "sit2up",
                                   "talk",      "talk1", "dead",   "dead2",  "merge", "jump",     "jumpEnd"};
constexpr const char* kSpeed = "speed";
constexpr const char* kAction = "action";
}  // namespace

const char* AnimatorParameterName(AnimatorParameter p) {
  const auto i = static_cast<int32_t>(p);
  // 20 is the last index of the 21 names, so 16 gives "dead" and 21 or -1 gives an empty string.
  return i >= 0 && i <= 20 ? kParamNames[i] : "";
}

void AnimatorWidget::Awake() {
  _animator = GetComponent<engine::Animator>();
  if (!_animator) _animator = gameObject()->AddComponent<engine::Animator>();
  _animation = GetComponent<engine::Animation>();
  if (engine::Animator* a = _animator.get()) a->logWarnings(false);
}

void AnimatorWidget::Update() {
  if (_bPause || _action.empty()) return;
  // The damped SetFloat moves only part of the way per call, so it is repeated every frame, even
  // after the target is reached.
  if (engine::Animator* a = _animator.get()) a->SetFloat(_actionHash, _value, _fadeValue, engine::Time::deltaTime());
}

void AnimatorWidget::PlayAnimation(const std::string& action, float value) {
  engine::Animator* a = _animator.get();
  if (_bPause || action.empty() || a == nullptr) return;
  a->SetFloat(action, value);
  // Ends a pending fade of any parameter: writing "action" also stops a running "speed" fade.
  _action.clear();
}

void AnimatorWidget::CrossfadeAnimation(const std::string& action, float fadeTime, float value) {
  if (_bPause) return;
  _action = action;
  _actionHash = engine::Animator::StringToHash(action);
  _fadeValue = fadeTime;
  _value = value;
}

void AnimatorWidget::Trigger(const char* name) {
  engine::Animator* a = _animator.get();
  if (_bPause || a == nullptr) return;
  a->SetTrigger(name);
}

void AnimatorWidget::ResetSpeed() { PlayAnimation(kSpeed, 0); }
void AnimatorWidget::RestActionValue() { PlayAnimation(kAction, 0); }
void AnimatorWidget::ForceToStand() { PlayAnimation(kAction, static_cast<int32_t>(AnimatorValues::ForceToStand)); }

void AnimatorWidget::PlayIdle() {
  PlayAnimation(kAction, 0);
  // Must come after PlayAnimation, which would otherwise clear the fade just recorded.
  if (!_bPause) CrossfadeAnimation(kSpeed, kRunFade, 0.0f);
}

void AnimatorWidget::PlayRunning() {
  PlayAnimation(kAction, static_cast<int32_t>(AnimatorValues::ForceToStand));
  if (!_bPause) CrossfadeAnimation(kSpeed, kRunFade, 1.0f);
}

void AnimatorWidget::PlayDead() {
  PlayAnimation(kAction, 0);
  Trigger("dead");
}

void AnimatorWidget::PlayDead2() {
  PlayAnimation(kAction, 0);
  Trigger("dead2");
}

void AnimatorWidget::PlayRevive() { PlayAnimation(kAction, static_cast<int32_t>(AnimatorValues::Revive)); }

void AnimatorWidget::ToSit(int32_t sitStyle) {
  // Style 0 selects SitStyle1; another value, such as 5, is written as it is.
  PlayAnimation(kAction, sitStyle == 0 ? static_cast<int32_t>(AnimatorValues::SitStyle1) : sitStyle);
}

void AnimatorWidget::SitEnd() { PlayAnimation(kAction, 0); }
void AnimatorWidget::PlayJump() { Trigger("jump"); }
void AnimatorWidget::PlayJumpEnd() { Trigger("jumpEnd"); }

void AnimatorWidget::Pause() {
  if (engine::Animator* a = _animator.get()) a->enabled(false);
  // The recorded fade is kept, so it carries on after Resume.
  _bPause = true;
}

void AnimatorWidget::Resume() {
  if (engine::Animator* a = _animator.get()) a->enabled(true);
  _bPause = false;
}

void AnimatorWidget::Dispose() {
  if (engine::Animator* a = _animator.get()) {
    // Writes to the animator directly, because PlayAnimation would do nothing while paused.
    a->SetFloat(kSpeed, 0.0f);
    a->SetFloat(kAction, 0.0f);
    a->ResetTrigger("dead");
    a->SetFloat(kAction, static_cast<float>(AnimatorValues::ForceToStand));
  }
  _action.clear();
  // Destroys this component only; the animator stays on the object in the state set above.
  engine::Object::Destroy(this);
}
