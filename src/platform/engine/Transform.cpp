/*
 * Stores each pose relative to its parent and derives the world matrix and rotation lazily. Pose
 * setters write the local values and call MarkDirty, which flags the subtree; world getters call
 * Refresh, which recomputes what is stale from the top down. Both rely on one invariant: below a
 * dirty transform everything is dirty, so above a clean one everything is clean. Reparenting
 * relinks the lists, flags the subtree again and can then restore the earlier world pose. Const
 * getters write the mutable cache, so they are not pure reads.
 */
#include "platform/engine/Transform.h"

#include <algorithm>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Scratch.h"
#include "platform/engine/World.h"

namespace engine {

Transform::Transform() { name("Transform"); }
// Parent and children stay empty and dirty_ keeps its initial true, so the copy computes its own
// world values on first read.
Transform::Transform(const Transform& other)
    : Component(other),
      localPosition_(other.localPosition_),
      localRotation_(other.localRotation_),
      localScale_(other.localScale_) {}
Transform::~Transform() = default;

namespace {
// Shared by all transforms and meant to be compared for inequality only: setters bump it without
// checking whether the value differs.
uint64_t g_poseEpoch = 0;
uint64_t g_hierarchyEpoch = 0;
}  // namespace

uint64_t Transform::poseEpoch() { return g_poseEpoch; }
uint64_t Transform::hierarchyEpoch() { return g_hierarchyEpoch; }

// Trees may be as deep as data makes them: the walks below keep their own stacks rather than
// recursing.
void Transform::MarkDirty() {
  // Counted before the early return, since a second write to a dirty transform is still a change
  // that cache owners must notice.
  ++g_poseEpoch;
  hasChanged_ = true;
  if (dirty_) return;  // its descendants are dirty already
  dirty_ = true;
  if (children_.empty()) return;
  detail::Scratch<Transform*> scratch;
  std::vector<Transform*>& stack = scratch.v;
  stack.assign(children_.begin(), children_.end());
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    t->hasChanged_ = true;
    // A dirty child already has a dirty subtree, so the walk can stop here; its hasChanged_ was
    // still set above.
    if (t->dirty_) continue;
    t->dirty_ = true;
    stack.insert(stack.end(), t->children_.begin(), t->children_.end());
  }
}

void Transform::Refresh() const {
  if (!dirty_) return;
  // Reads the parent's cached world values, so the parent must be clean before this runs. The
  // parent's matrix stands on the left, which applies the local transform first.
  auto compute = [](const Transform* t) {
    Matrix4x4 local = Matrix4x4::TRS(t->localPosition_, t->localRotation_, t->localScale_);
    if (t->parent_ != nullptr) {
      t->world_ = t->parent_->world_ * local;
      t->worldRotation_ = t->parent_->worldRotation_ * t->localRotation_;
    } else {
      t->world_ = local;
      t->worldRotation_ = t->localRotation_;
    }
    t->dirty_ = false;
  };
  // With a clean parent, or none, one step is enough and no chain is needed.
  if (parent_ == nullptr || !parent_->dirty_) {
    compute(this);
    return;
  }
  // The dirty ancestors, nearest first; they are computed from the top down.
  detail::Scratch<const Transform*> scratch;
  std::vector<const Transform*>& chain = scratch.v;
  // Stops at the first clean ancestor. With a clean root and dirty A > B > C, a read on C collects
  // C, B, A and computes A, B, C; dirty siblings along the way stay dirty until they are read.
  for (const Transform* t = this; t != nullptr && t->dirty_; t = t->parent_) chain.push_back(t);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) compute(*it);
}

// ---------------------------------------------------------------- pose

void Transform::localPosition(const Vector3& value) {
  if (destroyed()) return;
  localPosition_ = value;
  MarkDirty();
}

void Transform::localRotation(const Quaternion& value) {
  if (destroyed()) return;
  // Normalizing on every store keeps rounding errors from building up when rotations are
  // multiplied repeatedly.
  localRotation_ = value.normalized();
  MarkDirty();
}

