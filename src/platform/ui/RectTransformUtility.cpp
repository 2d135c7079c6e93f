/*
 * Casts a screen point as a ray onto a rectangle's plane, converts the hit to local space and
 * tests it against the bounds. Each step builds on the previous one, and a failure returns false
 * without writing the output.
 */
#include "platform/ui/RectTransformUtility.h"

#include "platform/engine/Camera.h"
#include "platform/engine/Plane.h"
#include "platform/engine/Quaternion.h"

namespace engine::RectTransformUtility {

Ray ScreenPointToRay(const Camera* cam, const Vector2& screenPoint) {
  // A destroyed camera is treated like none.
  if (IsAlive(cam)) return cam->ScreenPointToRay(Vector3(screenPoint.x, screenPoint.y, 0.0f));
  return Ray(Vector3(screenPoint.x, screenPoint.y, -100.0f), Vector3(0, 0, 1));
}

bool ScreenPointToWorldPointInRectangle(const RectTransform* rect, const Vector2& screenPoint, const Camera* cam,
                                        Vector3& worldPoint) {
  if (!IsAlive(rect)) return false;
  Ray ray = ScreenPointToRay(cam, screenPoint);
  // The normal is the local -z axis turned by the rectangle's rotation, so tilted rectangles are
  // hit where they are seen.
  Plane plane(rect->rotation() * Vector3(0, 0, -1), rect->position());
  float enter = 0.0f;
  if (!plane.Raycast(ray, enter)) return false;
  worldPoint = ray.GetPoint(enter);
  return true;
}

bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, const Vector2& screenPoint, const Camera* cam,
                                        Vector2& localPoint) {
  Vector3 world;
  if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, world)) return false;
  Vector3 p = rect->InverseTransformPoint(world);
  localPoint = Vector2(p.x, p.y);
  return true;
}

bool RectangleContainsScreenPoint(const RectTransform* rect, const Vector2& screenPoint, const Camera* cam) {
  Vector2 local;
  if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, cam, local)) return false;
  Rect r = rect->rect();
  // The edges are inclusive.
  return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

}  // namespace engine::RectTransformUtility
