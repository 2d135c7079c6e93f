#pragma once
// A rotation as a unit quaternion. Euler angles are in degrees and apply in the game-engine
// order: first around z, then around x, then around y (all axes of the parent space).
#include <cmath>
#include <iosfwd>
#include <stdexcept>
#include <string>

#include "platform/engine/Mathf.h"
#include "platform/engine/Vector3.h"

namespace engine {

struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  // Tolerance of the dot product under which two rotations count as equal.
  static constexpr float kEpsilon = 1e-6f;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Quaternion identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

  // Components by index 0..3 (x, y, z, w); other indices throw std::out_of_range.
  float& operator[](int i) {
    switch (i) {
      case 0: return x;
      case 1: return y;
      case 2: return z;
      case 3: return w;
      default: throw std::out_of_range("Invalid Quaternion index!");
    }
  }
  float operator[](int i) const { return const_cast<Quaternion&>(*this)[i]; }

  void Set(float nx, float ny, float nz, float nw) {
    x = nx;
    y = ny;
    z = nz;
    w = nw;
  }

  // Rotation by z degrees around z, then x around x, then y around y.
  static Quaternion Euler(float xDeg, float yDeg, float zDeg);
  static Quaternion Euler(const Vector3& euler) { return Euler(euler.x, euler.y, euler.z); }
  // The Euler angles of this rotation, each in [0, 360).
  Vector3 eulerAngles() const;
  void eulerAngles(const Vector3& euler) { *this = Euler(euler); }

  // Rotation by `angle` degrees around `axis`; identity for a zero axis.
  static Quaternion AngleAxis(float angle, const Vector3& axis);
  // Angle in degrees (0..360) and unit axis of this rotation; the axis is (1, 0, 0) for identity.
  void ToAngleAxis(float& angle, Vector3& axis) const;
  // The rotation whose forward (z) is `forward` and whose up lies in the plane of `forward` and
  // `upwards`. Identity for a zero forward; an up parallel to forward turns forward by the
  // shortest arc.
  static Quaternion LookRotation(const Vector3& forward, const Vector3& upwards = Vector3::up());
  void SetLookRotation(const Vector3& view, const Vector3& up = Vector3::up()) { *this = LookRotation(view, up); }
  // The shortest rotation that turns direction `from` into direction `to`.
  static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
  void SetFromToRotation(const Vector3& from, const Vector3& to) { *this = FromToRotation(from, to); }
  // The rotation of an orthonormal basis given as the columns of a 3x3 matrix (row-major args).
  static Quaternion FromRotationMatrix(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                                       float m21, float m22);

  static Quaternion Inverse(const Quaternion& q);
  static float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  // Angle in degrees between two rotations.
  static float Angle(const Quaternion& a, const Quaternion& b);
  static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
  }
  static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
  // Normalised linear interpolation along the shorter arc (t clamped).
  static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
  }
  static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
  // Turns `from` towards `to` by at most maxDegreesDelta.
  static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta);

  // Unit length; identity for a (nearly) zero quaternion.
  Quaternion normalized() const;
  void Normalize() { *this = normalized(); }
  static Quaternion Normalize(const Quaternion& q) { return q.normalized(); }

  // Composition: (a * b) rotates by b first, then by a.
  constexpr Quaternion operator*(const Quaternion& r) const {
    return {w * r.x + x * r.w + y * r.z - z * r.y, w * r.y + y * r.w + z * r.x - x * r.z,
            w * r.z + z * r.w + x * r.y - y * r.x, w * r.w - x * r.x - y * r.y - z * r.z};
  }
  Quaternion& operator*=(const Quaternion& r) { return *this = *this * r; }
  // Rotates a vector.
  Vector3 operator*(const Vector3& v) const {
    // v + 2w (q x v) + 2 q x (q x v), in the form with two cross products.
    Vector3 q{x, y, z};
    Vector3 t = Vector3::Cross(q, v) * 2.0f;
    return v + t * w + Vector3::Cross(q, t);
  }

  // Equal when the rotations (not merely the components) are within tolerance: the dot product
  // exceeds 1 - 1e-6.
  bool operator==(const Quaternion& o) const { return Dot(*this, o) > 1.0f - kEpsilon; }
  bool operator!=(const Quaternion& o) const { return !(*this == o); }

  // "(x.x, y.y, z.z, w.w)" with one decimal.
  std::string ToString() const;
};

std::ostream& operator<<(std::ostream& os, const Quaternion& q);

}  // namespace engine
