// Overlap tests and capsule gaps between the world-space shapes of PhysicsScene.h.
//
// Boxes are taken by their centre and half edges. The distance code treats a box as square (the
// nearest point is found by clamping along each edge), which is exact for boxes under rotations
// and scales and close for boxes under a shearing parent; the box-box test is exact for both.
#include <algorithm>
#include <cmath>

#include "platform/engine/Collider.h"
#include "platform/engine/PhysicsScene.h"

namespace engine::detail {
namespace {

bool IsBox(const WorldShape& s) { return s.kind == static_cast<int32_t>(Collider::Kind::Box); }
bool IsSphere(const WorldShape& s) { return s.kind == static_cast<int32_t>(Collider::Kind::Sphere); }

// The segment of a round shape (a sphere's is a point).
void SegmentOf(const WorldShape& s, Vector3& p, Vector3& q) {
  p = s.a;
  q = IsSphere(s) ? s.a : s.b;
}

// Closest points of segments p1q1 and p2q2 (parameters s and t).
void ClosestSegmentSegment(const Vector3& p1, const Vector3& q1, const Vector3& p2, const Vector3& q2, float& s,
                           float& t) {
  const Vector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const float a = Vector3::Dot(d1, d1), e = Vector3::Dot(d2, d2), f = Vector3::Dot(d2, r);
  constexpr float eps = 1e-12f;
  if (a <= eps && e <= eps) {
    s = t = 0.0f;
    return;
  }
  if (a <= eps) {
    s = 0.0f;
    t = std::clamp(f / e, 0.0f, 1.0f);
    return;
  }
  const float c = Vector3::Dot(d1, r);
  if (e <= eps) {
    t = 0.0f;
    s = std::clamp(-c / a, 0.0f, 1.0f);
    return;
  }
  const float b = Vector3::Dot(d1, d2);
  const float denom = a * e - b * b;
  s = denom > eps * a * e ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
  t = (b * s + f) / e;
  if (t < 0.0f) {
    t = 0.0f;
    s = std::clamp(-c / a, 0.0f, 1.0f);
  } else if (t > 1.0f) {
    t = 1.0f;
    s = std::clamp((b - c) / a, 0.0f, 1.0f);
  }
}

Vector3 ClosestOnBox(const WorldShape& box, const Vector3& p) {
  const Vector3 d = p - box.a;
  Vector3 q = box.a;
  for (const Vector3& h : box.axes) {
    const float len2 = h.sqrMagnitude();
    if (len2 <= 0.0f) continue;
    const float u = std::clamp(Vector3::Dot(d, h) / len2, -1.0f, 1.0f);
    q = q + h * u;
  }
  return q;
}

// Whether the segment pq passes through the box (in the unit cube's space).
bool SegmentMeetsBox(const WorldShape& box, const Vector3& p, const Vector3& q) {
  const Vector3 lo = box.toLocal.MultiplyPoint3x4(p);
  const Vector3 ld = box.toLocal.MultiplyPoint3x4(q) - lo;
  float t0 = 0.0f, t1 = 1.0f;
  for (int i = 0; i < 3; ++i) {
    const float o = (&lo.x)[i], d = (&ld.x)[i];
    if (std::fabs(d) < 1e-12f) {
      if (o < -0.5f || o > 0.5f) return false;
      continue;
    }
    float ta = (-0.5f - o) / d, tb = (0.5f - o) / d;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  return true;
}

// The nearest point of segment pq to the box (parameter u on the segment, point on the box); the
// squared distance. 0 when the segment passes through the box.
float SegmentBox(const WorldShape& box, const Vector3& p, const Vector3& q, float& u, Vector3& onBox) {
  auto sqr = [&](float x) {
    const Vector3 s = p + (q - p) * x;
    return (s - ClosestOnBox(box, s)).sqrMagnitude();
  };
  if ((q - p).sqrMagnitude() < 1e-12f) {
    u = 0.0f;
    onBox = ClosestOnBox(box, p);
    return (p - onBox).sqrMagnitude();
  }
  // The squared distance to a convex set is convex along a line: a golden-section search finds
  // its minimum.
  constexpr float g = 0.6180339887f;
  float lo = 0.0f, hi = 1.0f;
  float x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
  float f1 = sqr(x1), f2 = sqr(x2);
  for (int i = 0; i < 28; ++i) {
    if (f1 <= f2) {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = hi - g * (hi - lo);
      f1 = sqr(x1);
    } else {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + g * (hi - lo);
      f2 = sqr(x2);
    }
  }
  u = 0.5f * (lo + hi);
  float best = sqr(u);
  for (float end : {0.0f, 1.0f}) {
    const float fe = sqr(end);
    if (fe < best) {
      best = fe;
      u = end;
    }
  }
  if (best > 0.0f && SegmentMeetsBox(box, p, q)) best = 0.0f;
  const Vector3 s = p + (q - p) * u;
  onBox = ClosestOnBox(box, s);
  return best;
}

bool BoxBox(const WorldShape& A, const WorldShape& B) {
  const Vector3 d = B.a - A.a;
  auto separated = [&](const Vector3& L) {
    if (L.sqrMagnitude() < 1e-12f) return false;
    float ra = 0.0f, rb = 0.0f;
    for (int i = 0; i < 3; ++i) {
      ra += std::fabs(Vector3::Dot(A.axes[i], L));
      rb += std::fabs(Vector3::Dot(B.axes[i], L));
    }
    return std::fabs(Vector3::Dot(d, L)) > ra + rb;
  };
  // Face normals of both boxes, then the crosses of their edges.
  for (const WorldShape* s : {&A, &B}) {
    for (int i = 0; i < 3; ++i) {
      if (separated(Vector3::Cross(s->axes[(i + 1) % 3], s->axes[(i + 2) % 3]))) return false;
    }
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (separated(Vector3::Cross(A.axes[i], B.axes[j]))) return false;
    }
  }
  return true;
}

}  // namespace

bool Overlap(const WorldShape& a, const WorldShape& b) {
  if (!a.valid || !b.valid) return false;
  if (IsBox(a) && IsBox(b)) return BoxBox(a, b);
  if (IsBox(a) || IsBox(b)) {
    const WorldShape& box = IsBox(a) ? a : b;
    const WorldShape& round = IsBox(a) ? b : a;
    Vector3 p, q, onBox;
    SegmentOf(round, p, q);
    float u;
    return SegmentBox(box, p, q, u, onBox) <= round.radius * round.radius;
  }
  Vector3 p1, q1, p2, q2;
  SegmentOf(a, p1, q1);
  SegmentOf(b, p2, q2);
  float s, t;
  ClosestSegmentSegment(p1, q1, p2, q2, s, t);
  const Vector3 c1 = p1 + (q1 - p1) * s, c2 = p2 + (q2 - p2) * t;
  const float r = a.radius + b.radius;
  return (c1 - c2).sqrMagnitude() <= r * r;
}

float Separation(const WorldShape& capsule, const Vector3& offset, const WorldShape& other, Vector3& normal,
                 float& along) {
  const Vector3 p = capsule.a + offset, q = capsule.b + offset;
  Vector3 onCapsule, onOther;
  float gap;
  if (IsBox(other)) {
    float u;
    const float d2 = SegmentBox(other, p, q, u, onOther);
    along = u;
    onCapsule = p + (q - p) * u;
    gap = std::sqrt(d2) - capsule.radius;
  } else {
    Vector3 p2, q2;
    SegmentOf(other, p2, q2);
    float s, t;
    ClosestSegmentSegment(p, q, p2, q2, s, t);
    along = s;
    onCapsule = p + (q - p) * s;
    onOther = p2 + (q2 - p2) * t;
    gap = (onCapsule - onOther).magnitude() - capsule.radius - other.radius;
  }
  const Vector3 n = onCapsule - onOther;
  const float len = n.magnitude();
  normal = len > 1e-7f ? n / len : Vector3::up();
  return gap;
}

}  // namespace engine::detail
