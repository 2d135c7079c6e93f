#pragma once
// AnimatorWidget: a thin driver of the engine animator's parameters with the framework's fixed
// action codes. Every write is skipped while the driver is paused. A crossfade eases a float
// parameter toward its target each frame with the animator's damping until another write
// replaces it.
#include <cstdint>
#include <string>

#include "platform/engine/Animation.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Handle.h"

// The names of the animator parameters the framework writes.
enum class AnimatorParameter : int32_t {
  defalut = 0,
  speed,
  action,
  hit,
  hit2,
  hitBack,
  hitFloat,
  standFade,
  sit,
  sitEnd,
  revive,
  sit2,
  sit2down,
  sit2up,
  talk,
  talk1,
  dead,
  dead2,
  merge,
  jump,
  jumpEnd,
};
// The parameter's name ("defalut", "speed", "action", ...).
const char* AnimatorParameterName(AnimatorParameter p);

// Action codes written to the "action" parameter.
enum class AnimatorValues : int32_t {
  Default = 0,
  Attack01 = 1,
  Attack02 = 2,
  Attack03 = 3,
  Skill01 = 1010,
  Skill02 = 1020,
  Skill03 = 1030,
  Skill04 = 1040,
  Skill05 = 1050,
  Skill06 = 1060,
  Skill07 = 1070,
  Skill08 = 1080,
  Skill09 = 1090,
  Sing = 2000,
  Float = 2010,
  Jump = 2020,
  SitStyle1 = 2030,
  SitStyle2 = 2040,
  SitStyle3 = 2050,
  SitStyle4 = 2060,
  Dizzy = 3010,
  Dead = 4010,
  Revive = 4020,
  BeAttack = 4080,
  Pick = 5010,
  ForceToStand = 8080,
  NullAction = 9999,
};

class AnimatorValue {
 public:
  // Default for every type.
  template <class T>
  static AnimatorValues GetValue(T) {
    return AnimatorValues::Default;
  }
};

class AnimatorWidget : public engine::Behaviour {
 public:
  static constexpr float kRunFade = 0.12f;

  void PlayAnimation(const std::string& action, int32_t value) { PlayAnimation(action, static_cast<float>(value)); }
  void PlayAnimation(const std::string& action, float value);
  void CrossfadeAnimation(const std::string& action, float fadeTime, float value);
  void ResetSpeed();
  void RestActionValue();
  void ForceToStand();
  void PlayIdle();
  void PlayRunning();
  void PlayDead();
  void PlayDead2();
  void PlayRevive();
  void ToSit(int32_t sitStyle);
  void SitEnd();
  void PlayJump();
  void PlayJumpEnd();
  void Pause();
  void Resume();
  // Resets "speed", "action" and the "dead" trigger, stands the actor up, then removes itself.
  void Dispose();

  engine::Animator* Animator() const { return _animator.get(); }
  engine::Animation* Animation() const { return _animation.get(); }
  bool Pausing() const { return _bPause; }
  // The float parameter being faded; empty when none.
  const std::string& FadingParameter() const { return _action; }

  void Awake() override;
  void Update() override;

 private:
  void Trigger(const char* name);

  bool _bPause = false;
  engine::Handle<engine::Animator> _animator;
  engine::Handle<engine::Animation> _animation;
  std::string _action;
  int32_t _actionHash = 0;
  float _value = 0.0f;
  float _fadeValue = 0.0f;
};
ENGINE_COMPONENT(AnimatorWidget)
