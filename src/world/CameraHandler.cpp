/*
 * Turns input into a wanted angle and distance, then eases the camera toward them. Update
 * classifies the touches, lets the mode change Angle and distance on the widget, and moves the
 * focal point; LateUpdate then places the camera from the result. The wanted values live on the
 * PlayerCameraWidget, while the eased values, _oldRotation and _oldDistance, live in the handler.
 * Snap skips the easing by setting the rotation directly.
 */
#include "world/CameraHandler.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "platform/engine/Application.h"
#include "platform/engine/Input.h"
#include "platform/engine/Mathf.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Time.h"
#include "world/PlayerCameraWidget.h"

using engine::Mathf;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

namespace {
constexpr float kDragEpsilon = 0.00001f;
// Angle holds yaw in x and pitch in y, so (30, 10) becomes a pitch of 10 and a yaw of 30 degrees.
Quaternion AngleRotation(const Vector2& angle) { return Quaternion::Euler(angle.y, angle.x, 0.0f); }
}  // namespace

// The camera must not be null, since its transform and settings are read here, and it must outlive
// the handler, which keeps raw pointers to both.
CameraHandler::CameraHandler(PlayerCameraWidget* camera, std::unique_ptr<ICameraFilter> filter)
    : _filter(std::move(filter)), _camera(camera), _t(camera->transform()) {
  _oldDistance = camera->distance;
  _theLastAngle = camera->originRotation;
  _currentOffset = camera->targetOffset;
  _oldRotation = Quaternion::identity();
}

void CameraHandler::Start() { throw std::logic_error("CameraHandler.Start is not implemented"); }
void CameraHandler::LookAtTargetImm() { throw std::logic_error("CameraHandler.LookAtTargetImm is not implemented"); }

engine::Transform* CameraHandler::focalPoint() { return _camera->FocalPoint(); }

// One step turns 190 into -170, but 725 only into 365, so callers should pass angles less than a
// full turn out of range.
void CameraHandler::ClampAngle(Vector2& angle) {
  for (float* c : {&angle.x, &angle.y}) {
    if (*c < -180.0f) {
      *c += 360.0f;
    } else if (*c > 180.0f) {
      *c -= 360.0f;
    }
  }
}

// Calls must alternate, starting with true: a second true in a row would remember maxDistance as
// the distance to restore.
void CameraHandler::UpdateFocalDistance(bool useOffset) {
  if (useOffset) {
    _lastFocalDistance = _camera->distance;
    _camera->distance = _camera->maxDistance;
  } else {
    _camera->distance = _lastFocalDistance;
  }
}

void CameraHandler::Update() {
  // The filter runs first because updateHandler depends on this frame's _touchType and on the
  // slots behind it.
  _touchType = _filter->Filter();
  updateHandler();
  _camera->UpdateFocalPoint(_currentOffset);
}

void CameraHandler::Place(engine::Transform* focal, float d) {
  const Vector3 f = focal->position();
  _t->position(f - (_oldRotation * Vector3::forward()) * d + Vector3::up() * 0.5f);
  _t->LookAt(f, Vector3::up());
}

void CameraHandler::LateUpdate() {
  if (_camera->target() == nullptr) return;
  engine::Transform* focal = focalPoint();
  if (focal == nullptr) return;
  const float dt = engine::Time::deltaTime();
  const Quaternion wanted = AngleRotation(_camera->Angle);
  // The factor is a share of the remaining turn: 0.02 seconds at a smoothing of 5 covers a tenth
  // of it.
  _oldRotation = Quaternion::Slerp(_oldRotation, wanted, dt * _camera->rotationSmoothing);
  float d = Mathf::Lerp(_oldDistance, _camera->distance, dt * _camera->zoomSmoothing);
  const Vector3 f = focal->position();
  const Vector3 probe = f - (_oldRotation * Vector3::forward()) * _camera->distance;
  engine::RaycastHit hit;
  // The line reaches to the full wanted distance, but a hit counts only when nearer than the eased
  // one. With 6 eased and 10 wanted, a wall at 4 pulls the camera to 4 and a wall at 8 changes
  // nothing yet.
  if (engine::Physics::Linecast(f, probe, hit, _camera->collisionLayers) && hit.distance < d) d = hit.distance;
  // Storing the shortened distance makes the camera ease back out from there once the obstacle is
  // gone.
  _oldDistance = d;
  Place(focal, d);
}

void CameraHandler::Snap() {
  _oldRotation = AngleRotation(_camera->Angle);
  if (engine::Transform* focal = focalPoint()) Place(focal, _oldDistance);
}

