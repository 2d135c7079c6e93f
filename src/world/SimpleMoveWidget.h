#pragma once
// The tween mover: a straight move of the transform over distance / speed seconds, or a jump
// tween (one hop of the given height). A speed of 0 or less arrives at once. Starting a move or a
// jump stops the running one without completing it; StopMove does the same and reports nothing.
// While the look flag is set the object looks at the goal every frame. Callbacks go to the agent
// only while one is set; the rotate operations do nothing.
#include <memory>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/tween/Sequence.h"
#include "world/IMove.h"

class SimpleMoveWidget : public engine::Behaviour, public IMove {
 public:
  void Update() override;
  void OnDestroy() override;

  void SetAgent(IMoveAgent* agent) override { _agent = agent; }
  void SetSpeed(float speed) override { _speed = speed; }
  void StopMove() override;
  void MoveTo(const engine::Vector3& position, float speed, bool lookTo, bool lerpTurn) override;
  void MoveTo(engine::Transform* transform, float speed, bool lookTo, bool lerpTurn) override;
  // Not implemented: throws std::logic_error.
  void MoveTo(ITracker* tracker, float speed, bool lookTo) override;
  void JumpTo(const engine::Vector3& position, float height, float speed, bool lookTo, float timerScale) override;
  // Jumps in place, lasting `time` seconds.
  void Jump(float height, float time) override;
  engine::Vector3 Goal() override { return _goal; }
  void RotateTo(float, float) override {}
  void RotateToImme(float) override {}
  void RotateToImme(const engine::Vector3&) override {}
  void StopRotate() override {}

  engine::Vector3 _goal;
  IMoveAgent* _agent = nullptr;
  bool _lookAt = false;
  std::shared_ptr<tween::Sequence> _seq;
  float _speed = 0;

 private:
  void StartJump(const engine::Vector3& end, float height, float duration);
};

ENGINE_COMPONENT(SimpleMoveWidget)
