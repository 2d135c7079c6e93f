/*
 * Moves an object by tweens and steers them frame by frame. The MoveTo overloads and JumpTo set
 * the goal, the type and the duration, then start one tween held in _tween. onUpdate counts the
 * duration down and, during a chase, sends that same tween toward the target's new place. The
 * completion callback tells the agent and sets _type back to 0, which ends the per-frame work.
 */
#include "world/BulletMoveWidget.h"

#include <stdexcept>

#include "core/MathHelper.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/tween/Shortcuts.h"
#include "world/TablePieceHook.h"

void BulletMoveWidget::StartMove() {
  // The old tween is killed without completing, so its callback does not report an arrival while a
  // new flight begins.
  if (_tween) _tween->Kill(false);
  _tween = tween::DOMove(transform(), _goal, _duration);
  if (!_tween) return;
  // The callback holds a handle and not `this`, because the tween can finish after the component
  // is gone; get() then gives null.
  engine::Handle<BulletMoveWidget> self(this);
  _tween->OnComplete([self] {
    BulletMoveWidget* w = self.get();
    if (w == nullptr) return;
    if (w->_agent != nullptr) w->_agent->OnMoveReached(true);
    w->_type = 0;
  });
}

void BulletMoveWidget::MoveTo(const engine::Vector3& position, float speed, bool lookAt, bool) {
  _arrial = false;
  _goal = position;
  _speed = speed;
  _type = 1;
  _lookAt = lookAt;
  _duration = Duration((position - transform()->position()).magnitude(), speed);
  StartMove();
  if (_agent != nullptr) _agent->OnMoveInit();
}

void BulletMoveWidget::StartChase(ITracker* tracker, float speed, bool lookAt) {
  _speed = speed;
  _lookAt = lookAt;
  // The time is measured to _goal, so the caller must set the goal after BeginTracking and before
  // this call.
  _duration = Duration((_goal - transform()->position()).magnitude(), speed);
  StartMove();
  (void)tracker;
}

bool BulletMoveWidget::BeginTracking(ITracker* tracker) {
  if (tracker == nullptr) return false;
  _arrial = false;
  _type = 2;
  _target = tracker;
  _trackId = kiv::TablePieceHook::PieceIdOf(tracker);
  _curTargetPosition = tracker->Position();
  return true;
}

void BulletMoveWidget::MoveTo(ITracker* tracker, float speed, bool lookAt) {
  if (!BeginTracking(tracker)) return;
  const engine::Vector3 dir = MathHelper::GetDirByXZ(transform()->position(), _curTargetPosition);
  // The first aim point shifts by -0.2 times dir; later re-aims in onUpdate use the target's
  // HartOffectZ instead.
  _goal = _curTargetPosition + engine::Vector3::up() * tracker->HartOffectY() + dir * -0.2f;
  StartChase(tracker, speed, lookAt);
}

void BulletMoveWidget::JumpTo(const engine::Vector3& position, float height, float speed, bool lookAt, float) {
  _goal = position;
  _type = 3;
  _lookAt = lookAt;
  _speed = speed;
  _arrial = false;
  _duration = Duration((position - transform()->position()).magnitude(), speed);
  if (_tween) _tween->Kill(false);
  _tween = tween::DOJump(transform(), position, height, 1, _duration);
  if (_tween) {
    _tween->SetAutoKill(true);
    engine::Handle<BulletMoveWidget> self(this);
    _tween->OnComplete([self] {
      BulletMoveWidget* w = self.get();
      if (w == nullptr) return;
      engine::Debug::Log("OnComplete");
      if (w->_agent != nullptr) w->_agent->OnJumpReached();
      w->_type = 0;
    });
  }
  if (_agent != nullptr) _agent->OnJumpInit();
}

void BulletMoveWidget::Jump(float, float) { throw std::logic_error("Unuse Function"); }

void BulletMoveWidget::StopMove() {
  if (_tween) _tween->Kill(false);
}

void BulletMoveWidget::OnDestroy() {
  if (_tween) _tween->Kill(false);
  _tween.reset();
}

void BulletMoveWidget::Finish() {
  // With _arrial set, ChaseGoesOn returns false until a new flight clears it.
  _arrial = true;
  if (_tween) _tween->Kill(true);
}

void BulletMoveWidget::Reaim() {
  if (!_tween) return;
  _tween->ChangeEndValue(tween::TweenValue(_goal), _duration, true);
  _tween->Restart();
}

bool BulletMoveWidget::ChaseGoesOn(float& distance) {
  if (_arrial || _type == 0) return false;
  _duration -= engine::Time::deltaTime();
  // A remaining 0.01 seconds less a frame of 0.02 gives -0.01, so the flight ends in this frame.
  if (_duration < 0) {
    Finish();
    return false;
  }
  if (_lookAt) transform()->LookAt(_goal);
  if (_type != 2) return false;
  distance = (_goal - transform()->position()).magnitude();
  // The id is checked before onUpdate reads _target, a raw pointer that does not show whether the
  // piece still exists.
  if (!kiv::TablePieceHook::IsLive(_trackId)) {
    _duration = 0;
    Finish();
    return false;
  }
  return true;
}

void BulletMoveWidget::onUpdate() {
  float distance = 0;
  if (!ChaseGoesOn(distance)) return;
  const engine::Vector3 p = _target->Position();
  if (p == _curTargetPosition) return;
  _curTargetPosition = p;
  const engine::Vector3 dir = MathHelper::GetDirByXZ(transform()->position(), p);
  _goal = p + engine::Vector3::up() * _target->HartOffectY() + dir * _target->HartOffectZ();
  // The distance was taken to the previous goal: 6 units at speed 12 give 0.5 seconds.
  _duration = Duration(distance, _speed);
  Reaim();
}

void PickUpMoveWidget::MoveTo(ITracker* tracker, float speed, bool lookAt) {
  if (!BeginTracking(tracker)) return;
  _goal = _curTargetPosition + engine::Vector3::up() * tracker->HartOffectY();
  StartChase(tracker, speed, lookAt);
}

// There is no early return for a target that stands still, because the rising speed shortens the
// remaining time in each frame.
void PickUpMoveWidget::onUpdate() {
  float distance = 0;
  if (!ChaseGoesOn(distance)) return;
  _curTargetPosition = _target->Position();
  _goal = _curTargetPosition + engine::Vector3::up() * _target->HartOffectY();
  _speed += 6 * engine::Time::deltaTime();
  _duration = Duration(distance, _speed);
  Reaim();
}
