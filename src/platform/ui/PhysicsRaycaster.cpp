/*
 * Finds the object under a screen point by casting a ray from a camera into the physics scene.
 * Both entry points go through Cast: Raycast answers for one raycaster, while RaycastTop compares
 * those on the objects of all listed cameras. Disabled raycasters and cameras yield no hit.
 */
#include "platform/ui/PhysicsRaycaster.h"

#include "platform/engine/Collider.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Vector3.h"

namespace engine::ui {

namespace {
bool Cast(const PhysicsRaycaster& r, const Vector2& screenPoint, RaycastHit& hit) {
  Camera* cam = r.eventCamera();
  if (cam == nullptr || !cam->isActiveAndEnabled()) return false;
  Ray ray = cam->ScreenPointToRay(Vector3(screenPoint.x, screenPoint.y, 0));
  // A layer must be in both masks: 0b0110 & 0b0011 leaves only 0b0010. Nothing beyond the far
  // plane is hit.
  return Physics::Raycast(ray, hit, cam->farClipPlane(), cam->cullingMask() & r.eventMask);
}
}  // namespace

GameObject* PhysicsRaycaster::Raycast(const Vector2& screenPoint) const {
  RaycastHit hit;
  if (!isActiveAndEnabled() || !Cast(*this, screenPoint, hit) || hit.collider == nullptr) return nullptr;
  return hit.collider->gameObject();
}

GameObject* PhysicsRaycaster::RaycastTop(const Vector2& screenPoint) {
  GameObject* best = nullptr;
  float nearest = 0;
  for (Camera* cam : Camera::allCameras()) {
    for (PhysicsRaycaster* r : cam->gameObject()->GetComponents<PhysicsRaycaster>()) {
      RaycastHit hit;
      if (!r->isActiveAndEnabled() || !Cast(*r, screenPoint, hit) || hit.collider == nullptr) continue;
      // The strict comparison keeps the first hit on a tie. The null test lets the first hit in,
      // as `nearest` starts at 0.
      if (best == nullptr || hit.distance < nearest) {
        best = hit.collider->gameObject();
        nearest = hit.distance;
      }
    }
  }
  return best;
}

}  // namespace engine::ui
