/*
 * Does componentwise arithmetic, length tests and interpolation on four floats. The plain
 * operators and the static functions return new values, while Set, Normalize and the compound
 * assignments change the object. Lengths and distances go through sqrMagnitude, so w counts in
 * them just as x, y and z do.
 */
#pragma once
// A 4D vector of floats: homogeneous coordinates, matrix rows and columns, shader parameters.
#include <cmath>
#include <iosfwd>
#include <stdexcept>
#include <string>

#include "platform/engine/Mathf.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"

namespace engine {

struct Vector4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  constexpr Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr Vector4(float x_, float y_, float z_) : x(x_), y(y_), z(z_), w(0.0f) {}
  // w = 0 (and z = 0 from a Vector2).
  constexpr explicit Vector4(const Vector3& v, float w_ = 0.0f) : x(v.x), y(v.y), z(v.z), w(w_) {}
  constexpr explicit Vector4(const Vector2& v) : x(v.x), y(v.y), z(0.0f), w(0.0f) {}

  static constexpr Vector4 zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
  static constexpr Vector4 one() { return {1.0f, 1.0f, 1.0f, 1.0f}; }

  Vector3 xyz() const { return {x, y, z}; }
  Vector2 xy() const { return {x, y}; }

  // Components by index 0..3; other indices throw std::out_of_range.
  float& operator[](int i) {
    switch (i) {
      case 0: return x;
      case 1: return y;
      case 2: return z;
      case 3: return w;
      default: throw std::out_of_range("Invalid Vector4 index!");
    }
  }
  // Shares the switch and the exception of the other overload. The const_cast does no harm because
  // the reference is only read and the result is a copy.
  float operator[](int i) const { return const_cast<Vector4&>(*this)[i]; }

  void Set(float nx, float ny, float nz, float nw) {
    x = nx;
    y = ny;
    z = nz;
    w = nw;
  }

  float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  // Lengths of 1e-5 or less give the zero vector, which avoids a division by zero or by noise. A
  // NaN length fails the comparison and gives zero too. Example: (3, 0, 0, 4) has length 5 and
  // becomes (0.6, 0, 0, 0.8).
  Vector4 normalized() const {
    float m = magnitude();
    return m > 1e-5f ? *this / m : zero();
  }
  void Normalize() { *this = normalized(); }

  constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }
  constexpr Vector4 operator+(const Vector4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  constexpr Vector4 operator-(const Vector4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  constexpr Vector4 operator*(float d) const { return {x * d, y * d, z * d, w * d}; }
  constexpr Vector4 operator/(float d) const { return {x / d, y / d, z / d, w / d}; }
  Vector4& operator+=(const Vector4& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    w += o.w;
    return *this;
  }
  Vector4& operator-=(const Vector4& o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    w -= o.w;
    return *this;
  }
  Vector4& operator*=(float d) {
    x *= d;
    y *= d;
    z *= d;
    w *= d;
    return *this;
  }
  Vector4& operator/=(float d) {
    x /= d;
    y /= d;
    z /= d;
    w /= d;
    return *this;
  }

  // Approximate equality: the squared distance is below 1e-10.
  bool operator==(const Vector4& o) const { return (*this - o).sqrMagnitude() < 9.99999944e-11f; }
  // The exact negation of ==, so it has the same tolerance: a difference of 0.000005 in one
  // component squares to 2.5e-11 and counts as equal, 0.00002 squares to 4e-10 and does not. A
  // vector with a NaN component is unequal even to itself.
  bool operator!=(const Vector4& o) const { return !(*this == o); }

  static float Dot(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  static float Distance(const Vector4& a, const Vector4& b) { return (a - b).magnitude(); }
  static Vector4 Lerp(const Vector4& a, const Vector4& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
  // A t outside 0..1 extrapolates: from 0 to 10 with t = 1.5 gives 15.
  static Vector4 LerpUnclamped(const Vector4& a, const Vector4& b, float t) { return a + (b - a) * t; }
  static Vector4 MoveTowards(const Vector4& current, const Vector4& target, float maxDistanceDelta) {
    Vector4 d = target - current;
    float sq = d.sqrMagnitude();
    // Equal points return before the division by the distance below. A step that reaches or passes
    // the target lands exactly on it. A negative step skips this test and moves away from the
    // target: from x = 0 towards x = 10, a step of 3 gives 3 and a step of -3 gives -3.
    if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
    return current + d / std::sqrt(sq) * maxDistanceDelta;
  }
  static Vector4 Scale(const Vector4& a, const Vector4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
  // onNormal need not have unit length, since the division by its squared length cancels the
  // scale. Example: (2, 3, 0, 0) on (0, 2, 0, 0) gives 6 / 4 = 1.5 and so (0, 3, 0, 0).
  static Vector4 Project(const Vector4& v, const Vector4& onNormal) {
    float sq = Dot(onNormal, onNormal);
    // Below the smallest normal float the quotient would be meaningless or a division by zero.
    if (sq < 1.17549435e-38f) return zero();
    return onNormal * (Dot(v, onNormal) / sq);
  }
  static Vector4 Min(const Vector4& a, const Vector4& b) {
    return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z), Mathf::Min(a.w, b.w)};
  }
  static Vector4 Max(const Vector4& a, const Vector4& b) {
    return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z), Mathf::Max(a.w, b.w)};
  }

  // "(x.x, y.y, z.z, w.w)" with one decimal.
  std::string ToString() const;
};

constexpr Vector4 operator*(float d, const Vector4& v) { return v * d; }
std::ostream& operator<<(std::ostream& os, const Vector4& v);

}  // namespace engine