bool CameraHandler::ReadDrag(float& dx, float& dy) {
  if (engine::Application::isMobilePlatform()) {
    TouchAdapter& a = _filter->GetSceneTouchID();
    if (!a.isVauild) return false;
    const engine::Touch& touch = a.touch;
    if (touch.phase == engine::TouchPhase::Began) {
      _touchTimer = 0.0f;
      return false;
    }
    if (touch.phase != engine::TouchPhase::Moved && touch.phase != engine::TouchPhase::Stationary) return false;
    // The touch must be held this long before it turns the camera; a delay of 0.1 swallows about
    // five frames of 0.02 seconds.
    if (_touchTimer < _camera->mobileRotationDelay) {
      _touchTimer += engine::Time::deltaTime();
      return false;
    }
    dx = touch.deltaPosition.x * _camera->touchSensitivity;
    dy = touch.deltaPosition.y * _camera->touchSensitivity;
    return true;
  }
  dx = engine::Input::GetAxis("Mouse X");
  dy = engine::Input::GetAxis("Mouse Y");
  return true;
}

void CameraHandler::Zoom() {
  if (!_camera->allowZoom) return;
  float z = 0.0f;
  const bool mobile = engine::Application::isMobilePlatform();
  if (!mobile || _touchType != TouchType::Zoom) {
    z = engine::Input::GetAxis("Mouse ScrollWheel");
    _zoomSpeed = 1.0f;
  } else if (engine::Input::touchCount() == 2) {
    _zoomSpeed = _camera->mobileZoomSpeed;
    const engine::Touch& a = engine::Input::touches()[0];
    const engine::Touch& b = engine::Input::touches()[1];
    const float apart = Vector2::Distance(a.position, b.position);
    if (a.phase == engine::TouchPhase::Began || b.phase == engine::TouchPhase::Began ||
        (a.phase == engine::TouchPhase::Stationary && b.phase == engine::TouchPhase::Stationary)) {
      // This spacing is the reference for the pinch. It is renewed when a finger lands or both
      // rest, so z below is the change since then, not since the last frame.
      _touchZoomDistance = apart;
    } else if (a.phase == engine::TouchPhase::Moved || b.phase == engine::TouchPhase::Moved) {
      z = apart - _touchZoomDistance;
      if (Mathf::Abs(z) < _camera->mobileZoomDeadzone) z = 0.0f;
    }
  } else {
    return;
  }
  // Only the sign of z counts. With a _zoomSpeed of 1, any positive z takes a distance of 5 to 4,
  // within the limits.
  float step = 0.0f;
  if (z > 0.0f) {
    step = -_zoomSpeed;
  } else if (z < 0.0f) {
    step = _zoomSpeed;
  }
  _camera->distance = Mathf::Clamp(_camera->distance + step, _camera->minDistance, _camera->maxDistance);
}

// --- Free

void FreeHandler::Start() { _camera->Angle = _camera->originRotation; }

void FreeHandler::LookAtTargetImm() {
  _oldDistance = _camera->distance;
  Snap();
}

void FreeHandler::UpdateAngle(const Vector2& angle) { _camera->Angle = angle; }

void FreeHandler::updateHandler() {
  if (_camera->shakeLock) return;
  if (_camera->allowRotation && _touchType == TouchType::Drag) {
    float dx = 0.0f;
    float dy = 0.0f;
    // Returning here skips Zoom for this frame as well.
    if (!ReadDrag(dx, dy)) return;
    if (Mathf::Abs(dx) <= kDragEpsilon && Mathf::Abs(dy) <= kDragEpsilon) return;
    Vector2& angle = _camera->Angle;
    // Clamping dy limits a frame to 8 degrees at the default sensitivity: a pitch of 20 with dy 3
    // becomes 12.
    angle.y = Mathf::Clamp(angle.y - Mathf::Clamp(dy, -1.0f, 1.0f) * InputRotationSensitivity, _camera->minAngle,
                           _camera->maxAngle);
    ClampAngle(angle);
    _theLastAngle = angle;
    _camera->rotationSmoothing = 5.0f;
  }
  Zoom();
}

// --- Fixed

void FixedHandler::Start() { _camera->Angle = _camera->originLookAtRotation; }

void FixedHandler::LookAtTargetImm() {
  _camera->distance = _camera->originLookAtDistance;
  _oldDistance = _camera->originLookAtDistance;
  Snap();
}

// This sets the wanted and eased values alike but does not move the camera; the next LateUpdate
// places it with nothing left to ease.
void FixedHandler::Execute() {
  _camera->Angle = _camera->originLookAtRotation;
  _camera->distance = _camera->originLookAtDistance;
  _oldDistance = _camera->originLookAtDistance;
  _oldRotation = AngleRotation(_camera->Angle);
}

void FixedHandler::updateHandler() {
  if (_camera->shakeLock) return;
  if (_camera->allowRotation && _touchType == TouchType::Drag) {
    float dx = 0.0f;
    float dy = 0.0f;
    if (!ReadDrag(dx, dy)) return;
    if (Mathf::Abs(dx) <= kDragEpsilon) return;
    Vector2& angle = _camera->Angle;
    // Yaw has no limits and wraps through ClampAngle: 176 plus 8 gives 184, which becomes -176,
    // the same direction.
    angle.x = angle.x + Mathf::Clamp(dx, -1.0f, 1.0f) * InputRotationSensitivity;
    ClampAngle(angle);
    _theLastAngle = angle;
    _camera->rotationSmoothing = 5.0f;
  }
  Zoom();
}
