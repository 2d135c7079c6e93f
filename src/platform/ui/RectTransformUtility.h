#pragma once
// Screen points against rectangles, for overlay canvases (no camera: world units are screen
// pixels) and for canvases seen through a camera (the camera's own screen rays); without a
// camera a point is taken straight into the rectangle's plane as on an overlay canvas.
#include "platform/engine/Ray.h"
#include "platform/engine/Vector2.h"
#include "platform/ui/RectTransform.h"

namespace engine {
class Camera;
}
namespace engine::RectTransformUtility {

// The screen point in the rectangle's local space (the rectangle's plane); false for a missing
// transform or a ray parallel to the plane.
bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, const Vector2& screenPoint, const Camera* cam,
                                        Vector2& localPoint);
// The screen point on the rectangle's plane in world space.
bool ScreenPointToWorldPointInRectangle(const RectTransform* rect, const Vector2& screenPoint, const Camera* cam,
                                        Vector3& worldPoint);
bool RectangleContainsScreenPoint(const RectTransform* rect, const Vector2& screenPoint, const Camera* cam);
// The ray of a screen point: the camera's, or for no camera straight into the screen from
// z = -100.
Ray ScreenPointToRay(const Camera* cam, const Vector2& screenPoint);

}  // namespace engine::RectTransformUtility
