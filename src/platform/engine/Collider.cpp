/*
 * Turns collider components into world-space shapes and finds where a ray enters them.
 * ComputeShape builds a fresh shape from the transform and the collider's parameters; bounds()
 * reads the box from it, and Raycast() hands it to IntersectShape. Colliders enter and leave the
 * shared PhysicsScene over their lifetime, and shape setters notify it. Rigidbodies share a
 * counter that rises as they come and go, which tells isBody() when its cached answer is stale.
 * Saving and loading run through field tables for colliders, and directly on the members for
 * rigidbodies.
 */
#include "platform/engine/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/CharacterController.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Physics.h"
#include "platform/engine/PhysicsScene.h"
#include "platform/engine/Ray.h"
#include "platform/engine/Transform.h"

namespace engine {

Collider::Collider(Kind kind) : kind_(kind) { PhysicsScene::Get().Add(this); }
// The scene slot and the isBody() cache are not copied, since they describe the source; the copy
// starts with their defaults and registers itself.
Collider::Collider(const Collider& other)
    : Component(other), kind_(other.kind_), enabled_(other.enabled_), isTrigger_(other.isTrigger_) {
  PhysicsScene::Get().Add(this);
}
Collider::~Collider() { PhysicsScene::Get().Remove(this); }

// A collider that gets this call goes through Remove again in its destructor, so Remove must
// accept one that is already out.
void Collider::OnObjectDestroyed() { PhysicsScene::Get().Remove(this); }
void Collider::ShapeChanged() { PhysicsScene::Get().ShapeChanged(); }

Rigidbody* Collider::attachedRigidbody() const {
  const GameObject* go = gameObject();
  return go != nullptr ? go->GetComponentInParent<Rigidbody>(true) : nullptr;
}

bool Collider::isBody() const {
  // Multiplying by an odd constant keeps the two counters apart: a plain XOR would give 3 for both
  // (1, 2) and (2, 1) and could keep a stale answer. bodyKey_ starts as all ones, so the first
  // call, with small counters, does the parent search.
  const uint64_t key = Rigidbody::bodyEpoch() * 0x9E3779B97F4A7C15ull ^ Transform::hierarchyEpoch();
  if (key != bodyKey_) {
    bodyKey_ = key;
    body_ = kind_ == Kind::Controller || attachedRigidbody() != nullptr;
  }
  return body_;
}

Bounds Collider::bounds() const {
  detail::WorldShape s = detail::ComputeShape(*this);
  return s.bounds;
}

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
  const Vector3 d = ray.direction();
  // NaN needs its own test because it compares false with 0. Infinity passes and means no limit.
  // The hit is written only after the intersection succeeds, so a miss leaves the caller's values
  // alone.
  if (std::isnan(maxDistance) || maxDistance < 0.0f || d.sqrMagnitude() == 0.0f) return false;
  detail::WorldShape s = detail::ComputeShape(*this);
  float t;
  Vector3 n;
  if (!detail::IntersectShape(s, ray.origin(), d, maxDistance, t, n)) return false;
  hit.distance = t;
  hit.point = ray.GetPoint(t);
  hit.normal = n;
  hit.collider = const_cast<Collider*>(this);
  return true;
}

