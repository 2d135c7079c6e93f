#pragma once
// CameraLookHelper: turns the player camera toward a point, or behind a piece. Reachable by
// scripts through the reflection module.
#include "platform/engine/Vector3.h"
#include "world/CameraTargetRef.h"
#include "world/IPlayerCameraTarget.h"

class CameraLookHelper {
 public:
  explicit CameraLookHelper(IPlayerCameraTarget* role) : _role(role) {}

  engine::Vector3 targetPoint;
  engine::Vector3 selfPoint;

  // Yaw of the flat direction from the piece to `target`, at `rotaionSmoothing`, pitch `angleY`.
  void truning(const engine::Vector3& target, float rotaionSmoothing, float angleY);
  // Behind a piece facing `angle`: yaw angle + 180, pitch 15, smoothing 1.
  void lookAt(float angle);

  IPlayerCameraTarget* role() const { return _role.get(); }

 private:
  mj::CameraTargetRef<IPlayerCameraTarget> _role;
};
