#pragma once
// Internal to the engine: the live colliders, their world-space shapes and the bounding-volume
// hierarchy that ray casts walk. The tree is rebuilt lazily, on the first cast after a collider
// was added, removed or reshaped; after transforms moved, the first cast only works out again the
// shapes whose world matrix changed and refits the tree's boxes around them.
#include <cstdint>
#include <vector>

#include "platform/engine/Bounds.h"
#include "platform/engine/Lifetime.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Vector3.h"

namespace engine {

class Collider;

namespace detail {
// A collider's shape in world space.
struct WorldShape {
  int32_t kind = 0;    // Collider::Kind
  bool valid = false;  // false for a shape squashed flat or to nothing
  Matrix4x4 toLocal;   // box: world to the unit cube [-0.5, 0.5]^3
  Vector3 a, b;        // box and sphere: centre in a; capsule: the segment's ends
  Vector3 axes[3];     // box: half of each edge, in world space
  float radius = 0.0f;
  Bounds bounds;
};
WorldShape ComputeShape(const Collider& c);
// The entry distance of the ray (unit direction) into the shape within [0, maxDistance], with the
// unit normal there; false on a miss or when the origin is inside.
bool IntersectShape(const WorldShape& s, const Vector3& origin, const Vector3& dir, float maxDistance, float& t,
                    Vector3& normal);
// Whether two shapes share a point (touching counts).
bool Overlap(const WorldShape& a, const WorldShape& b);
// The gap between a capsule shape moved by `offset` and another shape: positive apart, 0 (or
// below, for round shapes) when they meet. `normal` is the unit direction from the other shape
// toward the capsule at their nearest points, and `along` where on the capsule's segment the
// nearest point lies (0 at a, 1 at b).
float Separation(const WorldShape& capsule, const Vector3& offset, const WorldShape& other, Vector3& normal,
                 float& along);
}  // namespace detail

class PhysicsScene {
 public:
  static PhysicsScene& Get();

  void Add(Collider* c);
  void Remove(Collider* c);
  void ShapeChanged() { ++shapeEpoch_; }

  // Visits every collider whose tree box the ray meets within maxDistance, nearest boxes first
  // where that prunes; `hit(index)` answers the shape's distance or a negative number to skip it,
  // and the walk prunes boxes beyond `limit` (updated by the caller through the reference).
  struct Candidate {
    Collider* collider;
    const detail::WorldShape* shape;
  };
  template <class F>
  void Walk(const Vector3& origin, const Vector3& dir, const float& limit, F&& visit);

  // Visits every collider whose tree box meets the box [mn, mx].
  template <class F>
  void Overlap(const Vector3& mn, const Vector3& mx, F&& visit);

  void EnsureBuilt();
  int32_t colliderCount() const { return static_cast<int32_t>(colliders_.size()); }
  // After `c`'s own transform (and nothing else) moved since the tree was current at pose
  // epoch `poseBefore`, brings its shape and the boxes above it up to date, so the next query
  // needs no pass over every collider; otherwise leaves the work to the next query.
  void Moved(const Collider* c, uint64_t poseBefore);
  // The shape of a collider in the scene as of the last build (EnsureBuilt first).
  const detail::WorldShape* ShapeOf(const Collider* c) const;

  // The trigger pass, run after each fixed step: every enabled trigger on an active object is
  // overlapped with the other enabled colliders on active objects whose layer collides with its
  // own, where one of the two has a rigidbody or is a character controller. Pairs new since the
  // last pass get OnTriggerEnter, pairs gone get OnTriggerExit, on both sides. Exits come before
  // enters; within each, pairs go in order of their colliders' instance ids (lower id first),
  // and within a pair the lower id's side hears first. A pair that ends because a collider was
  // destroyed sends nothing; one that ends because a side was disabled or deactivated tells the
  // sides still active. In steady state the pass allocates nothing.
  void RunTriggers();
  // Live trigger pairs (for tests and the benchmark).
  int32_t triggerPairCount() const { return static_cast<int32_t>(pairs_.size()); }

 private:
  struct Node {
    Vector3 mn, mx;
    int32_t first = 0;  // leaf: first index into order_; inner: the right child (left is next)
    int32_t count = 0;  // leaf: number of shapes; 0 for an inner node
  };
  int32_t Build(int32_t begin, int32_t end);
  void Rebuild();
  // False when a shape became valid or invalid, which needs a rebuild.
  bool Refit();

  struct Pair {
    int32_t idA = 0, idB = 0;  // instance ids, idA < idB
    Collider* a = nullptr;
    Collider* b = nullptr;
    LifeToken lifeA, lifeB;
    friend bool operator<(const Pair& x, const Pair& y) { return x.idA != y.idA ? x.idA < y.idA : x.idB < y.idB; }
  };
  struct TriggerEvent {
    Pair pair;
    bool enter;
  };
  static void Deliver(const TriggerEvent& e);

