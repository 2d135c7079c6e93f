#pragma once
// The character-controller mover: waypoint routes at a horizontal speed, gravity three times the
// physics gravity, timed parabolic jumps with a snap to the ground (0.1 above it) when they end,
// and turning the agent's object toward the motion or to a yaw.
//
// Each frame (nothing at all while Freeze is set): the route step moves toward the current
// waypoint by speed x frame time, landing exactly on a waypoint it reaches; a jump ends when its
// end time has come; the controller moves by the frame's motion; the agent's object turns; and
// once the horizontal speed is 0 the end of the move is reported once, OnMoveReached(true) only
// in the frame the last waypoint was reached. The first frame therefore reports
// OnMoveReached(false) once. Callbacks go to the agent only while one is set.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/CharacterController.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Transform.h"
#include "world/IMove.h"

class MoveWidget : public engine::Behaviour, public IMove {
 public:
  void Awake() override;
  void Update() override;

  // IMove
  void SetAgent(IMoveAgent* agent) override { m_agent = agent; }
  // A speed of 0 ends the move at the next frame, reported as not successful.
  void SetSpeed(float speed) override { m_horizontalSpeed = speed; }
  // Drops the route and reports OnBreakMove (no OnMoveReached); a jump in progress keeps its end.
  void StopMove() override;
  void MoveTo(const engine::Vector3& position, float speed, bool lookTo, bool lerpTurn) override;
  void MoveTo(engine::Transform* transform, float speed, bool lookTo, bool lerpTurn) override;
  // Not implemented: throws std::logic_error.
  void MoveTo(ITracker* tracker, float speed, bool lookTo) override;
  void JumpTo(const engine::Vector3& position, float height, float speed, bool lookTo, float timerScale) override;
  // A jump of `height` above the ground (0: the current height); with `time` > 0 it lasts
  // exactly `time` seconds of game time, else the arc's own time. No ground: nothing.
  void Jump(float height, float time) override;
  engine::Vector3 Goal() override { return m_goal; }
  void RotateTo(float targetYaw, float rotSpeed) override;
  void RotateToImme(float targetYaw) override;
  void RotateToImme(const engine::Vector3& dir) override;
  void StopRotate() override { m_changeYaw = false; }

  void MoveTo(const std::vector<engine::Vector3>& route, float speed, bool lookTo, bool lerpTurn);
  // Moves the controller by `velocity` when it is enabled (true), else false.
  bool Move(const engine::Vector3& velocity, bool slide);
  void SetEnable(bool on) { enabled(on); }
  // The signed angle in degrees between a and b projected onto the plane normal to `axis`;
  // negative when axis . (a' x b') < 0.
  static float AngleAroundAxis(const engine::Vector3& a, const engine::Vector3& b, const engine::Vector3& axis);

  bool CheckCollision() const { return _checkCollision; }
  void CheckCollision(bool v) { _checkCollision = v; }
  bool UseGravity() const { return m_useGravity; }
  void UseGravity(bool v) { m_useGravity = v; }
  bool CheckGround() const { return m_checkGround; }
  void CheckGround(bool v) { m_checkGround = v; }
  bool Freeze() const { return m_freeze; }
  void Freeze(bool v) { m_freeze = v; }
  engine::Vector3 MoveDirection() const { return m_moveDirection; }

  engine::Handle<engine::Transform> m_Trans;
  IMoveAgent* m_agent = nullptr;
  engine::Handle<engine::CharacterController> m_CharacterController;
  bool _checkCollision = false;
  float m_rotSpeed = 1000;
  float m_horizontalSpeed = 0;
  float m_verticalFrequency = 1;
  float m_verticalSpeed = 0;
  engine::Vector3 m_moveDirection;
  bool m_lookTo = false;
  bool m_changeYaw = false;
  engine::Quaternion m_targetYaw;
  float m_targetAngle = 0;
  float m_parablicEndTime = 0;
  int32_t m_currentRoute = 0;
  std::optional<std::vector<engine::Vector3>> m_route;
  engine::Vector3 m_goal;
  bool m_useGravity = true;
  bool m_checkGround = true;
  bool m_freeze = false;
  bool m_onReached = false;
  engine::Vector3 _rotation;
  engine::Quaternion _targetRot;
  bool m_lerpTrun = false;
  int32_t m_collisionFlag = 0;
  bool _success = false;
  float _magnitude = 0;
  float m_distanceToTarget = 0;  // kept for scenes that set it; no effect
  float m_collideTimer = 0;      // likewise

 private:
  void GravityStep(float dt);
  engine::Transform* AgentTransform() const;
};

ENGINE_COMPONENT(MoveWidget)
