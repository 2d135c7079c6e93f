/*
 * Solves for where a ray crosses a plane and formats planes as text.
 */
#include "platform/engine/Plane.h"

#include <cstdio>
#include <ostream>

#include "platform/engine/Mathf.h"

namespace engine {

bool Plane::Raycast(const Ray& ray, float& enter) const {
  float vdot = Vector3::Dot(ray.direction(), normal);
  float ndot = -Vector3::Dot(ray.origin(), normal) - distance;
  if (Mathf::Approximately(vdot, 0.0f)) {
    enter = 0.0f;
    return false;
  }
  // Putting origin + t * direction into the plane equation gives this: origin (0,5,0), direction
  // (0,-1,0), normal (0,1,0), distance 0 give -5 / -1 = 5.
  enter = ndot / vdot;
  return enter > 0.0f;
}

std::string Plane::ToString() const {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.1f", distance);
  return "(normal:" + normal.ToString() + ", distance:" + buf + ")";
}

std::ostream& operator<<(std::ostream& os, const Plane& p) { return os << p.ToString(); }

}  // namespace engine
