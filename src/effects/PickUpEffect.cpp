/*
 * Flies an effect along a curve to its target in one second. onRoleSpawned fixes the shape of the
 * curve when the object arrives, Update moves the holder along it, and land reports the end and
 * disposes of the effect. _fly is set only between arrival and landing, and Update does nothing
 * without it.
 */
#include "effects/PickUpEffect.h"

#include <cmath>

#include "effects/EffectCommon.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

using engine::Vector3;

void PickUpEffect::Initilize(std::shared_ptr<EffectData> data, EffectActorRef /*caster*/, EffectActorRef target,
                             const Vector3& initPosition, float scaler) {
  // Sets the fields directly without calling the base overload; the caster is ignored.
  _target = std::move(target);
  _initPosition = initPosition;
  _scaler = scaler;
  _config = std::move(data);
}

void PickUpEffect::Initilize(std::shared_ptr<EffectData> data, const Vector3& initPosition, float scaler) {
  SimpleEffect::Initilize(std::move(data), initPosition, scaler);
}

void PickUpEffect::pickUpEffInit(std::shared_ptr<EffectData> data, EffectActorRef target, const Vector3& initPosition,
                                 float scaler) {
  Initilize(std::move(data), nullptr, std::move(target), initPosition, scaler);
}

void PickUpEffect::onRoleSpawned(const std::string& url, bool /*ok*/, engine::GameObject* obj) {
  if (!acceptArrival(url, obj)) return;
  IEffectActor* target = _target.get();
  if (target == nullptr || target->Transform() == nullptr) {
    engine::Debug::LogWarning("PickUpEffect: no target to fly to, effect " + std::to_string(_config->id));
    // The handle is dropped before the object is given back, and the end is reported with null
    // because the effect no longer holds an object.
    _effectGameObj.reset();
    giveBack(obj);
    reportEnd(nullptr);
    return;
  }
  scaleObject();
  setPosition();
  playAudio();
  const Vector3 p0 = _initPosition;
  const Vector3 t = target->Transform()->position();
  // Bends the path along the axis with the smaller gap, towards the start's side of the target.
  // From (0, 0, 0) to (2, 0, 5) the gaps are 2 and 5, so the angle is 180 and the bend lies
  // towards negative x.
  if (std::fabs(p0.x - t.x) < std::fabs(p0.z - t.z)) {
    _randomAngle = p0.x > t.x ? 0.0f : 180.0f;
  } else {
    _randomAngle = p0.z > t.z ? 90.0f : 270.0f;
  }
  _randomDistance = Vector3::Distance(p0, t);
  _randomHeight = static_cast<float>(engine::Random::Range(1, 6));
  _fly = true;
  playEffect();
}

void PickUpEffect::setPosition() {
  attachSelf();
  transform()->SetParent(EffectCommon::rootInstanceEffectTrans(), true);
  transform()->position(_initPosition + Vector3::up() * (_config->offset_height + 0.01f));
}

Vector3 PickUpEffect::CurvePoint(float t) {
  IEffectActor* target = _target.get();
  // Read again on each call, so the curve follows a moving target; it ends one unit above the
  // target's transform.
  const Vector3 end =
      (target != nullptr && target->Transform() != nullptr ? target->Transform()->position() : Vector3::zero()) +
      Vector3(0.0f, 1.0f, 0.0f);
  const float a = _randomAngle * 3.1415927f / 180.0f;
  const Vector3 q(end.x + _randomDistance * std::cos(a), end.y + _randomHeight, end.z + _randomDistance * std::sin(a));
  const float u = 1.0f - t;
  // A quadratic Bezier curve: t = 0 gives the start, t = 1 gives the end, and t = 0.5 mixes a
  // quarter of each with half of q.
  return _initPosition * (u * u) + q * (2.0f * t * u) + end * (t * t);
}

void PickUpEffect::land() {
  // Cleared before the callbacks, so an Update during or after them cannot land a second time.
  _fly = false;
  _timer = 0.0f;
  if (!_playCompleted) {
    _playCompleted = true;
    if (OnPlayComplete) OnPlayComplete(id, _effectGameObj.get());
  }
  if (OnComplete) {
    isFinish = true;
    // Calls a copy, so the running function survives if the callback replaces or clears
    // OnComplete.
    OnEffectComplete end = OnComplete;
    end(id, _effectGameObj.get());
  }
  Dispose();
}

void PickUpEffect::Update() {
  if (!_fly || isDestroy) return;
  IEffectActor* target = _target.get();
  // A target lost in flight ends the effect at once, with the same callbacks as a normal landing.
  if (target == nullptr || target->Transform() == nullptr) {
    land();
    return;
  }
  _timer += engine::Time::deltaTime();
  if (_timer > 1.0f) {
    land();
    return;
  }
  const Vector3 p = CurvePoint(_timer);
  // Turns before moving: from the old position the next point gives the direction of flight, while
  // after the move it would be the holder's own position.
  transform()->LookAt(p);
  transform()->position(p);
}

void PickUpEffect::resetRun() {
  SimpleEffect::resetRun();
  // The angle, distance and height are placeholders until the next arrival computes them; _fly and
  // _timer must be cleared so that a new run starts at rest.
  _randomAngle = 0.0f;
  _randomDistance = 10.0f;
  _randomHeight = 1.0f;
  _fly = false;
  _timer = 0.0f;
  _attenuation = 0.0f;
}

// Goes straight to Dispose, without the callbacks that land makes first.
void PickUpEffect::OnMoveReached(bool /*success*/) { Dispose(); }

Vector3 PickUpEffect::Position() { return transform()->position(); }

void PickUpEffect::SetPosition(float x, float y, float z) { transform()->position(Vector3(x, y, z)); }
