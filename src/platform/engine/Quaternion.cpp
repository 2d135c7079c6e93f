/*
 * Converts rotations between Euler angles, angle and axis, matrices, direction pairs and
 * quaternions, and measures and blends them. Work is done on half angles in radians, while the
 * public angles are in degrees. Because q and -q are the same rotation, the blends flip one input
 * when the dot product is negative. Degenerate input such as a zero axis or zero length falls back
 * to identity instead of dividing by zero.
 */
#include "platform/engine/Quaternion.h"

#include <cstdio>
#include <ostream>

namespace engine {

namespace {

// Expects a unit vector. The cross product with right vanishes when v lies along x, and up is then
// certain to give a usable result.
Vector3 AnyPerpendicular(const Vector3& v) {
  Vector3 p = Vector3::Cross(v, Vector3::right());
  if (p.sqrMagnitude() < 1e-6f) p = Vector3::Cross(v, Vector3::up());
  return p.normalized();
}

// Degrees wrapped into [0, 360).
float WrapDegrees(float a) {
  a = std::fmod(a, 360.0f);
  // fmod keeps the sign of its input, so -30 stays -30 and becomes 330 here.
  if (a < 0.0f) a += 360.0f;
  // A tiny negative angle plus 360 rounds to exactly 360 in float, which would break the half-open
  // range.
  if (a >= 360.0f) a = 0.0f;
  return a;
}

}  // namespace

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
  float hx = xDeg * Mathf::Deg2Rad * 0.5f;
  float hy = yDeg * Mathf::Deg2Rad * 0.5f;
  float hz = zDeg * Mathf::Deg2Rad * 0.5f;
  Quaternion qx{std::sin(hx), 0.0f, 0.0f, std::cos(hx)};
  Quaternion qy{0.0f, std::sin(hy), 0.0f, std::cos(hy)};
  Quaternion qz{0.0f, 0.0f, std::sin(hz), std::cos(hz)};
  // z is applied first, then x, then y.
  return qy * qx * qz;
}

Vector3 Quaternion::eulerAngles() const {
  Quaternion q = normalized();
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  // Entries of the rotation matrix R = Ry * Rx * Rz.
  float m00 = 1.0f - 2.0f * (yy + zz);
  float m02 = 2.0f * (xz + wy);
  float m10 = 2.0f * (xy + wz);
  float m11 = 1.0f - 2.0f * (xx + zz);
  float m12 = 2.0f * (yz - wx);
  float m20 = 2.0f * (xz - wy);
  float m22 = 1.0f - 2.0f * (xx + yy);
  float sx = -m12;
  // Taking the root as positive picks one of two equivalent answers: Euler(100, 0, 0) comes back
  // as (80, 180, 180), the same rotation.
  float cx = std::sqrt(m10 * m10 + m11 * m11);  // |cos x|, taking x in [-90, 90]
  float ex = std::atan2(sx, cx);
  float ey, ez;
  // The limit is about 0.03 degrees from vertical. At x = 90 only y - z survives, so Euler(90, 50,
  // 20) reads back as (90, 30, 0).
  if (cx < 5e-4f) {
    // Looking (almost) straight up or down: y and z turn around the same axis and cannot be
    // told apart, so z is taken as 0 and y carries the whole turn.
    ey = std::atan2(-m20, m00);
    ez = 0.0f;
  } else {
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  }
  return {WrapDegrees(ex * Mathf::Rad2Deg), WrapDegrees(ey * Mathf::Rad2Deg), WrapDegrees(ez * Mathf::Rad2Deg)};
}

