#pragma once
// A half-line from an origin along a unit direction.
#include <iosfwd>
#include <string>

#include "platform/engine/Vector3.h"

namespace engine {

class Ray {
 public:
  constexpr Ray() = default;
  // The direction is normalised.
  Ray(const Vector3& origin, const Vector3& direction) : origin_(origin), direction_(direction.normalized()) {}

  const Vector3& origin() const { return origin_; }
  void origin(const Vector3& v) { origin_ = v; }
  const Vector3& direction() const { return direction_; }
  void direction(const Vector3& v) { direction_ = v.normalized(); }

  // The point `distance` units along the ray.
  Vector3 GetPoint(float distance) const { return origin_ + direction_ * distance; }

  // "Origin: (x, y, z), Dir: (x, y, z)".
  std::string ToString() const;

 private:
  Vector3 origin_;
  Vector3 direction_;
};

std::ostream& operator<<(std::ostream& os, const Ray& r);

}  // namespace engine
