#pragma once
// A plane: the points p with Dot(normal, p) + distance == 0. The normal is unit length and
// points to the plane's positive side.
#include <iosfwd>
#include <string>

#include "platform/engine/Ray.h"
#include "platform/engine/Vector3.h"

namespace engine {

struct Plane {
  Vector3 normal;
  float distance = 0.0f;

  constexpr Plane() = default;
  // Through `inPoint`, facing `inNormal` (normalised).
  Plane(const Vector3& inNormal, const Vector3& inPoint)
      : normal(inNormal.normalized()), distance(-Vector3::Dot(normal, inPoint)) {}
  Plane(const Vector3& inNormal, float d) : normal(inNormal.normalized()), distance(d) {}
  // Through three points, with the normal Cross(b - a, c - a) normalised.
  Plane(const Vector3& a, const Vector3& b, const Vector3& c)
      : normal(Vector3::Cross(b - a, c - a).normalized()), distance(-Vector3::Dot(normal, a)) {}

  void SetNormalAndPosition(const Vector3& inNormal, const Vector3& inPoint) { *this = Plane(inNormal, inPoint); }
  void Set3Points(const Vector3& a, const Vector3& b, const Vector3& c) { *this = Plane(a, b, c); }
  void Flip() {
    normal = -normal;
    distance = -distance;
  }
  Plane flipped() const {
    Plane p = *this;
    p.Flip();
    return p;
  }
  void Translate(const Vector3& translation) { distance += Vector3::Dot(normal, translation); }

  // Signed distance: positive on the side the normal points to.
  float GetDistanceToPoint(const Vector3& point) const { return Vector3::Dot(normal, point) + distance; }
  bool GetSide(const Vector3& point) const { return GetDistanceToPoint(point) > 0.0f; }
  bool SameSide(const Vector3& a, const Vector3& b) const {
    float da = GetDistanceToPoint(a);
    float db = GetDistanceToPoint(b);
    return (da > 0.0f && db > 0.0f) || (da <= 0.0f && db <= 0.0f);
  }
  Vector3 ClosestPointOnPlane(const Vector3& point) const { return point - normal * GetDistanceToPoint(point); }

  // Where the ray meets the plane. True with `enter` the distance along the ray when it meets in
  // front of the origin; false with enter 0 for a ray parallel to the plane, and false with a
  // negative enter when the plane lies behind.
  bool Raycast(const Ray& ray, float& enter) const;

  // "(normal:(x, y, z), distance:d)".
  std::string ToString() const;
};

std::ostream& operator<<(std::ostream& os, const Plane& p);

}  // namespace engine
