#pragma once
// An axis-aligned box given by its centre and extents (half its size).
#include <iosfwd>
#include <string>

#include "platform/engine/Ray.h"
#include "platform/engine/Vector3.h"

namespace engine {

struct Bounds {
  Vector3 center;
  Vector3 extents;

  constexpr Bounds() = default;
  // From the centre and the full size.
  constexpr Bounds(const Vector3& c, const Vector3& size) : center(c), extents(size * 0.5f) {}

  Vector3 size() const { return extents * 2.0f; }
  void size(const Vector3& v) { extents = v * 0.5f; }
  Vector3 min() const { return center - extents; }
  void min(const Vector3& v) { SetMinMax(v, max()); }
  Vector3 max() const { return center + extents; }
  void max(const Vector3& v) { SetMinMax(min(), v); }

  void SetMinMax(const Vector3& mn, const Vector3& mx) {
    extents = (mx - mn) * 0.5f;
    center = mn + extents;
  }

  // Faces count as inside.
  bool Contains(const Vector3& p) const {
    Vector3 mn = min(), mx = max();
    return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
  }
  // Grows the box to take in the point, or the other box.
  void Encapsulate(const Vector3& point) { SetMinMax(Vector3::Min(min(), point), Vector3::Max(max(), point)); }
  void Encapsulate(const Bounds& b) {
    Encapsulate(b.center - b.extents);
    Encapsulate(b.center + b.extents);
  }
  // Grows the size by `amount` on every axis.
  void Expand(float amount) { extents += Vector3(amount, amount, amount) * 0.5f; }
  void Expand(const Vector3& amount) { extents += amount * 0.5f; }
  // Touching boxes intersect.
  bool Intersects(const Bounds& b) const {
    Vector3 mn = min(), mx = max(), bmn = b.min(), bmx = b.max();
    return mn.x <= bmx.x && mx.x >= bmn.x && mn.y <= bmx.y && mx.y >= bmn.y && mn.z <= bmx.z && mx.z >= bmn.z;
  }
  // True when the ray meets the box; `distance` is how far along the ray it enters (0 when the
  // origin is inside).
  bool IntersectRay(const Ray& ray) const {
    float d;
    return IntersectRay(ray, d);
  }
  bool IntersectRay(const Ray& ray, float& distance) const;
  // The point of the box nearest to `point` (the point itself when inside).
  Vector3 ClosestPoint(const Vector3& point) const {
    Vector3 mn = min(), mx = max();
    return {Mathf::Clamp(point.x, mn.x, mx.x), Mathf::Clamp(point.y, mn.y, mx.y), Mathf::Clamp(point.z, mn.z, mx.z)};
  }
  // Squared distance from the point to the box (0 inside).
  float SqrDistance(const Vector3& point) const { return (ClosestPoint(point) - point).sqrMagnitude(); }

  bool operator==(const Bounds& o) const { return center == o.center && extents == o.extents; }
  bool operator!=(const Bounds& o) const { return !(*this == o); }

  // "Center: (x, y, z), Extents: (x, y, z)".
  std::string ToString() const;
};

std::ostream& operator<<(std::ostream& os, const Bounds& b);

}  // namespace engine
