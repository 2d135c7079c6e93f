// Ray and line casts against the live colliders, through a bounding-volume hierarchy over their
// world-space boxes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/engine/Collider.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Physics.h"
#include "platform/engine/PhysicsScene.h"
#include "platform/engine/Transform.h"

namespace engine {

PhysicsScene& PhysicsScene::Get() {
  static PhysicsScene scene;
  return scene;
}

// slot_ is the collider's index in colliders_, negative while it is out of the scene, which makes
// a second Add harmless. Bumping the epoch only marks the tree stale, so a run of adds costs one
// rebuild at the next query.
void PhysicsScene::Add(Collider* c) {
  if (c->slot_ >= 0) return;
  c->slot_ = static_cast<int32_t>(colliders_.size());
  colliders_.push_back(c);
  ++shapeEpoch_;
}

void PhysicsScene::Remove(Collider* c) {
  if (c->slot_ < 0) return;
  const auto i = static_cast<size_t>(c->slot_);
  // The last collider fills the gap, so removal takes constant time but does not keep the list's
  // order. When c is itself the last, the next line writes its slot back, which is why the slot is
  // set to -1 only after the pop.
  colliders_[i] = colliders_.back();
  colliders_[i]->slot_ = static_cast<int32_t>(i);
  colliders_.pop_back();
  c->slot_ = -1;
  ++shapeEpoch_;
  // A destroyed collider leaves its trigger pairs without an exit.
  std::erase_if(pairs_, [c](const Pair& p) { return p.a == c || p.b == c; });
  // The tree indexes the old list: drop it at once so no walk sees a removed collider.
  nodes_.clear();
  // All ones is also the starting value, so the scene counts as never built and EnsureBuilt cannot
  // take the refit path over arrays still sized for the old list.
  builtShape_ = ~uint64_t{0};
}

// Picks the cheapest sufficient work: nothing when both epochs match, a refit when only poses
// changed, a rebuild otherwise. Refit reads each collider's transform without a null check, so an
// unattached collider must force the rebuild, and does so on each call until it has a transform.
void PhysicsScene::EnsureBuilt() {
  const uint64_t pose = Transform::poseEpoch();
  if (!unattached_ && builtShape_ == shapeEpoch_) {
    if (builtPose_ == pose) return;
    builtPose_ = pose;
    if (Refit()) return;
  }
  Rebuild();
}

// shapes_, poses_ and leafOf_ run parallel to colliders_, while order_ holds only the slots of
// valid shapes. A collider with no transform or an invalid shape keeps its slot but gets no leaf,
// so queries do not visit it.
void PhysicsScene::Rebuild() {
  builtShape_ = shapeEpoch_;
  builtPose_ = Transform::poseEpoch();
  unattached_ = false;
  shapes_.resize(colliders_.size());
  poses_.resize(colliders_.size());
  order_.clear();
  for (size_t i = 0; i < colliders_.size(); ++i) {
    const Transform* t = colliders_[i]->transform();
    if (t == nullptr) {
      unattached_ = true;
      shapes_[i] = detail::WorldShape{};
      continue;
    }
    poses_[i] = t->localToWorldMatrix();
    shapes_[i] = detail::ComputeShape(*colliders_[i]);
    if (shapes_[i].valid) order_.push_back(static_cast<int32_t>(i));
  }
  nodes_.clear();
  parent_.clear();
  leafOf_.assign(colliders_.size(), -1);
  if (order_.empty()) return;
  nodes_.reserve(order_.size() * 2 / 3 + 2);
  Build(0, static_cast<int32_t>(order_.size()));
}

// Patches one leaf and its ancestors instead of comparing each pose. With a tree built at pose
// epoch 41, one move gives 42 and qualifies; at 43 something else has moved too, and the next
// query must refit.
void PhysicsScene::Moved(const Collider* c, uint64_t poseBefore) {
  // Only when the tree was current just before this one transform moved.
  if (c->slot_ < 0 || unattached_ || builtShape_ != shapeEpoch_ || builtPose_ != poseBefore ||
      Transform::poseEpoch() != poseBefore + 1 || nodes_.empty()) {
    return;
  }
  const auto i = static_cast<size_t>(c->slot_);
  const Transform* t = c->transform();
  // Moving a parent also moves its children, which may carry colliders of their own, so that case
  // is left to Refit.
  if (t == nullptr || t->childCount() > 0 || i >= leafOf_.size()) return;
  detail::WorldShape s = detail::ComputeShape(*c);
  // Returns before builtPose_ is advanced, so the next query still finds the pose stale, and its
  // refit detects the change and falls back to a rebuild.
  if (s.valid != shapes_[i].valid) return;
  shapes_[i] = s;
  poses_[i] = t->localToWorldMatrix();
  builtPose_ = Transform::poseEpoch();
  int32_t k = leafOf_[i];
  if (k < 0) return;
  Node& leaf = nodes_[static_cast<size_t>(k)];
  // The box is taken afresh from all shapes in the leaf, since the moved one may have been what
  // held a side out; growing the old box would never let it shrink.
  Vector3 mn = Vector3::positiveInfinity(), mx = Vector3::negativeInfinity();
  for (int32_t j = 0; j < leaf.count; ++j) {
    const Bounds& b = shapes_[static_cast<size_t>(order_[static_cast<size_t>(leaf.first + j)])].bounds;
    mn = Vector3::Min(mn, b.min());
    mx = Vector3::Max(mx, b.max());
  }
  leaf.mn = mn;
  leaf.mx = mx;
  for (k = parent_[static_cast<size_t>(k)]; k >= 0; k = parent_[static_cast<size_t>(k)]) {
    Node& n = nodes_[static_cast<size_t>(k)];
    const Node& l = nodes_[static_cast<size_t>(k) + 1];
    const Node& r = nodes_[static_cast<size_t>(n.first)];
    n.mn = Vector3::Min(l.mn, r.mn);
    n.mx = Vector3::Max(l.mx, r.mx);
  }
}

// Keeps the tree's layout and changes only shapes and boxes. Stopping halfway with false is fine
// because Rebuild then works out each shape again; the boxes are touched only after all shapes
// have passed.
bool PhysicsScene::Refit() {
  bool moved = false;
  for (size_t i = 0; i < colliders_.size(); ++i) {
    const Matrix4x4& m = colliders_[i]->transform()->localToWorldMatrix();
    // Exactly the pose the shape was worked out from (the matrix's == is approximate).
    if (std::memcmp(m.m, poses_[i].m, sizeof m.m) == 0) continue;
    detail::WorldShape s = detail::ComputeShape(*colliders_[i]);
    if (s.valid != shapes_[i].valid) return false;
    shapes_[i] = s;
    poses_[i] = m;
    moved = true;
  }
  if (!moved) return true;
  // Children follow their parent in the node list, so a backward pass sees them first.
  for (size_t k = nodes_.size(); k-- > 0;) {
    Node& n = nodes_[k];
    if (n.count > 0) {
      Vector3 mn = Vector3::positiveInfinity(), mx = Vector3::negativeInfinity();
      for (int32_t j = 0; j < n.count; ++j) {
        const Bounds& b = shapes_[static_cast<size_t>(order_[static_cast<size_t>(n.first + j)])].bounds;
        mn = Vector3::Min(mn, b.min());
        mx = Vector3::Max(mx, b.max());
      }
      n.mn = mn;
      n.mx = mx;
    } else {
      const Node& l = nodes_[k + 1];
      const Node& r = nodes_[static_cast<size_t>(n.first)];
      n.mn = Vector3::Min(l.mn, r.mn);
      n.mx = Vector3::Max(l.mx, r.mx);
    }
  }
  return true;
}

// Builds the subtree over order_[begin, end) and returns its node index. A node is appended before
// its children, so the left child is at index + 1 and only the right one needs storing. Ten shapes
// with distinct centres split 5 and 5, then 2 and 3 on each side: the root is 0, its left child 1
// with leaves 2 and 3, its right child 4 with leaves 5 and 6.
int32_t PhysicsScene::Build(int32_t begin, int32_t end) {
  constexpr int32_t kLeafSize = 4;
  const auto index = static_cast<int32_t>(nodes_.size());
  nodes_.emplace_back();
  parent_.push_back(-1);
  Vector3 mn = Vector3::positiveInfinity(), mx = Vector3::negativeInfinity();
  Vector3 cmn = mn, cmx = mx;
  for (int32_t k = begin; k < end; ++k) {
    const Bounds& b = shapes_[static_cast<size_t>(order_[static_cast<size_t>(k)])].bounds;
    mn = Vector3::Min(mn, b.min());
    mx = Vector3::Max(mx, b.max());
    cmn = Vector3::Min(cmn, b.center);
    cmx = Vector3::Max(cmx, b.center);
  }
  // Nodes are reached by index throughout, because the recursive calls append to nodes_ and may
  // move its storage, which would leave a held reference dangling.
  nodes_[static_cast<size_t>(index)].mn = mn;
  nodes_[static_cast<size_t>(index)].mx = mx;
  const Vector3 spread = cmx - cmn;
  // Shapes whose centres all coincide share one leaf however many they are, as no axis could tell
  // them apart.
  if (end - begin <= kLeafSize || (spread.x <= 0.0f && spread.y <= 0.0f && spread.z <= 0.0f)) {
    nodes_[static_cast<size_t>(index)].first = begin;
    nodes_[static_cast<size_t>(index)].count = end - begin;
    for (int32_t k = begin; k < end; ++k) leafOf_[static_cast<size_t>(order_[static_cast<size_t>(k)])] = index;
    return index;
  }
  const int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
  // Halving by count rather than by position keeps the depth near log2 of the shape count, about
  // 30 at most for 32-bit indices, which the fixed 64-entry stacks of the tree walks rely on.
  const int32_t mid = begin + (end - begin) / 2;
  std::nth_element(order_.begin() + begin, order_.begin() + mid, order_.begin() + end, [&](int32_t a, int32_t b) {
    return (&shapes_[static_cast<size_t>(a)].bounds.center.x)[axis] <
           (&shapes_[static_cast<size_t>(b)].bounds.center.x)[axis];
  });
  const int32_t left = Build(begin, mid);
  const int32_t right = Build(mid, end);
  parent_[static_cast<size_t>(left)] = index;
  parent_[static_cast<size_t>(right)] = index;
  nodes_[static_cast<size_t>(index)].first = right;
  nodes_[static_cast<size_t>(index)].count = 0;
  return index;
}

namespace {

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The cast's unit direction, or false when the cast can hit nothing.
bool Prepare(const Vector3& origin, const Vector3& direction, float maxDistance, Vector3& dir) {
  // An infinite maxDistance is allowed, a NaN or negative one is not. The magnitude is checked
  // again below because finite components can still overflow to infinity when squared.
  if (std::isnan(maxDistance) || maxDistance < 0.0f) return false;
  if (!Finite(origin) || !Finite(direction)) return false;
  const float m = direction.magnitude();
  if (!(m > 0.0f) || !std::isfinite(m)) return false;
  dir = direction / m;
  return true;
}

// Read live for each candidate rather than stored in the tree, so the filter follows the current
// layer, activity and trigger flag.
bool Accepts(const Collider* c, int32_t layerMask, bool hitTriggers) {
  if (c->destroyed() || !c->enabled()) return false;
  const GameObject* go = c->gameObject();
  if (go == nullptr || !go->activeInHierarchy()) return false;
  if (!LayerMask::Contains(layerMask, go->layer())) return false;
  return hitTriggers || !c->isTrigger();
}

bool HitsTriggers(QueryTriggerInteraction q) {
  switch (q) {
    case QueryTriggerInteraction::Ignore: return false;
    case QueryTriggerInteraction::Collide: return true;
    case QueryTriggerInteraction::UseGlobal: break;
  }
  return Physics::queriesHitTriggers();
}

bool Nearest(const Vector3& origin, const Vector3& direction, float maxDistance, int32_t layerMask,
             QueryTriggerInteraction triggers, RaycastHit* out) {
  Vector3 dir;
  if (!Prepare(origin, direction, maxDistance, dir)) return false;
  const bool hitTriggers = HitsTriggers(triggers);
  // Walk holds this by reference as its limit, so each hit shortens the ray: after a hit at 3, a
  // box entered at 5 is no longer pushed. Boxes already on the stack are still visited, and
  // IntersectShape turns down their farther shapes.
  float best = maxDistance;
  bool found = false;
  RaycastHit hit;
  PhysicsScene::Get().Walk(origin, dir, best, [&](const PhysicsScene::Candidate& c) {
    if (!Accepts(c.collider, layerMask, hitTriggers)) return;
    float t;
    Vector3 n;
    if (!detail::IntersectShape(*c.shape, origin, dir, best, t, n)) return;
    if (found && t >= hit.distance) return;
    found = true;
    best = t;
    hit.distance = t;
    hit.normal = n;
    hit.collider = c.collider;
  });
  // On a miss the caller's record is left untouched.
  if (found && out != nullptr) {
    hit.point = origin + dir * hit.distance;
    *out = hit;
  }
  return found;
}

template <class Sink>
void All(const Vector3& origin, const Vector3& direction, float maxDistance, int32_t layerMask,
         QueryTriggerInteraction triggers, Sink&& sink) {
  Vector3 dir;
  if (!Prepare(origin, direction, maxDistance, dir)) return;
  const bool hitTriggers = HitsTriggers(triggers);
  // The limit stays at maxDistance, so nothing is pruned by earlier hits, and the sink receives
  // hits in tree order, at most one per collider. Callers that need them by distance must sort.
  PhysicsScene::Get().Walk(origin, dir, maxDistance, [&](const PhysicsScene::Candidate& c) {
    if (!Accepts(c.collider, layerMask, hitTriggers)) return;
    RaycastHit hit;
    if (!detail::IntersectShape(*c.shape, origin, dir, maxDistance, hit.distance, hit.normal)) return;
    hit.point = origin + dir * hit.distance;
    hit.collider = c.collider;
    sink(hit);
  });
}

// The instance id breaks ties, so equal distances come out in an order that does not depend on the
// tree's layout.
bool Closer(const RaycastHit& a, const RaycastHit& b) {
  if (a.distance != b.distance) return a.distance < b.distance;
  return a.collider->GetInstanceID() < b.collider->GetInstanceID();
}

}  // namespace

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int32_t layerMask,
                      QueryTriggerInteraction triggers) {
  return Nearest(origin, direction, maxDistance, layerMask, triggers, nullptr);
}
bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int32_t layerMask, QueryTriggerInteraction triggers) {
  return Nearest(origin, direction, maxDistance, layerMask, triggers, &hit);
}
bool Physics::Raycast(const Ray& ray, float maxDistance, int32_t layerMask, QueryTriggerInteraction triggers) {
  return Nearest(ray.origin(), ray.direction(), maxDistance, layerMask, triggers, nullptr);
}
bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int32_t layerMask,
                      QueryTriggerInteraction triggers) {
  return Nearest(ray.origin(), ray.direction(), maxDistance, layerMask, triggers, &hit);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            int32_t layerMask, QueryTriggerInteraction triggers) {
  std::vector<RaycastHit> out;
  All(origin, direction, maxDistance, layerMask, triggers, [&](const RaycastHit& h) { out.push_back(h); });
  std::sort(out.begin(), out.end(), Closer);
  return out;
}
std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int32_t layerMask,
                                            QueryTriggerInteraction triggers) {
  return RaycastAll(ray.origin(), ray.direction(), maxDistance, layerMask, triggers);
}

