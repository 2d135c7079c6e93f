/*
 * Implements the Vector3 operations that turn directions, smooth motion or build perpendicular
 * pairs, plus text output. Slerp and RotateTowards share one scheme: split both vectors into
 * length and direction, change the length linearly, and rotate the direction about their common
 * perpendicular. The two helpers below supply that rotation and an axis when the cross product
 * cannot.
 */
#include "platform/engine/Vector3.h"

#include <cstdio>
#include <ostream>

namespace engine {

namespace {

// Rotates v by `angle` radians around the unit vector `axis` (Rodrigues' formula).
Vector3 RotateAround(const Vector3& v, const Vector3& axis, float angle) {
  float c = std::cos(angle);
  float s = std::sin(angle);
  return v * c + Vector3::Cross(axis, v) * s + axis * (Vector3::Dot(axis, v) * (1.0f - c));
}

// Some unit vector perpendicular to the unit vector v.
Vector3 AnyPerpendicular(const Vector3& v) {
  Vector3 p = Vector3::Cross(v, Vector3::right());
  // The cross product vanishes when v lies along right; up is then certain to be far from
  // parallel.
  if (p.sqrMagnitude() < 1e-6f) p = Vector3::Cross(v, Vector3::up());
  return p.normalized();
}

}  // namespace

Vector3 Vector3::SlerpUnclamped(const Vector3& a, const Vector3& b, float t) {
  float ma = a.magnitude();
  float mb = b.magnitude();
  if (ma < 1e-5f || mb < 1e-5f) return LerpUnclamped(a, b, t);
  Vector3 da = a / ma;
  Vector3 db = b / mb;
  float length = ma + (mb - ma) * t;
  float d = Mathf::Clamp(Dot(da, db), -1.0f, 1.0f);
  // Nearly parallel directions have an almost zero cross product and no reliable axis, and a
  // normalized lerp is close enough.
  if (d > 0.9999f) return LerpUnclamped(da, db, t).normalized() * length;
  float angle = std::acos(d);
  // Opposite directions have no unique axis, so any perpendicular serves. From (2, 0, 0) to (0, 4,
  // 0) at t = 0.5 the axis is z, the turn 45 degrees and the length 3: about (2.12, 2.12, 0).
  Vector3 axis = d < -0.9999f ? AnyPerpendicular(da) : Cross(da, db).normalized();
  return RotateAround(da, axis, angle * t) * length;
}

Vector3 Vector3::RotateTowards(const Vector3& current, const Vector3& target, float maxRadiansDelta,
                               float maxMagnitudeDelta) {
  float mc = current.magnitude();
  float mt = target.magnitude();
  if (mc < 1e-5f || mt < 1e-5f) return MoveTowards(current, target, maxMagnitudeDelta);
  Vector3 dc = current / mc;
  Vector3 dt = target / mt;
  float length = Mathf::MoveTowards(mc, mt, maxMagnitudeDelta);
  float d = Mathf::Clamp(Dot(dc, dt), -1.0f, 1.0f);
  float angle = std::acos(d);
  // Within reach, the target's direction is taken as is, which avoids overshoot and rotation
  // rounding.
  if (angle <= maxRadiansDelta || angle < 1e-6f) return dt * length;
  Vector3 axis = d < -0.9999f ? AnyPerpendicular(dc) : Cross(dc, dt).normalized();
  return RotateAround(dc, axis, maxRadiansDelta) * length;
}

Vector3 Vector3::SmoothDamp(const Vector3& current, Vector3 target, Vector3& velocity, float smoothTime, float maxSpeed,
                            float deltaTime) {
  smoothTime = Mathf::Max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  Vector3 change = current - target;
  Vector3 originalTo = target;
  float maxChange = maxSpeed * smoothTime;
  change = ClampMagnitude(change, maxChange);
  // Aims at the shortened gap; originalTo keeps the real target for the overshoot test.
  target = current - change;
  Vector3 temp = (velocity + change * omega) * deltaTime;
  velocity = (velocity - temp * omega) * e;
  Vector3 output = target + (change + temp) * e;
  // Past the target: stop on it.
  if (Dot(originalTo - current, output - originalTo) > 0.0f) {
    output = originalTo;
    velocity = zero();
  }
  return output;
}

void Vector3::OrthoNormalize(Vector3& normal, Vector3& tangent) {
  // The normal comes first because the tangent is projected onto its plane. A zero normal falls
  // back to right, and a tangent that is zero or parallel to the normal is replaced by an
  // arbitrary perpendicular.
  normal = normal.normalized();
  if (normal.sqrMagnitude() == 0.0f) normal = right();
  tangent = ProjectOnPlane(tangent, normal).normalized();
  if (tangent.sqrMagnitude() == 0.0f) tangent = AnyPerpendicular(normal);
}

std::string Vector3::ToString() const {
  char buf[192];
  std::snprintf(buf, sizeof buf, "(%.1f, %.1f, %.1f)", x, y, z);
  return buf;
}

std::ostream& operator<<(std::ostream& os, const Vector3& v) { return os << v.ToString(); }

}  // namespace engine