void Transform::localScale(const Vector3& value) {
  if (destroyed()) return;
  localScale_ = value;
  MarkDirty();
}

Vector3 Transform::localEulerAngles() const { return localRotation_.eulerAngles(); }
void Transform::localEulerAngles(const Vector3& degrees) { localRotation(Quaternion::Euler(degrees)); }

Vector3 Transform::position() const {
  if (destroyed()) return Vector3::zero();
  Refresh();
  return {world_.m03(), world_.m13(), world_.m23()};
}

void Transform::position(const Vector3& value) {
  if (destroyed()) return;
  // World input is converted to the parent's space before storing. Under an unrotated parent at x
  // = 10 with scale 2, a world x of 14 is stored as (14 - 10) / 2 = 2.
  localPosition_ = parent_ != nullptr ? parent_->InverseTransformPoint(value) : value;
  MarkDirty();
}

Quaternion Transform::rotation() const {
  if (destroyed()) return Quaternion::identity();
  Refresh();
  return worldRotation_;
}

void Transform::rotation(const Quaternion& value) {
  if (destroyed()) return;
  Quaternion q = value.normalized();
  // World rotation is parent * local, so the local part is the parent's inverse times the wanted
  // rotation, in that order.
  localRotation_ = parent_ != nullptr ? (Quaternion::Inverse(parent_->rotation()) * q).normalized() : q;
  MarkDirty();
}

Vector3 Transform::eulerAngles() const { return rotation().eulerAngles(); }
void Transform::eulerAngles(const Vector3& degrees) { rotation(Quaternion::Euler(degrees)); }

Vector3 Transform::lossyScale() const {
  if (destroyed()) return Vector3::one();
  Vector3 s = localScale_;
  // Multiplies component by component and ignores rotations: x scale 2 under a parent with x scale
  // 3 gives 6.
  for (const Transform* p = parent_; p != nullptr; p = p->parent_) s = Vector3::Scale(s, p->localScale_);
  return s;
}

// The second setter refreshes only the parent, so this transform is still dirty from the first and
// the subtree is not walked twice.
void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& r) {
  position(p);
  rotation(r);
}

Vector3 Transform::forward() const { return rotation() * Vector3::forward(); }
void Transform::forward(const Vector3& d) { rotation(Quaternion::LookRotation(d)); }
Vector3 Transform::right() const { return rotation() * Vector3::right(); }
// Turns from the fixed world axis, not from the current right, so the previous rotation is
// discarded entirely.
void Transform::right(const Vector3& d) { rotation(Quaternion::FromToRotation(Vector3::right(), d)); }
Vector3 Transform::up() const { return rotation() * Vector3::up(); }
void Transform::up(const Vector3& d) { rotation(Quaternion::FromToRotation(Vector3::up(), d)); }

// The reference points at the cache, whose contents change with a later refresh; copy it to keep a
// snapshot.
const Matrix4x4& Transform::localToWorldMatrix() const {
  Refresh();
  return world_;
}

Matrix4x4 Transform::worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

Vector3 Transform::TransformPoint(const Vector3& p) const {
  if (destroyed()) return p;
  return localToWorldMatrix().MultiplyPoint3x4(p);
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
  if (destroyed()) return p;
  // Undo each level from the top down, which stays exact where a matrix inverse would drift.
  Vector3 local = parent_ != nullptr ? parent_->InverseTransformPoint(p) : p;
  // TRS scales, rotates, then translates, so the inverse subtracts the position, unrotates and
  // divides by the scale.
  local = Quaternion::Inverse(localRotation_) * (local - localPosition_);
  // An axis scaled to zero has lost its coordinate; 0 is returned for it instead of infinity or
  // NaN.
  auto div = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
  return {div(local.x, localScale_.x), div(local.y, localScale_.y), div(local.z, localScale_.z)};
}

