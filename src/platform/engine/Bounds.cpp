/*
 * Tests a ray against the box by narrowing one parameter interval axis by axis, and formats the
 * box as text for the stream operator.
 */
#include "platform/engine/Bounds.h"

#include <cmath>
#include <ostream>
#include <utility>

#include "platform/engine/Mathf.h"

namespace engine {

bool Bounds::IntersectRay(const Ray& ray, float& distance) const {
  // Slab test: clip the ray's parameter range against each pair of faces.
  Vector3 mn = min(), mx = max();
  const Vector3& o = ray.origin();
  const Vector3& d = ray.direction();
  float tNear = Mathf::NegativeInfinity;
  float tFar = Mathf::Infinity;
  for (int axis = 0; axis < 3; ++axis) {
    float oa = o[axis], da = d[axis], lo = mn[axis], hi = mx[axis];
    // Dividing by a direction this small would be meaningless, so the origin alone decides:
    // outside the slab is a miss, inside leaves the interval as it was.
    if (std::fabs(da) < 1e-12f) {
      if (oa < lo || oa > hi) {
        distance = 0.0f;
        return false;
      }
      continue;
    }
    float t1 = (lo - oa) / da;
    float t2 = (hi - oa) / da;
    // A ray running towards negative values meets the upper face first: lo -1, hi 1, origin 5,
    // direction -1 give 6 and 4, swapped to 4 and 6.
    if (t1 > t2) std::swap(t1, t2);
    tNear = Mathf::Max(tNear, t1);
    tFar = Mathf::Min(tFar, t2);
    if (tNear > tFar || tFar < 0.0f) {
      distance = 0.0f;
      return false;
    }
  }
  if (ray.direction().sqrMagnitude() == 0.0f) {
    // A ray without direction meets the box only where it starts.
    distance = 0.0f;
    return Contains(o);
  }
  // tNear is negative when the origin lies inside, hence the floor of 0.
  distance = Mathf::Max(tNear, 0.0f);
  return true;
}

std::string Bounds::ToString() const { return "Center: " + center.ToString() + ", Extents: " + extents.ToString(); }

std::ostream& operator<<(std::ostream& os, const Bounds& b) { return os << b.ToString(); }

}  // namespace engine