namespace {
// Built once, on first use. The box, sphere and capsule tables take it in through Base, so a field
// added here reaches all three.
const FieldTable<Collider>& ColliderFields() {
  static const FieldTable<Collider> t =
      FieldTable<Collider>()
          .Prop<bool>(
              "enabled", [](const Collider& c) { return c.enabled(); }, [](Collider& c, bool v) { c.enabled(v); })
          .Prop<bool>(
              "isTrigger", [](const Collider& c) { return c.isTrigger(); },
              [](Collider& c, bool v) { c.isTrigger(v); });
  return t;
}
// Shapes through their setters, so a changed shape reaches the broad phase.
const FieldTable<BoxCollider>& BoxFields() {
  static const FieldTable<BoxCollider> t = FieldTable<BoxCollider>()
                                               .Base(ColliderFields())
                                               .Prop<Vector3>(
                                                   "center", [](const BoxCollider& c) { return c.center(); },
                                                   [](BoxCollider& c, const Vector3& v) { c.center(v); })
                                               .Prop<Vector3>(
                                                   "size", [](const BoxCollider& c) { return c.size(); },
                                                   [](BoxCollider& c, const Vector3& v) { c.size(v); });
  return t;
}
const FieldTable<SphereCollider>& SphereFields() {
  static const FieldTable<SphereCollider> t = FieldTable<SphereCollider>()
                                                  .Base(ColliderFields())
                                                  .Prop<Vector3>(
                                                      "center", [](const SphereCollider& c) { return c.center(); },
                                                      [](SphereCollider& c, const Vector3& v) { c.center(v); })
                                                  .Prop<float>(
                                                      "radius", [](const SphereCollider& c) { return c.radius(); },
                                                      [](SphereCollider& c, float v) { c.radius(v); });
  return t;
}
// Loading passes direction through its clamping setter, so a stored 5 becomes 2 and ComputeShape
// can use it as an axis index.
const FieldTable<CapsuleCollider>& CapsuleFields() {
  static const FieldTable<CapsuleCollider> t =
      FieldTable<CapsuleCollider>()
          .Base(ColliderFields())
          .Prop<Vector3>(
              "center", [](const CapsuleCollider& c) { return c.center(); },
              [](CapsuleCollider& c, const Vector3& v) { c.center(v); })
          .Prop<float>(
              "radius", [](const CapsuleCollider& c) { return c.radius(); },
              [](CapsuleCollider& c, float v) { c.radius(v); })
          .Prop<float>(
              "height", [](const CapsuleCollider& c) { return c.height(); },
              [](CapsuleCollider& c, float v) { c.height(v); })
          .Prop<int32_t>(
              "direction", [](const CapsuleCollider& c) { return c.direction(); },
              [](CapsuleCollider& c, int32_t v) { c.direction(v); });
  return t;
}
}  // namespace

void Collider::OnSerialize(FieldWriter& out) const { ColliderFields().Write(*this, out); }
void Collider::OnDeserialize(const FieldReader& in) { ColliderFields().Read(*this, in); }
void BoxCollider::OnSerialize(FieldWriter& out) const { BoxFields().Write(*this, out); }
void BoxCollider::OnDeserialize(const FieldReader& in) { BoxFields().Read(*this, in); }
void SphereCollider::OnSerialize(FieldWriter& out) const { SphereFields().Write(*this, out); }
void SphereCollider::OnDeserialize(const FieldReader& in) { SphereFields().Read(*this, in); }
void CapsuleCollider::OnSerialize(FieldWriter& out) const { CapsuleFields().Write(*this, out); }
void CapsuleCollider::OnDeserialize(const FieldReader& in) { CapsuleFields().Read(*this, in); }

// Velocities and the sleeping flag are not saved, although the copy constructor does carry them
// over. The names here must match those in OnDeserialize.
void Rigidbody::OnSerialize(FieldWriter& out) const {
  out.Write("isKinematic", isKinematic_);
  out.Write("useGravity", useGravity_);
  out.Write("detectCollisions", detectCollisions_);
  out.Write("constraints", constraints_);
  out.Write("mass", mass_);
  out.Write("drag", drag_);
  out.Write("angularDrag", angularDrag_);
}
void Rigidbody::OnDeserialize(const FieldReader& in) {
  in.Read("isKinematic", isKinematic_);
  in.Read("useGravity", useGravity_);
  in.Read("detectCollisions", detectCollisions_);
  in.Read("constraints", constraints_);
  in.Read("mass", mass_);
  in.Read("drag", drag_);
  in.Read("angularDrag", angularDrag_);
}

namespace {
// Only ever raised, so an old cache key does not come round again. Code that adds another way to
// gain or lose a rigidbody must raise it too, or isBody() keeps its old answer.
uint64_t g_bodyEpoch = 0;
}  // namespace
Rigidbody::Rigidbody() { ++g_bodyEpoch; }
Rigidbody::Rigidbody(const Rigidbody& other) : Component(other) {
  ++g_bodyEpoch;
  isKinematic_ = other.isKinematic_;
  useGravity_ = other.useGravity_;
  detectCollisions_ = other.detectCollisions_;
  sleeping_ = other.sleeping_;
  constraints_ = other.constraints_;
  mass_ = other.mass_;
  drag_ = other.drag_;
  angularDrag_ = other.angularDrag_;
  velocity_ = other.velocity_;
  angularVelocity_ = other.angularVelocity_;
}
Rigidbody::~Rigidbody() { ++g_bodyEpoch; }
void Rigidbody::OnObjectDestroyed() { ++g_bodyEpoch; }
uint64_t Rigidbody::bodyEpoch() { return g_bodyEpoch; }

