#pragma once
// The movers' shared interface (IMove), the owner that receives their progress (IMoveAgent) and
// a target a mover can chase (ITracker). Operations are declared in their slot order.
#include <stdexcept>

#include "platform/engine/Vector3.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

class ITracker {
 public:
  virtual ~ITracker() = default;
  virtual engine::Vector3 Position() = 0;
  // Height of the aim point above the position.
  virtual float HartOffectY() = 0;
  // Distance of the aim point along the horizontal direction from the mover to the target.
  virtual float HartOffectZ() = 0;
};

class IMoveAgent {
 public:
  virtual ~IMoveAgent() = default;
  // The object the mover turns.
  virtual engine::GameObject* gameObject() = 0;
  virtual engine::Vector3 Position() = 0;
  virtual void SetPosition(const engine::Vector3& position) = 0;
  virtual void OnMoveInit() = 0;
  virtual void OnJumpInit() = 0;
  virtual void OnJumpReached() = 0;
  virtual void OnBreakMove() = 0;
  virtual void OnMoveReached(bool success) = 0;
  virtual void OnMoveUpdate() = 0;
};

class IMove {
 public:
  virtual ~IMove() = default;
  virtual void SetAgent(IMoveAgent* agent) = 0;
  virtual void SetSpeed(float speed) = 0;
  virtual void StopMove() = 0;
  virtual void MoveTo(const engine::Vector3& position, float speed, bool lookTo, bool lerpTurn) = 0;
  virtual void MoveTo(engine::Transform* transform, float speed, bool lookTo, bool lerpTurn) = 0;
  virtual void MoveTo(ITracker* tracker, float speed, bool lookTo) = 0;
  virtual void JumpTo(const engine::Vector3& position, float height, float speed, bool lookTo, float timerScale) = 0;
  virtual void Jump(float height, float time) = 0;
  virtual engine::Vector3 Goal() = 0;
  virtual void RotateTo(float targetYaw, float rotSpeed) = 0;
  virtual void RotateToImme(float targetYaw) = 0;
  virtual void RotateToImme(const engine::Vector3& dir) = 0;
  virtual void StopRotate() = 0;
};
