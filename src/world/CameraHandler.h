#pragma once
// The player camera's modes. A mode reads the frame's input in its per-frame step (drag turns,
// wheel and pinch zoom; nothing while the camera's shakeLock is set) and places the camera in
// its late step: the rotation eases toward `Angle` at rotationSmoothing, the distance toward
// `distance` at zoomSmoothing, a line cast from the focal point toward the wanted distance pulls
// the camera in front of blocking geometry at once, and the camera sits that far behind the
// focal point, half a unit up, looking at it.
//
// FreeHandler: drags change the pitch (between minAngle and maxAngle); UpdateAngle sets Angle.
// FixedHandler: drags change the yaw; it starts at originLookAtRotation and originLookAtDistance
// and ignores UpdateAngle.
#include <memory>

#include "platform/engine/Quaternion.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "world/CameraFilterHelper.h"
#include "world/CameraTypes.h"

class PlayerCameraWidget;

class ICameraHandler {
 public:
  virtual ~ICameraHandler() = default;
  virtual void Start() = 0;
  virtual void LookAtTargetImm() = 0;
  virtual float oldDistance() const = 0;
  virtual void oldDistance(float v) = 0;
  virtual engine::Quaternion oldRotation() const = 0;
  virtual void oldRotation(const engine::Quaternion& q) = 0;
  virtual void LookAtPoint(const engine::Vector3& point) = 0;
  virtual void UpdateAngle(const engine::Vector2& angle) = 0;
  virtual void LateUpdate() = 0;
  virtual void Update() = 0;
  virtual void UpdateFocalDistance(bool useOffset) = 0;
  virtual void Execute() = 0;
};

class CameraHandler : public ICameraHandler {
 public:
  // Degrees of turn per unit of clamped drag.
  static inline float InputRotationSensitivity = 8.0f;

  CameraHandler(PlayerCameraWidget* camera, std::unique_ptr<ICameraFilter> filter);

  // The base has no start and no snap of its own: both throw std::logic_error.
  void Start() override;
  void LookAtTargetImm() override;
  void UpdateAngle(const engine::Vector2& /*angle*/) override {}
  // No behaviour in any mode.
  void LookAtPoint(const engine::Vector3& /*point*/) override {}
  void Execute() override {}
  // Filter, input handling, focal point.
  void Update() override;
  void LateUpdate() override;
  // With `useOffset`: remembers `distance` and zooms out to maxDistance; without: restores it.
  void UpdateFocalDistance(bool useOffset) override;
  virtual void updateHandler() {}

  float oldDistance() const override { return _oldDistance; }
  void oldDistance(float v) override { _oldDistance = v; }
  engine::Quaternion oldRotation() const override { return _oldRotation; }
  void oldRotation(const engine::Quaternion& q) override { _oldRotation = q; }

  // Each component below -180 gets +360, above 180 gets -360 (one step).
  static void ClampAngle(engine::Vector2& angle);
  engine::Transform* focalPoint();

  TouchType touchType() const { return _touchType; }
  const engine::Vector3& currentOffset() const { return _currentOffset; }
  ICameraFilter* filter() const { return _filter.get(); }

 protected:
  // Rotation from (pitch Angle.y, yaw Angle.x), the camera at _oldDistance, looking at the focal
  // point: the snap both modes share once they have set their distances.
  void Snap();
  // Places the camera `d` behind the focal point along _oldRotation, half a unit up.
  void Place(engine::Transform* focal, float d);
  // Wheel and pinch zoom (shared by both modes).
  void Zoom();
  // The drag of this frame in (dx, dy); false stops the whole input update.
  bool ReadDrag(float& dx, float& dy);

  std::unique_ptr<ICameraFilter> _filter;
  PlayerCameraWidget* _camera;
  engine::Transform* _t;
  float _lastFocalDistance = 0.0f;
  TouchType _touchType = TouchType::None;
  float _touchZoomDistance = 0.0f;
  float _zoomSpeed = 0.0f;
  engine::Vector3 _currentOffset;
  float _oldDistance = 0.0f;
  engine::Quaternion _oldRotation;
  float _touchTimer = 0.0f;
  engine::Vector2 _theLastAngle;
};

class FreeHandler : public CameraHandler {
 public:
  using CameraHandler::CameraHandler;
  void Start() override;
  void LookAtTargetImm() override;
  void UpdateAngle(const engine::Vector2& angle) override;
  void Execute() override {}
  void updateHandler() override;
};

class FixedHandler : public CameraHandler {
 public:
  using CameraHandler::CameraHandler;
  void Start() override;
  void LookAtTargetImm() override;
  void Execute() override;
  void updateHandler() override;
};
