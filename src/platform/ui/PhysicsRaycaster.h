#pragma once
// PhysicsRaycaster: on a camera's object, lets pointer events reach 3D colliders seen through
// that camera. A screen point that no UI graphic takes is cast as the camera's ray against the
// colliders on the camera's culling layers (and eventMask), up to its far plane; the nearest hit
// collider's object is the object under the pointer. Enabled raycasters on enabled cameras take
// part; the nearest hit over all of them wins.
#include <cstdint>

#include "platform/engine/Camera.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Vector2.h"
#include "platform/ui/UIBehaviour.h"

namespace engine::ui {

class PhysicsRaycaster : public UIBehaviour {
 public:
  int32_t eventMask = -1;

  Camera* eventCamera() const { return GetComponent<Camera>(); }
  // The object whose collider the ray of `screenPoint` hits first, or null.
  GameObject* Raycast(const Vector2& screenPoint) const;
  // The nearest hit over every enabled raycaster, or null.
  static GameObject* RaycastTop(const Vector2& screenPoint);
};
ENGINE_COMPONENT(PhysicsRaycaster)

}  // namespace engine::ui