Vector3 Transform::TransformDirection(const Vector3& d) const { return rotation() * d; }
Vector3 Transform::InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }

Vector3 Transform::TransformVector(const Vector3& v) const {
  if (destroyed()) return v;
  return localToWorldMatrix().MultiplyVector(v);
}

Vector3 Transform::InverseTransformVector(const Vector3& v) const {
  if (destroyed()) return v;
  return worldToLocalMatrix().MultiplyVector(v);
}

void Transform::Translate(const Vector3& t, Space relativeTo) {
  if (destroyed()) return;
  // In Self space the offset is rotated but not scaled: (0, 0, 1) moves one world unit along
  // forward even at scale 2.
  position(position() + (relativeTo == Space::Self ? TransformDirection(t) : t));
}

void Transform::Rotate(const Vector3& euler, Space relativeTo) {
  if (destroyed()) return;
  Quaternion q = Quaternion::Euler(euler);
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  if (relativeTo == Space::Self) {
    localRotation(localRotation_ * q);
  } else {
    rotation(q * rotation());
  }
}

void Transform::Rotate(const Vector3& axis, float angle, Space relativeTo) {
  if (destroyed()) return;
  Quaternion q = Quaternion::AngleAxis(angle, axis);
  if (relativeTo == Space::Self) {
    localRotation(localRotation_ * q);
  } else {
    rotation(q * rotation());
  }
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angle) {
  if (destroyed()) return;
  Quaternion q = Quaternion::AngleAxis(angle, axis);
  // Swings the offset from the point, then turns the object by the same q so it keeps its side
  // towards the point. From (3, 0, 0), 180 degrees about y around (1, 0, 0) ends at (-1, 0, 0).
  position(point + q * (position() - point));
  rotation(q * rotation());
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
  if (destroyed()) return;
  Vector3 dir = target - position();
  // Closer than about 1e-6 units there is no usable direction, so the rotation is kept.
  if (dir.sqrMagnitude() < 1e-12f) return;
  rotation(Quaternion::LookRotation(dir, worldUp));
}

void Transform::LookAt(const Transform* target, const Vector3& worldUp) {
  if (!IsAlive(target)) return;
  LookAt(target->position(), worldUp);
}

// ---------------------------------------------------------------- hierarchy

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  // These refusals are silent; only an attempt to form a cycle is logged. Passing the current
  // parent does nothing and does not call the hook.
  if (destroyed() || gameObject_ == nullptr) return;
  if (newParent != nullptr && !IsAlive(newParent)) return;
  if (newParent == parent_) return;
  GameObject* go = gameObject_;
  if (go->dying_ || (newParent != nullptr && newParent->gameObject_->dying_)) return;
  ++g_hierarchyEpoch;
  detail::StructureChanged();
  // Only a transform with children can be an ancestor of the new parent: a leaf is placed
  // without walking up the new parent's chain.
  if (newParent != nullptr && !children_.empty() && newParent->IsChildOf(this)) {
    Debug::LogError("Cannot make '" + newParent->gameObject_->name() + "' the parent of '" + go->name() +
                    "': it is one of its children");
    return;
  }
  Vector3 worldPos;
  Quaternion worldRot;
  Vector3 worldScale;
  // Must be read before the links change; afterwards the getters would go through the new parent.
  if (worldPositionStays) {
    worldPos = position();
    worldRot = rotation();
    worldScale = lossyScale();
  }
  // Fetched before unlinking, because the branch that makes this a root uses it to choose the
  // receiving scene.
  Scene* scene = go->scene();
  World& world = World::Get();
  if (parent_ != nullptr) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  } else {
    world.RemoveRoot(go);
  }
  if (newParent != nullptr) {
    parent_ = newParent;
    newParent->children_.push_back(this);
    // A child holds no scene pointer or persistent flag of its own; GetSiblingIndex and
    // SetSiblingIndex use scene_ for roots.
    go->scene_ = nullptr;
    go->persistent_ = false;
  } else {
    parent_ = nullptr;
    // Without a loaded scene of its own, the object joins the active one.
    world.AddRoot(go, scene != nullptr && scene->isLoaded() ? scene : world.activeScene());
  }
  dirty_ = false;  // force the walk, the parent changed
  MarkDirty();
  if (worldPositionStays) {
    // The setters convert through the new parent. Scale is divided by hand: a world scale of 6
    // under a parent scale of 3 becomes a local 2.
    position(worldPos);
    rotation(worldRot);
    Vector3 parentScale = parent_ != nullptr ? parent_->lossyScale() : Vector3::one();
    auto div = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    localScale({div(worldScale.x, parentScale.x), div(worldScale.y, parentScale.y), div(worldScale.z, parentScale.z)});
  }
  // Runs once links and pose are settled. The hook may destroy this transform, hence the check
  // before touching the object again.
  CallHook([this, worldPositionStays] { OnTransformParentChanged(worldPositionStays); });
  if (destroyed()) return;
  world.RefreshActive(go);
}

