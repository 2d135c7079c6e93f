#pragma once
// Position, rotation and scale of a game object, and its place in the hierarchy. World values
// are cached and recomputed only after a change above or at the object (dirty flags).
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Vector3.h"

namespace engine {

enum class Space { World, Self };

// Not final: RectTransform derives from it and takes an object's transform over in place
// (GameObject::AddComponent<RectTransform>).
class Transform : public Component {
 public:
  Transform();
  Transform(const Transform& other);  // copies the local pose, not the place in the hierarchy
  ~Transform() override;

  Vector3 localPosition() const { return localPosition_; }
  void localPosition(const Vector3& value);
  Quaternion localRotation() const { return localRotation_; }
  void localRotation(const Quaternion& value);
  Vector3 localScale() const { return localScale_; }
  void localScale(const Vector3& value);
  Vector3 localEulerAngles() const;
  void localEulerAngles(const Vector3& degrees);

  Vector3 position() const;
  void position(const Vector3& value);
  Quaternion rotation() const;
  void rotation(const Quaternion& value);
  Vector3 eulerAngles() const;
  void eulerAngles(const Vector3& degrees);
  // The world scale as far as a scale can describe it (exact without rotated, skewed parents).
  Vector3 lossyScale() const;
  void SetPositionAndRotation(const Vector3& position, const Quaternion& rotation);

  Vector3 forward() const;
  void forward(const Vector3& direction);
  Vector3 right() const;
  void right(const Vector3& direction);
  Vector3 up() const;
  void up(const Vector3& direction);

  const Matrix4x4& localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const;

  Vector3 TransformPoint(const Vector3& point) const;
  Vector3 InverseTransformPoint(const Vector3& point) const;
  Vector3 TransformDirection(const Vector3& direction) const;  // rotation only
  Vector3 InverseTransformDirection(const Vector3& direction) const;
  Vector3 TransformVector(const Vector3& vector) const;  // rotation and scale
  Vector3 InverseTransformVector(const Vector3& vector) const;

  void Translate(const Vector3& translation, Space relativeTo = Space::Self);
  void Rotate(const Vector3& eulerDegrees, Space relativeTo = Space::Self);
  void Rotate(const Vector3& axis, float angleDegrees, Space relativeTo = Space::Self);
  void RotateAround(const Vector3& point, const Vector3& axis, float angleDegrees);
  void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vector3::up());
  void LookAt(const Transform* target, const Vector3& worldUp = Vector3::up());

  // Hierarchy. A parent that is this transform, one of its descendants or destroyed is refused.
  Transform* parent() const { return destroyed() ? nullptr : parent_; }
  void parent(Transform* value) { SetParent(value, true); }
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root() const;
  int32_t childCount() const { return static_cast<int32_t>(children_.size()); }
  // Null when out of range.
  Transform* GetChild(int32_t index) const;
  // A descendant by relative path of names ("a/b"); null when absent.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* ancestor) const;  // true for itself too
  void DetachChildren();
  int32_t GetSiblingIndex() const;
  void SetSiblingIndex(int32_t index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();

  // Set whenever the pose changes; code that reacts to moves clears it.
  // A count that grows whenever any transform's pose or parent changes, so caches built from
  // world poses (the physics broad phase) know when to rebuild.
  static uint64_t poseEpoch();
  // Counts changes of any transform's parent.
  static uint64_t hierarchyEpoch();

  bool hasChanged() const { return hasChanged_; }
  void hasChanged(bool value) { hasChanged_ = value; }

 protected:
  // After the parent changed (SetParent, or placement under a parent by Instantiate);
  // `worldPositionStays` tells whether the world pose was kept (else the local one was).
  virtual void OnTransformParentChanged(bool /*worldPositionStays*/) {}
  // Children in order (including ones being destroyed this frame).
  const std::vector<Transform*>& children() const { return children_; }

 private:
  friend class World;
  friend class GameObject;
  void MarkDirty();
  void Refresh() const;
  std::vector<Transform*>* Siblings() const;  // the list this transform sits in

  Vector3 localPosition_ = Vector3::zero();
  Quaternion localRotation_ = Quaternion::identity();
  Vector3 localScale_ = Vector3::one();
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  bool hasChanged_ = true;
  mutable bool dirty_ = true;
  mutable Matrix4x4 world_;
  mutable Quaternion worldRotation_ = Quaternion::identity();
};

}  // namespace engine