Rigidbody* RaycastHit::rigidbody() const { return collider != nullptr ? collider->attachedRigidbody() : nullptr; }
Transform* RaycastHit::transform() const {
  if (collider == nullptr) return nullptr;
  // The body's transform wins over the collider's: a hit on a child collider reports the ancestor
  // that carries the rigidbody.
  if (Rigidbody* rb = collider->attachedRigidbody()) return rb->transform();
  return collider->transform();
}

namespace detail {
namespace {

Vector3 Abs(const Vector3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Box around a capsule: the box of both end points, grown by r on every side. Ends (0, -0.5, 0)
// and (0, 0.5, 0) with r 0.5 give (-0.5, -1, -0.5) to (0.5, 1, 0.5).
Bounds SegmentBounds(const Vector3& a, const Vector3& b, float r) {
  Bounds out;
  out.SetMinMax(Vector3::Min(a, b) - Vector3(r, r, r), Vector3::Max(a, b) + Vector3(r, r, r));
  return out;
}

// Nearest entry of the ray into the sphere at c, radius r; the origin is known to be outside.
bool RaySphere(const Vector3& o, const Vector3& d, const Vector3& c, float r, float& t) {
  const Vector3 oc = o - c;
  // With d of unit length, the hit solves t*t + 2*b*t + cc = 0. From (0, 0, -5) along +z to a unit
  // sphere at the origin: b = -5, cc = 24, h = 1, so t = 5 - 1 = 4.
  const float b = Vector3::Dot(oc, d);
  const float cc = Vector3::Dot(oc, oc) - r * r;
  const float h = b * b - cc;
  if (h < 0.0f) return false;
  t = -b - std::sqrt(h);
  // The smaller root is the entry. As the origin is outside, a negative one means that the sphere
  // lies behind the ray.
  return t >= 0.0f;
}

float SqrDistanceToSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
  const Vector3 ab = b - a;
  const float len2 = ab.sqrMagnitude();
  // u is the position of the nearest point, 0 at a and 1 at b. A segment of no length would divide
  // by zero, so it counts as the point a.
  float u = len2 > 0.0f ? Vector3::Dot(p - a, ab) / len2 : 0.0f;
  u = std::clamp(u, 0.0f, 1.0f);
  return (p - (a + ab * u)).sqrMagnitude();
}

}  // namespace

// The early returns leave valid at its default, which must be false for IntersectShape to skip
// such shapes.
WorldShape ComputeShape(const Collider& c) {
  WorldShape s;
  s.kind = static_cast<int32_t>(c.kind());
  const Transform* t = c.transform();
  if (t == nullptr) return s;
  const Matrix4x4& m = t->localToWorldMatrix();
  switch (c.kind()) {
    case Collider::Kind::Box: {
      const auto& box = static_cast<const BoxCollider&>(c);
      // Maps the unit cube, -0.5 to 0.5 on each axis, onto the box in the world. Keeping the whole
      // matrix also keeps any shear from the parents.
      const Matrix4x4 cube = m * Matrix4x4::TRS(box.center(), Quaternion::identity(), box.size());
      const float det = cube.determinant();
      // The determinant is the box's signed volume. A flat box, say 1 x 1 x 0, gives 0 and has no
      // inverse, so it stays out of casts.
      if (!std::isfinite(det) || std::fabs(det) < 1e-18f) return s;
      s.toLocal = cube.inverse();
      const Vector3 centre = cube.MultiplyPoint3x4(Vector3::zero());
      // The half extent on a world axis is half the sum of the absolute entries in that matrix
      // row. A unit cube turned 45 degrees about y gets 0.5 * (0.707 + 0 + 0.707) = 0.707 on x.
      // The indexing relies on x, y and z lying next to each other in memory.
      Vector3 ext;
      for (int i = 0; i < 3; ++i) {
        (&ext.x)[i] = 0.5f * (std::fabs(cube(i, 0)) + std::fabs(cube(i, 1)) + std::fabs(cube(i, 2)));
      }
      s.bounds = Bounds(centre, ext * 2.0f);
      s.a = centre;
      // Each matrix column is a full edge of the box in the world; half of it leads from the
      // centre to a face.
      for (int j = 0; j < 3; ++j) s.axes[j] = Vector3(cube(0, j), cube(1, j), cube(2, j)) * 0.5f;
      s.valid = Finite(centre) && Finite(ext);
      return s;
    }
    case Collider::Kind::Sphere: {
      const auto& sp = static_cast<const SphereCollider&>(c);
      const Vector3 sc = Abs(t->lossyScale());
      s.a = m.MultiplyPoint3x4(sp.center());
      // Radius 0.5 under scale (1, -3, 2) gives 1.5; the absolute values keep a mirrored object
      // from getting a negative radius.
      s.radius = std::fabs(sp.radius()) * std::max({sc.x, sc.y, sc.z});
      s.bounds = Bounds(s.a, Vector3(2 * s.radius, 2 * s.radius, 2 * s.radius));
      s.valid = s.radius > 0.0f && std::isfinite(s.radius) && Finite(s.a);
      return s;
    }
    case Collider::Kind::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      const Vector3 sc = Abs(t->lossyScale());
      const int axis = cap.direction();
      const float along = (&sc.x)[axis];
      const float across = std::max((&sc.x)[(axis + 1) % 3], (&sc.x)[(axis + 2) % 3]);
      s.radius = std::fabs(cap.radius()) * across;
      // Never below the radius, so the ends cannot swap places. At scale 1, radius 0.5 and height
      // 2 give half = 1 and end centres 0.5 either side of the middle; height 0.5 gives half =
      // 0.5, both ends meet and the capsule is a sphere.
      const float half = std::max(std::fabs(cap.height()) * along * 0.5f, s.radius);
      Vector3 unit = Vector3::zero();
      (&unit.x)[axis] = 1.0f;
      const Vector3 dirWorld = (t->rotation() * unit).normalized();
      const Vector3 centre = m.MultiplyPoint3x4(cap.center());
      s.a = centre - dirWorld * (half - s.radius);
      s.b = centre + dirWorld * (half - s.radius);
      s.bounds = SegmentBounds(s.a, s.b, s.radius);
      s.valid = s.radius > 0.0f && std::isfinite(s.radius) && Finite(s.a) && Finite(s.b);
      return s;
    }
    case Collider::Kind::Controller: {
      // An upright capsule; casts and overlaps treat it as one.
      const auto& cc = static_cast<const CharacterController&>(c);
      s.kind = static_cast<int32_t>(Collider::Kind::Capsule);
      const Vector3 sc = Abs(t->lossyScale());
      s.radius = std::fabs(cc.radius()) * std::max(sc.x, sc.z);
      const float half = std::max(std::fabs(cc.height()) * sc.y * 0.5f, s.radius);
      // The axis is the object's own y axis, so the capsule tilts with the object's rotation.
      const Vector3 up = (t->rotation() * Vector3::up()).normalized();
      const Vector3 centre = m.MultiplyPoint3x4(cc.center());
      s.a = centre - up * (half - s.radius);
      s.b = centre + up * (half - s.radius);
      s.bounds = SegmentBounds(s.a, s.b, s.radius);
      s.valid = s.radius > 0.0f && std::isfinite(s.radius) && Finite(s.a) && Finite(s.b);
      return s;
    }
  }
  return s;
}