Quaternion Quaternion::AngleAxis(float angle, const Vector3& axis) {
  float sq = axis.sqrMagnitude();
  if (sq < 1e-20f) return identity();
  Vector3 n = axis / std::sqrt(sq);
  float h = angle * Mathf::Deg2Rad * 0.5f;
  float s = std::sin(h);
  return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

void Quaternion::ToAngleAxis(float& angle, Vector3& axis) const {
  Quaternion q = normalized();
  float cw = Mathf::Clamp(q.w, -1.0f, 1.0f);
  angle = 2.0f * std::acos(cw) * Mathf::Rad2Deg;
  float s = std::sqrt(Mathf::Max(0.0f, 1.0f - cw * cw));
  // Near 0 or 360 degrees the sine of the half angle vanishes and the axis is undefined, so a
  // fixed one is returned.
  if (s < 1e-6f) {
    axis = Vector3::right();
  } else {
    axis = Vector3{q.x / s, q.y / s, q.z / s};
  }
}

Quaternion Quaternion::FromRotationMatrix(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                                          float m21, float m22) {
  Quaternion q;
  float trace = m00 + m11 + m22;
  // Each branch solves first for a component that is large enough, so the divisor s stays well
  // away from zero. A half turn around x has diagonal (1, -1, -1) and trace -1; the second branch
  // gives s = 4, x = 1 and w = 0.
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& upwards) {
  Vector3 f = forward.normalized();
  if (f.sqrMagnitude() == 0.0f) return identity();
  Vector3 r = Vector3::Cross(upwards, f);
  // Also reached when upwards is zero, since the cross product is then zero as well.
  if (r.sqrMagnitude() < 1e-12f) return FromToRotation(Vector3::forward(), f);
  r = r.normalized();
  // f and r are perpendicular unit vectors, so u needs no normalising.
  Vector3 u = Vector3::Cross(f, r);
  return FromRotationMatrix(r.x, u.x, f.x, r.y, u.y, f.y, r.z, u.z, f.z);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
  Vector3 a = from.normalized();
  Vector3 b = to.normalized();
  if (a.sqrMagnitude() == 0.0f || b.sqrMagnitude() == 0.0f) return identity();
  float d = Vector3::Dot(a, b);
  if (d > 1.0f - 1e-6f) return identity();
  // For opposite directions the cross product gives no axis; any perpendicular one serves for a
  // half turn, whose w is cos 90 = 0.
  if (d < -1.0f + 1e-6f) {
    Vector3 axis = AnyPerpendicular(a);
    return {axis.x, axis.y, axis.z, 0.0f};
  }
  Vector3 c = Vector3::Cross(a, b);
  // s is twice the cosine of the half angle, which avoids any trigonometric call. For directions
  // 90 degrees apart d = 0 and s = 1.414, so the vector part has length 0.707 and w is 0.707.
  float s = std::sqrt((1.0f + d) * 2.0f);
  return Quaternion{c.x / s, c.y / s, c.z / s, s * 0.5f}.normalized();
}

Quaternion Quaternion::Inverse(const Quaternion& q) {
  float n = Dot(q, q);
  if (n < 1e-30f) return identity();
  // Dividing by the squared length makes this a true inverse even when q is not of unit length.
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
  float d = Dot(a, b);
  // Uses the same tolerance as operator==; for unit inputs, differences below about 0.16 degrees
  // read as 0.
  if (d > 1.0f - kEpsilon) return 0.0f;
  // The angle of the relative rotation, via atan2: acos of a dot product near 1 loses most of
  // its precision.
  Quaternion r = Inverse(a.normalized()) * b.normalized();
  float s = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  // The absolute value treats r and -r alike, which keeps the result within 0 to 180.
  return 2.0f * std::atan2(s, std::fabs(r.w)) * Mathf::Rad2Deg;
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
  float c = Dot(a, b);
  Quaternion e = b;
  // Take the shorter way round.
  if (c < 0.0f) {
    c = -c;
    e = {-b.x, -b.y, -b.z, -b.w};
  }
  // With nearly equal inputs sinTheta approaches 0 and the weights below would become 0 / 0, so a
  // straight blend is used.
  if (c > 0.9995f) {
    return Quaternion{a.x + (e.x - a.x) * t, a.y + (e.y - a.y) * t, a.z + (e.z - a.z) * t, a.w + (e.w - a.w) * t}
        .normalized();
  }
  float theta = std::acos(Mathf::Min(c, 1.0f));
  float sinTheta = std::sin(theta);
  float s0 = std::sin((1.0f - t) * theta) / sinTheta;
  float s1 = std::sin(t * theta) / sinTheta;
  return Quaternion{a.x * s0 + e.x * s1, a.y * s0 + e.y * s1, a.z * s0 + e.z * s1, a.w * s0 + e.w * s1}.normalized();
}

Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
  Quaternion e = b;
  if (Dot(a, b) < 0.0f) e = {-b.x, -b.y, -b.z, -b.w};
  return Quaternion{a.x + (e.x - a.x) * t, a.y + (e.y - a.y) * t, a.z + (e.z - a.z) * t, a.w + (e.w - a.w) * t}
      .normalized();
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
  float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  // With 90 degrees between them and a delta of 30, t is 1/3. Only the upper end is capped: a
  // negative delta turns away from `to`.
  return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

Quaternion Quaternion::normalized() const {
  float m = std::sqrt(Dot(*this, *this));
  // Written as a negated comparison so that a NaN length also ends in identity.
  if (!(m > 1e-20f) || !std::isfinite(m)) return identity();
  return {x / m, y / m, z / m, w / m};
}

std::string Quaternion::ToString() const {
  // The largest float prints 39 digits, so four signed values with punctuation still fit.
  char buf[224];
  std::snprintf(buf, sizeof buf, "(%.1f, %.1f, %.1f, %.1f)", x, y, z, w);
  return buf;
}

std::ostream& operator<<(std::ostream& os, const Quaternion& q) { return os << q.ToString(); }

}  // namespace engine