  std::vector<Pair> pairs_;  // live after the last pass, sorted
  std::vector<Pair> found_;  // this pass
  std::vector<TriggerEvent> events_;
  std::vector<Collider*> colliders_;
  std::vector<detail::WorldShape> shapes_;
  std::vector<Matrix4x4> poses_;  // the object matrix each shape was worked out from
  std::vector<int32_t> order_;
  std::vector<Node> nodes_;
  std::vector<int32_t> parent_;  // per node, -1 at the root
  std::vector<int32_t> leafOf_;  // per collider slot, its leaf node or -1
  uint64_t shapeEpoch_ = 0;
  uint64_t builtShape_ = ~uint64_t{0};
  uint64_t builtPose_ = ~uint64_t{0};
  bool unattached_ = false;  // a collider had no object yet when the tree was built
};

template <class F>
void PhysicsScene::Walk(const Vector3& origin, const Vector3& dir, const float& limit, F&& visit) {
  EnsureBuilt();
  if (nodes_.empty()) return;
  const float inv[3] = {1.0f / dir.x, 1.0f / dir.y, 1.0f / dir.z};
  const float o[3] = {origin.x, origin.y, origin.z};
  auto enter = [&](const Node& n) -> float {
    const float mn[3] = {n.mn.x, n.mn.y, n.mn.z};
    const float mx[3] = {n.mx.x, n.mx.y, n.mx.z};
    float t0 = 0.0f, t1 = limit;
    for (int i = 0; i < 3; ++i) {
      const float d = (&dir.x)[i];
      if (d == 0.0f) {
        if (o[i] < mn[i] || o[i] > mx[i]) return -1.0f;
        continue;
      }
      float ta = (mn[i] - o[i]) * inv[i], tb = (mx[i] - o[i]) * inv[i];
      if (ta > tb) std::swap(ta, tb);
      if (ta > t0) t0 = ta;
      if (tb < t1) t1 = tb;
      if (t0 > t1) return -1.0f;
    }
    return t0;
  };
  int32_t stack[64];
  int32_t top = 0;
  if (enter(nodes_[0]) < 0.0f) return;
  stack[top++] = 0;
  while (top > 0) {
    const int32_t ni = stack[--top];
    const Node& n = nodes_[static_cast<size_t>(ni)];
    if (n.count > 0) {
      for (int32_t k = 0; k < n.count; ++k) {
        const int32_t si = order_[static_cast<size_t>(n.first + k)];
        visit(Candidate{colliders_[static_cast<size_t>(si)], &shapes_[static_cast<size_t>(si)]});
      }
      continue;
    }
    const int32_t l = ni + 1, r = n.first;
    const float tl = enter(nodes_[static_cast<size_t>(l)]);
    const float tr = enter(nodes_[static_cast<size_t>(r)]);
    // Push the farther child first so the nearer one is visited first.
    if (tl >= 0.0f && tr >= 0.0f) {
      if (tl <= tr) {
        stack[top++] = r;
        stack[top++] = l;
      } else {
        stack[top++] = l;
        stack[top++] = r;
      }
    } else if (tl >= 0.0f) {
      stack[top++] = l;
    } else if (tr >= 0.0f) {
      stack[top++] = r;
    }
  }
}

template <class F>
void PhysicsScene::Overlap(const Vector3& mn, const Vector3& mx, F&& visit) {
  EnsureBuilt();
  if (nodes_.empty()) return;
  auto meets = [&](const Node& n) {
    return n.mn.x <= mx.x && n.mx.x >= mn.x && n.mn.y <= mx.y && n.mx.y >= mn.y && n.mn.z <= mx.z && n.mx.z >= mn.z;
  };
  int32_t stack[64];
  int32_t top = 0;
  if (!meets(nodes_[0])) return;
  stack[top++] = 0;
  while (top > 0) {
    const int32_t ni = stack[--top];
    const Node& n = nodes_[static_cast<size_t>(ni)];
    if (n.count > 0) {
      for (int32_t k = 0; k < n.count; ++k) {
        const int32_t si = order_[static_cast<size_t>(n.first + k)];
        const detail::WorldShape& s = shapes_[static_cast<size_t>(si)];
        const Vector3 smn = s.bounds.min(), smx = s.bounds.max();
        if (smn.x > mx.x || smx.x < mn.x || smn.y > mx.y || smx.y < mn.y || smn.z > mx.z || smx.z < mn.z) continue;
        visit(Candidate{colliders_[static_cast<size_t>(si)], &s});
      }
      continue;
    }
    const int32_t l = ni + 1, r = n.first;
    if (meets(nodes_[static_cast<size_t>(r)])) stack[top++] = r;
    if (meets(nodes_[static_cast<size_t>(l)])) stack[top++] = l;
  }
}

}  // namespace engine
