#pragma once
// Tween projectiles. BulletMoveWidget flies to a point, jumps, or chases a target (an ITracker)
// whose tween it re-aims whenever the target has moved; a chase of a table piece ends, completing
// its tween, once the piece has left the table's registry (a target that is no table piece ends
// at once). Each flight lasts distance / speed seconds (a speed of 0 or less arrives at once) and
// times out when that time has run, completing its tween. A jump is the current tween as well, so
// StopMove stops it; StopMove kills the current tween without completing it. Callbacks go to the
// agent only while one is set.
//
// PickUpMoveWidget re-aims at its target every frame and speeds up by 6 units per second each
// second; its aim point has no sideways term.
#include <cstdint>
#include <memory>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/tween/Tween.h"
#include "platform/tween/Tweener.h"
#include "world/IMove.h"

class BulletMoveWidget : public engine::Behaviour, public IMove {
 public:
  void Update() override { onUpdate(); }
  void OnDestroy() override;

  void SetAgent(IMoveAgent* agent) override { _agent = agent; }
  void SetSpeed(float speed) override { _speed = speed; }
  void StopMove() override;
  void MoveTo(const engine::Vector3& position, float speed, bool lookAt, bool lerpTurn) override;
  void MoveTo(engine::Transform*, float, bool, bool) override {}
  void MoveTo(ITracker* tracker, float speed, bool lookAt) override;
  void JumpTo(const engine::Vector3& position, float height, float speed, bool lookAt, float timerScale) override;
  // Not offered by projectiles: throws std::logic_error("Unuse Function").
  void Jump(float height, float time) override;
  engine::Vector3 Goal() override { return _goal; }
  void RotateTo(float, float) override {}
  void RotateToImme(float) override {}
  void RotateToImme(const engine::Vector3&) override {}
  void StopRotate() override {}

  virtual void onUpdate();

  bool _arrial = false;
  int64_t _trackId = 0;
  engine::Vector3 _goal;
  ITracker* _target = nullptr;
  engine::Vector3 _curTargetPosition;
  IMoveAgent* _agent = nullptr;
  float _speed = 0;
  bool _lookAt = false;
  std::shared_ptr<tween::TweenerBase> _tween;
  float _duration = 0;
  int32_t _type = 0;  // 0 idle, 1 to a point, 2 tracking, 3 jump

 protected:
  // Makes `tracker` the target, from where it stands now; false, changing nothing, for none.
  bool BeginTracking(ITracker* tracker);
  // The part of a frame both projectiles share: the time-out, the look at the goal and, for a
  // chase, the end once the tracked piece has left the table. True while the chase goes on,
  // with the distance from the object to the current goal.
  bool ChaseGoesOn(float& distance);
  // Starts the chase toward `goal` (set by the caller).
  void StartChase(ITracker* tracker, float speed, bool lookAt);
  // Starts the current move tween to _goal over _duration, reporting its end.
  void StartMove();
  // Sends the current tween toward _goal over _duration from where the object is now.
  void Reaim();
  // Ends the flight now, completing the current tween.
  void Finish();
  static float Duration(float distance, float speed) { return speed > 0 ? distance / speed : 0.0f; }
};

class PickUpMoveWidget : public BulletMoveWidget {
 public:
  void MoveTo(const engine::Vector3& position, float speed, bool lookAt, bool lerpTurn) override {
    BulletMoveWidget::MoveTo(position, speed, lookAt, lerpTurn);
  }
  void MoveTo(engine::Transform* t, float speed, bool lookAt, bool lerpTurn) override {
    BulletMoveWidget::MoveTo(t, speed, lookAt, lerpTurn);
  }
  void MoveTo(ITracker* tracker, float speed, bool lookAt) override;
  void onUpdate() override;
};

ENGINE_COMPONENT(BulletMoveWidget)
ENGINE_COMPONENT(PickUpMoveWidget)