// Distances count in lengths of d, and the sphere and capsule formulas need d to be of unit
// length. An origin inside the shape is a miss. tOut and normal are set only when the result is
// true.
bool IntersectShape(const WorldShape& s, const Vector3& o, const Vector3& d, float maxDistance, float& tOut,
                    Vector3& normal) {
  if (!s.valid) return false;
  switch (static_cast<Collider::Kind>(s.kind)) {
    case Collider::Kind::Box: {
      // In the unit cube's space the ray keeps its parameter: points along it map affinely.
      const Vector3 lo = s.toLocal.MultiplyPoint3x4(o);
      const Vector3 ld = s.toLocal.MultiplyVector(d);
      // t0 is the latest entry into the three pairs of faces and t1 the earliest exit. For a unit
      // cube at the origin and a ray from (0, 0, -5) along +z, x and y set no limit and z gives
      // 4.5 and 5.5: a hit at 4.5 with normal (0, 0, -1).
      float t0 = -Mathf::Infinity, t1 = Mathf::Infinity;
      int axis = -1;
      float sign = 0.0f;
      for (int i = 0; i < 3; ++i) {
        const float oi = (&lo.x)[i], di = (&ld.x)[i];
        // A ray parallel to these faces never crosses them, and dividing could give 0/0. It either
        // misses at once or leaves the interval as it is.
        if (di == 0.0f) {
          if (oi < -0.5f || oi > 0.5f) return false;
          continue;
        }
        float ta = (-0.5f - oi) / di, tb = (0.5f - oi) / di;
        float sg = -1.0f;  // entering through the -0.5 face
        // A ray running towards negative values meets the +0.5 face first, so the times swap and
        // the normal's sign flips.
        if (ta > tb) {
          std::swap(ta, tb);
          sg = 1.0f;
        }
        if (ta > t0) {
          t0 = ta;
          axis = i;
          sign = sg;
        }
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
      }
      if (axis < 0 || t0 < 0.0f || t0 > maxDistance) return false;  // inside, behind or too far
      // Normals go through the inverse transpose: a row of the world-to-cube matrix.
      normal = Vector3(s.toLocal(axis, 0), s.toLocal(axis, 1), s.toLocal(axis, 2)).normalized() * sign;
      tOut = t0;
      return true;
    }
    case Collider::Kind::Sphere: {
      // An origin right on the surface goes on: heading inwards it hits at 0, heading outwards its
      // smaller root is negative and it misses.
      if ((o - s.a).sqrMagnitude() < s.radius * s.radius) return false;
      float t;
      if (!RaySphere(o, d, s.a, s.radius, t) || t > maxDistance) return false;
      tOut = t;
      normal = (o + d * t - s.a).normalized();
      return true;
    }
    case Collider::Kind::Capsule: {
      const float r2 = s.radius * s.radius;
      if (SqrDistanceToSegment(o, s.a, s.b) < r2) return false;
      float best = Mathf::Infinity;
      bool found = false;
      Vector3 bestNormal;
      const Vector3 ba = s.b - s.a, oa = o - s.a;
      const float baba = Vector3::Dot(ba, ba);
      // Tests the side first, as an endless cylinder around the axis. Coinciding ends have no side
      // and leave only the end spheres.
      if (baba > 0.0f) {
        const float bard = Vector3::Dot(ba, d), baoa = Vector3::Dot(ba, oa);
        const float rdoa = Vector3::Dot(d, oa), oaoa = Vector3::Dot(oa, oa);
        // A*t*t + 2*B*t + C = 0, scaled by baba to avoid divisions. For ends (0, -0.5, 0) and (0,
        // 0.5, 0), radius 0.5 and a ray from (0, 0, -5) along +z: A = 1, B = -5, C = 24.75, h =
        // 0.25, so t = 4.5.
        const float A = baba - bard * bard;
        const float B = baba * rdoa - baoa * bard;
        const float C = baba * oaoa - baoa * baoa - r2 * baba;
        const float h = B * B - A * C;
        // A nears 0 as the ray becomes parallel to the axis, where dividing by it is useless; such
        // a ray can only enter through an end.
        if (A > 1e-12f * baba && h >= 0.0f) {
          const float t = (-B - std::sqrt(h)) / A;
          // Position along the axis times baba: 0 at s.a, baba at s.b. Hits outside that range
          // belong to the ends.
          const float y = baoa + t * bard;
          if (t >= 0.0f && y > 0.0f && y < baba) {
            best = t;
            found = true;
            const Vector3 p = o + d * t;
            bestNormal = (p - (s.a + ba * (y / baba))).normalized();
          }
        }
      }
      // Whole spheres will do: a ray from outside enters the capsule before it reaches the part of
      // a sphere buried in it, so the smallest t is still the true entry.
      for (const Vector3* cap : {&s.a, &s.b}) {
        float t;
        if (RaySphere(o, d, *cap, s.radius, t) && (!found || t < best)) {
          best = t;
          found = true;
          bestNormal = (o + d * t - *cap).normalized();
        }
      }
      if (!found || best > maxDistance) return false;
      tOut = best;
      normal = bestNormal;
      return true;
    }
    case Collider::Kind::Controller: break;  // worked out as a capsule
  }
  return false;
}

}  // namespace detail
}  // namespace engine
