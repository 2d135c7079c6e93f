/*
 * Drives a character controller along a list of waypoints, with jumps laid over the walk and an
 * agent that is turned and told of events. MoveTo, Jump and RotateTo only store state; Update acts
 * on it each frame in a fixed order: route, jump, controller motion, turning, then the arrival
 * report. Awake has to run first, since it finds the transform and controller the rest relies on.
 * A horizontal speed of zero with m_onReached still false is the signal that a move has ended.
 */
#include "world/MoveWidget.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "core/MathHelper.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Mathf.h"
#include "platform/engine/Time.h"
#include "world/GameUtil.h"

void MoveWidget::Awake() {
  m_Trans = transform();
  m_CharacterController = GetComponent<engine::CharacterController>();
  // Invalid3 stands for having no goal; it is put back whenever a move ends or is broken off.
  m_goal = MathHelper::Invalid3;
  _checkCollision = false;
  m_onReached = false;
  _targetRot = engine::Quaternion(0, 0, 0, 0);
}

// Null when there is no agent or it has no object; callers then skip the turn.
engine::Transform* MoveWidget::AgentTransform() const {
  if (m_agent == nullptr) return nullptr;
  engine::GameObject* go = m_agent->gameObject();
  return go != nullptr ? go->transform() : nullptr;
}

// The route needs at least one point, because Update reads the current one without checking the
// size. The list is copied, so later changes to the caller's vector have no effect.
void MoveWidget::MoveTo(const std::vector<engine::Vector3>& route, float speed, bool lookTo, bool lerpTurn) {
  m_route = route;
  m_currentRoute = 0;
  m_horizontalSpeed = speed;
  m_lookTo = lookTo;
  m_lerpTrun = lerpTurn;
  m_onReached = false;
  if (m_agent != nullptr) m_agent->OnMoveInit();
}

void MoveWidget::MoveTo(const engine::Vector3& position, float speed, bool lookTo, bool lerpTurn) {
  MoveTo(std::vector<engine::Vector3>{position}, speed, lookTo, lerpTurn);
}

void MoveWidget::MoveTo(engine::Transform* target, float speed, bool lookTo, bool lerpTurn) {
  if (target == nullptr) return;
  // Reads the position once; a target that moves afterwards is not followed.
  MoveTo(target->position(), speed, lookTo, lerpTurn);
}

void MoveWidget::MoveTo(ITracker*, float, bool) {
  throw std::logic_error("MoveWidget.MoveTo(tracker) is not implemented");
}

void MoveWidget::JumpTo(const engine::Vector3& position, float height, float speed, bool lookTo, float timerScale) {
  // The walk is set up before the jump, so the agent hears OnMoveInit ahead of OnJumpInit. The
  // scale affects the horizontal speed only, as Jump is left to work out its own duration.
  MoveTo(position, speed * timerScale, lookTo, false);
  Jump(height, 0);
}

void MoveWidget::Jump(float height, float time) {
  engine::Transform* t = m_Trans.get();
  if (t == nullptr) return;
  const engine::Vector3 pos = t->position();
  const engine::Vector3 ground = GameUtil::GetGround(pos);
  // With no ground found there is no height to measure from, so no jump starts and the agent is
  // not told.
  if (MathHelper::IsInvalid(ground)) return;
  const float above = pos.y - ground.y;
  // Height is measured from the ground, not from the mover; 0 means the present height. At 1 above
  // the ground, a height of 3 leaves a rise of 2.
  if (height == 0) height = above;
  const float rise = std::max(height - above, 0.0f);
  const float g = MathHelper::Gravity();
  const float v = MathHelper::Parabolic_CalulateVerticalSpeed(rise, g);
  const float up = MathHelper::Parabolic_CalulateUpTime(v, g);
  const float down = MathHelper::Parabolic_CalulateDownTime(height, g);
  m_verticalSpeed = v;
  const float now = engine::Time::time();
  if (time > 0) {
    // Plays the arc faster or slower to fit the requested time: 0.4 up and 0.6 down squeezed into
    // 0.5 gives a frequency of 2. The factor is applied to both the gravity step and the vertical
    // displacement.
    m_verticalFrequency = (up + down) / time;
    m_parablicEndTime = now + time;
    engine::Debug::Log("m_parablicEndTime = " + std::to_string(m_parablicEndTime));
  } else {
    m_parablicEndTime = now + up + down;
    m_verticalFrequency = 1;
  }
  if (m_agent != nullptr) m_agent->OnJumpInit();
}

void MoveWidget::StopMove() {
  m_lerpTrun = false;
  m_route.reset();
  m_currentRoute = 0;
  // Marks the move as already reported, so the agent gets OnBreakMove and Update does not add
  // OnMoveReached.
  m_onReached = true;
  m_moveDirection = engine::Vector3::zero();
  m_horizontalSpeed = 0;
  m_verticalSpeed = 0;
  m_verticalFrequency = 1;
  m_goal = MathHelper::Invalid3;
  if (m_agent != nullptr) m_agent->OnBreakMove();
}

// Takes effect in Update, and only in frames where the mover is not already facing its direction
// of travel.
void MoveWidget::RotateTo(float targetYaw, float rotSpeed) {
  m_rotSpeed = rotSpeed;
  m_targetAngle = targetYaw;
  m_targetYaw = engine::Quaternion::Euler(0, targetYaw, 0);
  m_changeYaw = true;
}

void MoveWidget::RotateToImme(float targetYaw) {
  if (engine::Transform* t = AgentTransform()) t->rotation(engine::Quaternion::Euler(0, targetYaw, 0));
}

