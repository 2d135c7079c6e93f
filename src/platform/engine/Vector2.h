/*
 * Provides a small value type whose arithmetic is almost entirely inline. Static helpers and
 * binary operators return new vectors; the compound operators, Set and Normalize change the object
 * in place. Range tests compare squared lengths, so a root is taken only when a length is needed.
 * Several helpers return early on near-zero vectors, which have no direction to divide out.
 */
#pragma once
// A 2D vector of floats (positions on screen and in UI space, texture offsets).
#include <cmath>
#include <iosfwd>
#include <stdexcept>
#include <string>

#include "platform/engine/Mathf.h"

namespace engine {

// Only declared, because Vector3.h includes this header and including it back would be circular.
struct Vector3;

struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  // Drops z. Defined in Vector3.h.
  explicit Vector2(const Vector3& v);

  static constexpr Vector2 zero() { return {0.0f, 0.0f}; }
  static constexpr Vector2 one() { return {1.0f, 1.0f}; }
  static constexpr Vector2 up() { return {0.0f, 1.0f}; }
  static constexpr Vector2 down() { return {0.0f, -1.0f}; }
  static constexpr Vector2 left() { return {-1.0f, 0.0f}; }
  static constexpr Vector2 right() { return {1.0f, 0.0f}; }
  static constexpr Vector2 positiveInfinity() { return {Mathf::Infinity, Mathf::Infinity}; }
  static constexpr Vector2 negativeInfinity() { return {Mathf::NegativeInfinity, Mathf::NegativeInfinity}; }

  // Components by index 0..1; other indices throw std::out_of_range.
  float& operator[](int i) {
    switch (i) {
      case 0: return x;
      case 1: return y;
      default: throw std::out_of_range("Invalid Vector2 index!");
    }
  }
  // Reuses the index check of the version above; the cast only serves a read, as the result is
  // returned by value.
  float operator[](int i) const { return const_cast<Vector2&>(*this)[i]; }

  void Set(float nx, float ny) {
    x = nx;
    y = ny;
  }

  float sqrMagnitude() const { return x * x + y * y; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  // The unit vector in the same direction, or zero for a (nearly) zero vector.
  Vector2 normalized() const {
    float m = magnitude();
    // (3, 4) has length 5 and becomes (0.6, 0.8). Below the threshold the division would mostly
    // magnify rounding noise.
    return m > 1e-5f ? Vector2(x / m, y / m) : zero();
  }
  void Normalize() { *this = normalized(); }

  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
  // Component-wise product and quotient.
  constexpr Vector2 operator*(const Vector2& o) const { return {x * o.x, y * o.y}; }
  // Plain float division: a zero component in the divisor yields infinity or NaN, not an
  // exception.
  constexpr Vector2 operator/(const Vector2& o) const { return {x / o.x, y / o.y}; }
  constexpr Vector2 operator*(float d) const { return {x * d, y * d}; }
  constexpr Vector2 operator/(float d) const { return {x / d, y / d}; }
  Vector2& operator+=(const Vector2& o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  Vector2& operator-=(const Vector2& o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  Vector2& operator*=(float d) {
    x *= d;
    y *= d;
    return *this;
  }
  Vector2& operator/=(float d) {
    x /= d;
    y /= d;
    return *this;
  }

  // Approximate equality: the squared distance is below 1e-10.
  bool operator==(const Vector2& o) const { return (*this - o).sqrMagnitude() < 9.99999944e-11f; }
  // Vectors closer than about 1e-5 do not count as different. Infinite vectors differ even from
  // themselves, since infinity minus infinity is NaN and fails the comparison.
  bool operator!=(const Vector2& o) const { return !(*this == o); }

  static float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
  static float Distance(const Vector2& a, const Vector2& b) { return (a - b).magnitude(); }
  static Vector2 Lerp(const Vector2& a, const Vector2& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
  // Values of t outside 0..1 extrapolate: from 0 to 10, t = 1.5 gives 15.
  static Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
  }
  static Vector2 MoveTowards(const Vector2& current, const Vector2& target, float maxDistanceDelta) {
    Vector2 d = target - current;
    float sq = d.sqrMagnitude();
    // Returns the exact target when it is within reach, so repeated calls settle on it. The sign
    // test is needed because squaring would make -10 look like a reach of 10; a negative step
    // moves away instead.
    if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
    float dist = std::sqrt(sq);
    // From (0, 0) towards (3, 4) with step 2, the distance is 5 and the result (1.2, 1.6).
    return current + d / dist * maxDistanceDelta;
  }
  // Unsigned angle in degrees, 0..180; 0 when either vector is (nearly) zero.
  static float Angle(const Vector2& from, const Vector2& to) {
    float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the cosine slightly beyond 1, where acos would return NaN.
    float d = Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(d) * Mathf::Rad2Deg;
  }
  // Angle in degrees, positive counter-clockwise from `from` to `to`.
  static float SignedAngle(const Vector2& from, const Vector2& to) {
    // This is the z of the 3D cross product. From right to up it is 1 * 1 - 0 * 0 = 1, so the
    // angle is +90.
    float sign = Mathf::Sign(from.x * to.y - from.y * to.x);
    return Angle(from, to) * sign;
  }
  static Vector2 Scale(const Vector2& a, const Vector2& b) { return a * b; }
  static Vector2 Reflect(const Vector2& inDirection, const Vector2& inNormal) {
    // Expects a unit normal. (1, -1) against (0, 1) gives f = 2 and the result (1, 1).
    float f = -2.0f * Dot(inNormal, inDirection);
    return inNormal * f + inDirection;
  }
  static Vector2 Project(const Vector2& v, const Vector2& onNormal) {
    float sq = Dot(onNormal, onNormal);
    if (sq < 1.17549435e-38f) return zero();
    // Dividing by the squared length lets onNormal have any length: (3, 4) onto (2, 0) is (2, 0) *
    // 6 / 4 = (3, 0).
    return onNormal * (Dot(v, onNormal) / sq);
  }
  // The vector rotated 90 degrees counter-clockwise.
  static Vector2 Perpendicular(const Vector2& v) { return {-v.y, v.x}; }
  // Works per component, so the result may equal neither input: (1, 5) and (3, 2) give (1, 2).
  static Vector2 Min(const Vector2& a, const Vector2& b) { return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)}; }
  static Vector2 Max(const Vector2& a, const Vector2& b) { return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)}; }
  static Vector2 ClampMagnitude(const Vector2& v, float maxLength) {
    float sq = v.sqrMagnitude();
    if (sq > maxLength * maxLength) {
      float m = std::sqrt(sq);
      // Keeps the direction: (6, 8) limited to 5 becomes (3, 4).
      return v / m * maxLength;
    }
    return v;
  }
  // `velocity` is read and rewritten, so the caller keeps one per smoothed value and passes it
  // back on the next call.
  static Vector2 SmoothDamp(const Vector2& current, Vector2 target, Vector2& velocity, float smoothTime, float maxSpeed,
                            float deltaTime);

  // "(x.x, y.y)" with one decimal, as engines print vectors.
  std::string ToString() const;
};

constexpr Vector2 operator*(float d, const Vector2& v) { return v * d; }
std::ostream& operator<<(std::ostream& os, const Vector2& v);

}  // namespace engine