Transform* Transform::root() const {
  if (destroyed()) return nullptr;
  const Transform* t = this;
  while (t->parent_ != nullptr) t = t->parent_;
  return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int32_t index) const {
  if (destroyed() || index < 0 || index >= childCount()) return nullptr;
  return children_[index];
}

// Takes the first child with a matching name at each level and never backtracks, so a second "a"
// is not searched for "a/b". Empty parts are skipped: "/a//b/" works like "a/b", and a path of
// slashes alone gives null.
Transform* Transform::Find(std::string_view path) const {
  if (destroyed()) return nullptr;
  const Transform* current = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty()) continue;
    const Transform* next = nullptr;
    for (Transform* c : current->children_) {
      if (!c->destroyed() && c->gameObject_->name() == part) {
        next = c;
        break;
      }
    }
    if (next == nullptr) return nullptr;
    current = next;
  }
  return current == this ? nullptr : const_cast<Transform*>(current);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
  if (destroyed() || ancestor == nullptr) return false;
  for (const Transform* t = this; t != nullptr; t = t->parent_) {
    if (t == ancestor) return true;
  }
  return false;
}

void Transform::DetachChildren() {
  if (destroyed()) return;
  // Iterates over a copy, because SetParent erases each child from children_.
  std::vector<Transform*> children = children_;
  for (Transform* c : children) c->SetParent(nullptr, true);
}

int32_t Transform::GetSiblingIndex() const {
  if (destroyed() || gameObject_ == nullptr) return 0;
  if (parent_ != nullptr) {
    auto& s = parent_->children_;
    return static_cast<int32_t>(std::find(s.begin(), s.end(), this) - s.begin());
  }
  Scene* scene = gameObject_->scene_;
  if (scene == nullptr) return 0;
  auto& r = scene->roots_;
  return static_cast<int32_t>(std::find(r.begin(), r.end(), gameObject_) - r.begin());
}

namespace {
// The index counts positions after the item is taken out: moving A to 1 in [A, B, C] gives [B, A,
// C]. Out-of-range values are clamped to the ends.
template <class T>
void MoveTo(std::vector<T*>& list, T* item, int32_t index) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return;
  list.erase(it);
  index = std::clamp<int32_t>(index, 0, static_cast<int32_t>(list.size()));
  list.insert(list.begin() + index, item);
}
}  // namespace

void Transform::SetSiblingIndex(int32_t index) {
  if (destroyed() || gameObject_ == nullptr) return;
  // Sibling order does not enter the world matrix, so nothing is marked dirty.
  detail::StructureChanged();
  if (parent_ != nullptr) {
    MoveTo(parent_->children_, this, index);
  } else if (Scene* scene = gameObject_->scene_) {
    MoveTo(scene->roots_, gameObject_, index);
  }
}

// Relies on MoveTo clamping the index to the end of the list.
void Transform::SetAsLastSibling() { SetSiblingIndex(INT32_MAX); }

}  // namespace engine