// The size of results is the capacity, not its reserved storage; an empty vector returns 0 without
// casting. Entries past the returned count keep their old contents.
int32_t Physics::RaycastNonAlloc(const Ray& ray, std::vector<RaycastHit>& results, float maxDistance, int32_t layerMask,
                                 QueryTriggerInteraction triggers) {
  const size_t cap = results.size();
  if (cap == 0) return 0;
  size_t n = 0;
  // Keeps the `cap` nearest hits, sorted, in place.
  All(ray.origin(), ray.direction(), maxDistance, layerMask, triggers, [&](const RaycastHit& h) {
    if (n == cap && !Closer(h, results[cap - 1])) return;
    // An insertion sort step: a free place is used while there is one, otherwise the farthest hit
    // is overwritten. With room for two, distances 5, 3, 4 give [5], [3, 5], then [3, 4].
    size_t i = n < cap ? n++ : cap - 1;
    while (i > 0 && Closer(h, results[i - 1])) {
      results[i] = results[i - 1];
      --i;
    }
    results[i] = h;
  });
  return static_cast<int32_t>(n);
}

bool Physics::Linecast(const Vector3& start, const Vector3& end, int32_t layerMask, QueryTriggerInteraction triggers) {
  RaycastHit hit;
  return Linecast(start, end, hit, layerMask, triggers);
}
bool Physics::Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit, int32_t layerMask,
                       QueryTriggerInteraction triggers) {
  const Vector3 d = end - start;
  const float len = d.magnitude();
  // Coinciding ends have no direction, so this returns before dividing by zero. Otherwise the
  // length becomes the reach: from (0, 0, 0) to (0, 0, 8) casts along (0, 0, 1) for 8, and nothing
  // past the end is hit.
  if (!(len > 0.0f)) return false;
  return Nearest(start, d / len, len, layerMask, triggers, &hit);
}

}  // namespace engine
