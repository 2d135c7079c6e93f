#include "platform/engine/CharacterController.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Physics.h"
#include "platform/engine/PhysicsScene.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

namespace engine {
namespace {

// Gaps this close to the skin count as touching.
constexpr float kTouch = 1e-4f;

struct SweepHit {
  float t = 1.0f;  // share of the motion that is free
  Vector3 normal;
  float along = 0.0f;
  bool hit = false;
};

// The first collider in the way of the capsule `self` moved by `motion`, kept `skin` away.
SweepHit Sweep(const CharacterController& self, const detail::WorldShape& shape, const Vector3& motion, float skin) {
  SweepHit best;
  const float len = motion.magnitude();
  if (!(len > 0.0f)) return best;
  const GameObject* own = self.gameObject();
  const int32_t layer = own->layer();
  const float reach = shape.radius + skin + kTouch;
  const Vector3 lo = Vector3::Min(shape.a, shape.b), hi = Vector3::Max(shape.a, shape.b);
  const Vector3 mn = Vector3::Min(lo, lo + motion) - Vector3(reach, reach, reach);
  const Vector3 mx = Vector3::Max(hi, hi + motion) + Vector3(reach, reach, reach);
  PhysicsScene::Get().Overlap(mn, mx, [&](const PhysicsScene::Candidate& cand) {
    const Collider* c = cand.collider;
    if (c == &self || c->destroyed() || !c->enabled() || c->isTrigger()) return;
    const GameObject* go = c->gameObject();
    if (go == nullptr || go == own || !go->activeInHierarchy()) return;
    if (Physics::GetIgnoreLayerCollision(layer, go->layer())) return;
    Vector3 n;
    float along;
    auto gapAt = [&](float t) { return detail::Separation(shape, motion * t, *cand.shape, n, along) - skin; };
    const float g0 = gapAt(0.0f);
    if (g0 <= kTouch) {
      // Touching already: in the way only when the motion presses into it. Pressing in is
      // decided at the start, since the gap along a straight motion is convex: a motion that
      // starts leaving or sliding never comes closer.
      if (Vector3::Dot(n, motion) < -1e-6f * len && best.t > 0.0f) {
        best = SweepHit{0.0f, n, along, true};
      }
      return;
    }
    if (best.hit && best.t <= 0.0f) return;
    // The gap is convex in t: find its minimum on [0, best.t], then the first point where it
    // reaches the skin.
    constexpr float g = 0.6180339887f;
    float a = 0.0f, b = best.hit ? best.t : 1.0f;
    if (gapAt(b) > 0.0f) {
      float x1 = b - g * (b - a), x2 = a + g * (b - a);
      float f1 = gapAt(x1), f2 = gapAt(x2);
      for (int i = 0; i < 24 && f1 > 0.0f && f2 > 0.0f; ++i) {
        if (f1 <= f2) {
          b = x2, x2 = x1, f2 = f1, x1 = b - g * (b - a), f1 = gapAt(x1);
        } else {
          a = x1, x1 = x2, f1 = f2, x2 = a + g * (b - a), f2 = gapAt(x2);
        }
      }
      if (f1 > 0.0f && f2 > 0.0f) return;  // passes clear
      b = f1 <= 0.0f ? x1 : x2;
    }
    // Bisect [0, b] for the last free point.
    float free = 0.0f, blocked = b;
    for (int i = 0; i < 30 && blocked - free > 1e-6f; ++i) {
      const float m = 0.5f * (free + blocked);
      (gapAt(m) > 0.0f ? free : blocked) = m;
    }
    gapAt(free);
    if (!best.hit || free < best.t) best = SweepHit{free, n, along, true};
  });
  return best;
}

CollisionFlags FlagOf(const SweepHit& h) {
  // Below when the hit lies on the bottom cap and faces up, above on the top cap facing down.
  if (h.normal.y > 1e-3f && h.along <= 1e-4f) return CollisionFlags::Below;
  if (h.normal.y < -1e-3f && h.along >= 1.0f - 1e-4f) return CollisionFlags::Above;
  return CollisionFlags::Sides;
}

}  // namespace

CollisionFlags CharacterController::Move(const Vector3& motion) {
  GameObject* go = gameObject();
  if (destroyed() || !enabled() || go == nullptr || !go->activeInHierarchy()) return CollisionFlags::None;
  Transform* t = transform();
  const Vector3 start = t->position();
  PhysicsScene& scene = PhysicsScene::Get();
  scene.EnsureBuilt();
  const detail::WorldShape* own = scene.ShapeOf(this);
  CollisionFlags flags = CollisionFlags::None;
  Vector3 moved = Vector3::zero();
  if (own == nullptr || !own->valid) {
    moved = motion;
  } else {
    // The capsule as it stands, carried along by what the passes have moved so far.
    detail::WorldShape shape = *own;
    Vector3 rest = motion;
    for (int pass = 0; pass < 2 && rest.sqrMagnitude() > 0.0f; ++pass) {
      const SweepHit hit = Sweep(*this, shape, rest, skinWidth_);
      const Vector3 step = rest * hit.t;
      moved = moved + step;
      shape.a = shape.a + step;
      shape.b = shape.b + step;
      shape.bounds.center = shape.bounds.center + step;
      if (!hit.hit) break;
      flags = flags | FlagOf(hit);
      // Slide what is left along the plane of the hit, once.
      rest = rest * (1.0f - hit.t);
      rest = rest - hit.normal * Vector3::Dot(rest, hit.normal);
    }
  }
  if (moved.sqrMagnitude() > 0.0f) {
    const uint64_t before = Transform::poseEpoch();
    t->position(start + moved);
    scene.Moved(this, before);
  }
  flags_ = flags;
  const float dt = Time::deltaTime();
  velocity_ = dt > 0.0f ? moved / dt : Vector3::zero();
  return flags;
}

namespace {
const FieldTable<CharacterController>& ControllerFields() {
  static const FieldTable<CharacterController> t =
      FieldTable<CharacterController>()
          .Prop<bool>(
              "enabled", [](const CharacterController& c) { return c.enabled(); },
              [](CharacterController& c, bool v) { c.enabled(v); })
          .Prop<float>(
              "radius", [](const CharacterController& c) { return c.radius(); },
              [](CharacterController& c, float v) { c.radius(v); })
          .Prop<float>(
              "height", [](const CharacterController& c) { return c.height(); },
              [](CharacterController& c, float v) { c.height(v); })
          .Prop<Vector3>(
              "center", [](const CharacterController& c) { return c.center(); },
              [](CharacterController& c, const Vector3& v) { c.center(v); })
          .Prop<float>(
              "skinWidth", [](const CharacterController& c) { return c.skinWidth(); },
              [](CharacterController& c, float v) { c.skinWidth(v); });
  return t;
}
}  // namespace

void CharacterController::OnSerialize(FieldWriter& out) const { ControllerFields().Write(*this, out); }
void CharacterController::OnDeserialize(const FieldReader& in) { ControllerFields().Read(*this, in); }

}  // namespace engine