void MoveWidget::RotateToImme(const engine::Vector3& dir) {
  const engine::Vector3 flat(dir.x, 0, dir.z);
  // A direction that is zero or straight up or down has no heading to look along.
  if (flat.sqrMagnitude() <= 0) return;
  if (engine::Transform* t = AgentTransform()) t->rotation(engine::Quaternion::LookRotation(flat));
}

bool MoveWidget::Move(const engine::Vector3& velocity, bool) {
  engine::CharacterController* cc = m_CharacterController.get();
  if (cc == nullptr || !cc->enabled()) return false;
  // The vector is used as the displacement for this call, without scaling by frame time.
  cc->Move(velocity);
  return true;
}

// Flattens both vectors onto the plane across the axis, then takes the sign from their cross
// product. About the up axis, forward to right gives +90 and right to forward gives -90.
float MoveWidget::AngleAroundAxis(const engine::Vector3& a, const engine::Vector3& b, const engine::Vector3& axis) {
  using engine::Vector3;
  const Vector3 n = axis.normalized();
  const Vector3 pa = a - n * Vector3::Dot(a, n);
  const Vector3 pb = b - n * Vector3::Dot(b, n);
  const float angle = Vector3::Angle(pa, pb);
  return Vector3::Dot(axis, Vector3::Cross(pa, pb)) < 0 ? -angle : angle;
}

void MoveWidget::GravityStep(float dt) {
  if (m_useGravity) m_verticalSpeed += MathHelper::Gravity() * m_verticalFrequency * dt;
}

void MoveWidget::Update() {
  // A frozen mover skips everything, but a jump's end is an absolute time and goes on approaching.
  if (m_freeze) return;
  engine::Transform* t = m_Trans.get();
  if (t == nullptr) return;
  const float dt = engine::Time::deltaTime();
  _success = false;
  _magnitude = 0;

  if (m_route) {
    const engine::Vector3 goal = (*m_route)[static_cast<size_t>(m_currentRoute)];
    m_goal = goal;
    engine::Vector3 offset = goal - t->position();
    // Only horizontal distance counts, so a waypoint's height does not affect arrival.
    offset.y = 0;
    const float distance = offset.magnitude();
    m_moveDirection = distance > 0 ? offset / distance : engine::Vector3::zero();
    // At speed 5 and a frame of 0.02 the step is 0.1; with 0.06 left, the mover goes 0.06 and
    // takes up the next waypoint in the next frame.
    if (distance < m_horizontalSpeed * dt) {
      _magnitude = distance;  // lands exactly on the waypoint
      if (m_currentRoute + 1 >= static_cast<int32_t>(m_route->size())) {
        // The zero speed triggers the report at the end of this Update; the direction is kept
        // until then, so the last stretch is still travelled and faced.
        m_horizontalSpeed = 0;
        m_route.reset();
        _success = true;
      } else {
        ++m_currentRoute;
      }
    } else {
      _magnitude = m_horizontalSpeed * dt;
      GravityStep(dt);
    }
  }

  if (m_parablicEndTime > 0) {
    if (engine::Time::time() >= m_parablicEndTime) {
      // Zero means no jump is under way. It is cleared before OnJumpReached, so a new Jump begun
      // in that callback keeps its own end time.
      m_parablicEndTime = 0;
      m_verticalFrequency = 1;
      if (m_checkGround) {
        const engine::Vector3 ground = GameUtil::GetGround(t->position());
        if (!MathHelper::IsInvalid(ground)) t->position(ground + engine::Vector3(0, 0.1f, 0));
      }
      if (m_agent != nullptr) m_agent->OnJumpReached();
    } else {
      GravityStep(dt);
    }
  }

  engine::CharacterController* cc = m_CharacterController.get();
  if (cc != nullptr && cc->enabled()) {
    const engine::Vector3 motion =
        m_moveDirection * _magnitude + engine::Vector3(0, m_verticalSpeed * dt * m_verticalFrequency, 0);
    // A frame without motion neither calls the controller nor sends OnMoveUpdate.
    if (motion.sqrMagnitude() > 0) {
      m_collisionFlag = static_cast<int32_t>(cc->Move(motion));
      if (m_agent != nullptr) m_agent->OnMoveUpdate();
    }
  }

  if (engine::Transform* agent = AgentTransform()) {
    // Facing the direction of travel takes precedence; a pending RotateTo waits until it no longer
    // applies.
    if (m_lookTo && m_moveDirection.sqrMagnitude() > 0) {
      _rotation = engine::Vector3(m_moveDirection.x, 0, m_moveDirection.z);
      _targetRot = engine::Quaternion::LookRotation(_rotation);
      // The smooth turn covers a quarter of the remaining angle each frame: 80 degrees off becomes
      // 60, then 45.
      agent->rotation(m_lerpTrun ? engine::Quaternion::Slerp(agent->rotation(), _targetRot, 0.25f) : _targetRot);
    } else if (m_changeYaw) {
      agent->rotation(engine::Quaternion::Slerp(agent->rotation(), m_targetYaw, 0.25f));
      if (std::fabs(engine::Mathf::DeltaAngle(t->eulerAngles().y, m_targetAngle)) < 0.1f) m_changeYaw = false;
    }
  }

  // The state is cleared before the callback, so a MoveTo issued from OnMoveReached is not wiped.
  // _success is true only if the last waypoint was reached in this same Update; a move started
  // with speed 0 ends here with false.
  if (m_horizontalSpeed == 0 && !m_onReached) {
    m_lookTo = false;
    m_lerpTrun = false;
    m_onReached = true;
    m_moveDirection = engine::Vector3::zero();
    m_goal = MathHelper::Invalid3;
    if (m_agent != nullptr) m_agent->OnMoveReached(_success);
  }
}
