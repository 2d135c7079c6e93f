/*
 * Each call writes the player camera's rotationSmoothing before handing it a new angle, and does
 * nothing when there is no player camera.
 */
#include "world/CameraLookHelper.h"

#include <cmath>

#include "platform/engine/Mathf.h"
#include "world/PlayerCameraWidget.h"

void CameraLookHelper::truning(const engine::Vector3& target, float rotaionSmoothing, float angleY) {
  PlayerCameraWidget* pcw = PlayerCameraWidget::Instance();
  IPlayerCameraTarget* role = _role.get();
  if (pcw == nullptr || role == nullptr) return;
  const engine::Vector3 self = role->Position();
  selfPoint.x = self.x;
  selfPoint.z = self.z;
  targetPoint.x = target.x;
  targetPoint.z = target.z;
  // Passing x before z makes yaw 0 point along +z; a target straight along +x gives 90 degrees.
  // Height plays no part.
  const float yaw = std::atan2(targetPoint.x - selfPoint.x, targetPoint.z - selfPoint.z) * engine::Mathf::Rad2Deg;
  pcw->rotationSmoothing = rotaionSmoothing;
  pcw->UpdateAngle(engine::Vector2(yaw, angleY));
}

void CameraLookHelper::lookAt(float angle) {
  PlayerCameraWidget* pcw = PlayerCameraWidget::Instance();
  if (pcw == nullptr) return;
  pcw->rotationSmoothing = 1.0f;
  pcw->UpdateAngle(engine::Vector2(angle + 180.0f, 15.0f));
}
