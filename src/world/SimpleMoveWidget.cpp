/*
 * Drives a transform with one tween sequence at a time, held in _seq. Each move or jump replaces
 * that sequence and tells the agent that it began; the agent hears of the arrival from the
 * sequence's completion callback.
 */
#include "world/SimpleMoveWidget.h"

#include <stdexcept>

#include "platform/engine/Handle.h"
#include "platform/engine/Transform.h"
#include "platform/tween/Shortcuts.h"

namespace {
// Seconds to cover `distance` at `speed`; a speed of 0 or less arrives at once.
float Duration(float distance, float speed) { return speed > 0 ? distance / speed : 0.0f; }
}  // namespace

// The unnamed last parameter has no effect. The duration is fixed at the call from the straight
// distance: 10 units at speed 4 take 2.5 seconds.
void SimpleMoveWidget::MoveTo(const engine::Vector3& position, float speed, bool lookTo, bool) {
  _goal = position;
  _speed = speed;
  _lookAt = lookTo;
  if (_seq) _seq->Kill(false);
  _seq = tween::MakeSequence();
  auto move = tween::DOMove(transform(), position, Duration((position - transform()->position()).magnitude(), speed));
  if (move) _seq->Append(move);
  _seq->SetAutoKill(true);
  // The callback holds a handle instead of this, so it finds null if the widget has been
  // destroyed.
  engine::Handle<SimpleMoveWidget> self(this);
  _seq->OnComplete([self] {
    if (SimpleMoveWidget* w = self.get(); w != nullptr && w->_agent != nullptr) w->_agent->OnMoveReached(true);
  });
  if (_agent != nullptr) _agent->OnMoveInit();
}

void SimpleMoveWidget::MoveTo(engine::Transform* target, float speed, bool lookTo, bool lerpTurn) {
  if (target == nullptr) return;
  // The target's position is read once; a target that moves later is not followed.
  MoveTo(target->position(), speed, lookTo, lerpTurn);
}

void SimpleMoveWidget::MoveTo(ITracker*, float, bool) {
  throw std::logic_error("SimpleMoveWidget.MoveTo(tracker) is not implemented");
}

void SimpleMoveWidget::StartJump(const engine::Vector3& end, float height, float duration) {
  if (_seq) _seq->Kill(false);
  _seq = tween::MakeSequence();
  auto jump = tween::DOJump(transform(), end, height, 1, duration);
  if (jump) _seq->Append(jump);
  _seq->SetAutoKill(true);
  engine::Handle<SimpleMoveWidget> self(this);
  _seq->OnComplete([self] {
    if (SimpleMoveWidget* w = self.get(); w != nullptr && w->_agent != nullptr) w->_agent->OnJumpReached();
  });
  if (_agent != nullptr) _agent->OnJumpInit();
}

void SimpleMoveWidget::JumpTo(const engine::Vector3& position, float height, float speed, bool lookTo, float) {
  _goal = position;
  _speed = speed;
  _lookAt = lookTo;
  // The distance is the straight line and not the arc, so the height does not change the duration.
  StartJump(position, height, Duration((position - transform()->position()).magnitude(), speed));
}

void SimpleMoveWidget::Jump(float height, float time) {
  // The jump ends where it began and leaves _goal and _lookAt as they were.
  StartJump(transform()->position(), height, time > 0 ? time : 0);
}

void SimpleMoveWidget::StopMove() {
  if (_seq) _seq->Kill(false);
  _seq.reset();
}

void SimpleMoveWidget::Update() {
  // Neither arrival nor StopMove clears the flag, so the turning lasts until a move or jump passes
  // lookTo as false.
  if (_lookAt) transform()->LookAt(_goal);
}

void SimpleMoveWidget::OnDestroy() { StopMove(); }
