#pragma once
// The legacy Animation component: named clips of a length that loop or play once. Play starts
// a clip (the default one without a name) from its start; a clip that does not loop stops by
// itself once its length has passed, on the frame's animation step (see Animator.h). Clip
// events are sent by method name to the object, as the animator does; a receiver that plays or
// stops the animation ends the step's events there (a restart from an event holds).
//
// Prefab fields: "clip" (the default clip's name), "playAutomatically" (plays it when enabled),
// "clips", a list of "name:length" or "name:length:loop" texts.
#include <any>
#include <cstdint>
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

class AnimationClip : public Object {
 public:
  AnimationClip(std::string name, float length, bool loop) : Object(std::move(name)), length_(length), loop_(loop) {}
  float length() const { return length_; }
  bool loop() const { return loop_; }
  // Events by time (seconds into the clip).
  void AddEvent(AnimationEvent e);
  const std::vector<AnimationEvent>& events() const { return events_; }

 private:
  float length_ = 0.0f;
  bool loop_ = false;
  std::vector<AnimationEvent> events_;
};

class Animation : public Behaviour {
 public:
  Animation() = default;
  Animation(const Animation& other);
  ~Animation() override;

  // Adds (or replaces) the clip under `name`.
  void AddClip(std::shared_ptr<AnimationClip> clip, std::string name);
  void RemoveClip(std::string_view name);
  std::shared_ptr<AnimationClip> GetClip(std::string_view name) const;
  int32_t GetClipCount() const { return static_cast<int32_t>(clips_.size()); }

  const std::string& clip() const { return defaultClip_; }
  void clip(std::string name) { defaultClip_ = std::move(name); }
  bool playAutomatically() const { return playAutomatically_; }
  void playAutomatically(bool on) { playAutomatically_ = on; }

  // Plays the default clip; false when there is none.
  bool Play();
  // Plays the named clip from its start; false (and nothing changes) when there is no such clip.
  bool Play(std::string_view name);
  void Stop();
  // Stops the named clip when it is the one playing.
  void Stop(std::string_view name);
  bool isPlaying() const { return !playing_.empty(); }
  bool IsPlaying(std::string_view name) const { return !playing_.empty() && playing_ == name; }
  // Seconds into the playing clip; 0 when stopped.
  float time() const { return time_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;

  // Internal: advances every enabled animation (the frame's animation step).
  static void UpdateAll(float deltaTime);
  void Advance(float deltaTime);

 private:
  struct Named {
    std::string name;
    std::shared_ptr<AnimationClip> clip;
  };
  friend class detail::ActiveList<Animation>;
  const Named* FindClip(std::string_view name) const;

  std::vector<Named> clips_;
  std::string defaultClip_;
  bool playAutomatically_ = true;
  std::string playing_;
  float time_ = 0.0f;
  uint32_t plays_ = 0;  // bumped by Play and Stop: a receiver that calls either ends the step's events
  std::any eventArg_;   // the AnimationEvent handed to receivers
  int32_t slot_ = -1;   // index in the active list
};
ENGINE_COMPONENT(Animation)

}  // namespace engine
