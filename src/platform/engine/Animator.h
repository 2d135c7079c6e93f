#pragma once
// Animator: plays the states of an animator controller (AnimatorController.h) on its object.
//
// Scripts and components set the controller's parameters (floats, with or without damping,
// integers, bools and triggers, by name or by StringToHash of the name), jump to a state with
// Play, and read the current state of a layer. Every frame, after the tasks waiting for the
// next frame and before LateUpdate, each enabled animator on an active object advances its
// layers by the frame's delta time times `speed`: clip events whose time the state passes are
// sent by method name to the object (SendMessage, no receiver required) with an AnimationEvent,
// and the first transition whose conditions hold moves the layer on, using up the triggers it
// tested. Play takes effect at that update (or at Update(0)), as game code expects.
//
// Float and integer parameters take each other's setters (an integer rounds the float); a
// parameter that the controller lacks, or a bool or trigger set as a number (and the other way
// round), is left alone by the setters and reads as 0 or false; with `logWarnings` on, each
// such call logs a warning.
#include <any>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/AnimatorController.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"

namespace engine {

namespace detail {
template <class T>
class ActiveList;
}

struct AnimatorStateInfo {
  int32_t shortNameHash = 0;
  int32_t fullPathHash = 0;
  float normalizedTime = 0.0f;  // whole part: completed loops
  float length = 0.0f;          // seconds
  float speed = 1.0f;
  bool loop = false;
  // True when `name` is the state's short name or "<layer>.<state>".
  bool IsName(std::string_view name) const;
  // The full-path hash, under its older name.
  int32_t nameHash() const { return fullPathHash; }
};

class Animator : public Behaviour {
 public:
  static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

  Animator();
  // A copy takes the controller and the settings; its parameters and states start afresh.
  Animator(const Animator& other);
  ~Animator() override;

  static int32_t StringToHash(std::string_view name) { return AnimatorStringToHash(name); }

  const std::shared_ptr<AnimatorController>& runtimeAnimatorController() const { return controller_; }
  // Sets the controller and rebinds: parameters to their defaults, layers to their default states.
  void runtimeAnimatorController(std::shared_ptr<AnimatorController> controller);
  // Parameters back to their defaults and every layer to its default state at time 0.
  void Rebind();

  float speed() const { return speed_; }
  void speed(float s) { speed_ = s; }
  bool logWarnings() const { return logWarnings_; }
  void logWarnings(bool on) { logWarnings_ = on; }
  int32_t layerCount() const { return static_cast<int32_t>(layers_.size()); }
  int32_t parameterCount() const { return static_cast<int32_t>(params_.size()); }
  bool HasParameter(int32_t hash) const;

  float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
  float GetFloat(int32_t hash) const;
  void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
  void SetFloat(int32_t hash, float value);
  // Moves the parameter toward `value` as a critically damped spring with `dampTime` seconds
  // of smoothing over `deltaTime` seconds; called once a frame it eases the value in.
  void SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
    SetFloat(StringToHash(name), value, dampTime, deltaTime);
  }
  void SetFloat(int32_t hash, float value, float dampTime, float deltaTime);
  int32_t GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
  int32_t GetInteger(int32_t hash) const;
  void SetInteger(std::string_view name, int32_t value) { SetInteger(StringToHash(name), value); }
  void SetInteger(int32_t hash, int32_t value);
  bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
  bool GetBool(int32_t hash) const;
  void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
  void SetBool(int32_t hash, bool value);
  void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
  void SetTrigger(int32_t hash);
  void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
  void ResetTrigger(int32_t hash);
  // Whether a trigger is set and not yet used up.
  bool IsTriggerSet(int32_t hash) const;

  // Goes to the state (short-name or full-path hash) at the next update. `layer` -1 takes the
  // first layer that has it. `normalizedTime` kKeepTime starts the state from 0, or leaves it
  // playing when it is already the current state. An unknown state changes nothing.
  void Play(std::string_view stateName, int32_t layer = -1, float normalizedTime = kKeepTime) {
    Play(StringToHash(stateName), layer, normalizedTime);
  }
  void Play(int32_t stateHash, int32_t layer = -1, float normalizedTime = kKeepTime);

  // The layer's current state; an empty record for a layer that does not exist.
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int32_t layer) const;
  std::string GetLayerName(int32_t layer) const;

  // Applies pending Play requests and advances every layer by `deltaTime` seconds (times
  // `speed`), firing events and taking transitions; 0 only applies what was set.
  void Update(float deltaTime);
  using Behaviour::Update;

  void OnEnable() override;
  void OnDisable() override;
  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;

  // Internal: the frame's animation step (Player), for every enabled animator and legacy
  // animation on an active object.
  static void UpdateAll(float deltaTime);
  static int32_t activeCount();

 private:
  friend class detail::ActiveList<Animator>;
  struct Param {
    int32_t hash = 0;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float f = 0.0f;
    int32_t i = 0;
    bool b = false;
    float velocity = 0.0f;  // of the damped float
  };
  struct LayerState {
    int32_t state = 0;
    float time = 0.0f;  // seconds into the state
    int32_t pending = -1;
    float pendingTime = kKeepTime;
  };

  Param* Find(int32_t hash, AnimatorControllerParameterType type, const char* op);
  Param* FindNumber(int32_t hash, const char* op);
  const Param* FindConst(int32_t hash, AnimatorControllerParameterType type) const;
  void Warn(const char* op, int32_t hash, bool wrongType) const;
  bool Holds(const AnimatorController::Condition& c) const;
  // Fires the state's events that a step of `step` seconds from `from` passes; false when a
  // receiver destroyed or changed this animator, which ends the layer's update.
  bool FireEvents(size_t layer, const AnimatorController::State& st, float from, float step);

  std::shared_ptr<AnimatorController> controller_;
  std::vector<Param> params_;
  std::vector<LayerState> layers_;
  float speed_ = 1.0f;
  bool logWarnings_ = true;
  std::any eventArg_;     // the AnimationEvent handed to receivers
  uint32_t changes_ = 0;  // bumped by Play, Rebind and transitions
  int32_t slot_ = -1;     // index in the active list
};
ENGINE_COMPONENT(Animator)

}  // namespace engine
