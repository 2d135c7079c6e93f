#pragma once
// Colliders and rigidbodies. There are no dynamics: colliders are shapes that ray and line casts
// (Physics.h) find, and a rigidbody only carries its flags.
//
// Trigger colliders report overlaps after each fixed step (Behaviour::OnTriggerEnter and
// OnTriggerExit, PhysicsScene.h).
//
// A collider's shape sits in its object's space: its centre (and, for a box, its size) goes through
// the object's full local-to-world matrix, so a box stays exact under any rotation and scale of its
// parents. Spheres and capsules stay round: a sphere's radius grows with the largest of the object's
// scale axes, a capsule's radius with the larger of the two axes across it and its height with the
// axis along it.
#include <cstdint>

#include "platform/engine/Bounds.h"
#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Vector3.h"

namespace engine {

class Rigidbody;
struct RaycastHit;
class Ray;

class Collider : public Component {
 public:
  // Controller: a CharacterController's upright capsule (CharacterController.h).
  enum class Kind { Box, Sphere, Capsule, Controller };

  ~Collider() override;

  bool enabled() const { return enabled_; }
  void enabled(bool value) { enabled_ = value; }
  bool isTrigger() const { return isTrigger_; }
  void isTrigger(bool value) { isTrigger_ = value; }
  // The rigidbody on this object or the nearest ancestor that has one; null when none.
  Rigidbody* attachedRigidbody() const;
  // The world-space box that holds the shape.
  Bounds bounds() const;
  // Has a rigidbody attached or is a character controller: a body for trigger pairs. Kept until
  // a rigidbody comes or goes or a transform changes parent.
  bool isBody() const;

  // Casts against this collider alone (enabled or not, any layer). False when the ray misses it,
  // starts inside it, or meets it beyond `maxDistance`.
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

  Kind kind() const { return kind_; }

  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;

 protected:
  explicit Collider(Kind kind);
  Collider(const Collider& other);
  // A shape parameter changed: casts see the new shape from the next query on.
  static void ShapeChanged();
  void OnObjectDestroyed() override;

 private:
  friend class PhysicsScene;
  Kind kind_;
  bool enabled_ = true;
  bool isTrigger_ = false;
  int32_t slot_ = -1;  // index in the physics scene's collider list
  // Whether a rigidbody is attached (or this is a controller), as of the epochs in bodyKey_.
  mutable bool body_ = false;
  mutable uint64_t bodyKey_ = ~uint64_t{0};
};

class BoxCollider final : public Collider {
 public:
  BoxCollider() : Collider(Kind::Box) {}
  BoxCollider(const BoxCollider&) = default;

  Vector3 center() const { return center_; }
  void center(const Vector3& v) {
    center_ = v;
    ShapeChanged();
  }
  Vector3 size() const { return size_; }
  void size(const Vector3& v) {
    size_ = v;
    ShapeChanged();
  }

  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;

 private:
  Vector3 center_ = Vector3::zero();
  Vector3 size_ = Vector3::one();
};

class SphereCollider final : public Collider {
 public:
  SphereCollider() : Collider(Kind::Sphere) {}
  SphereCollider(const SphereCollider&) = default;

  Vector3 center() const { return center_; }
  void center(const Vector3& v) {
    center_ = v;
    ShapeChanged();
  }
  float radius() const { return radius_; }
  void radius(float r) {
    radius_ = r;
    ShapeChanged();
  }

  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;

 private:
  Vector3 center_ = Vector3::zero();
  float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
 public:
  CapsuleCollider() : Collider(Kind::Capsule) {}
  CapsuleCollider(const CapsuleCollider&) = default;

  Vector3 center() const { return center_; }
  void center(const Vector3& v) {
    center_ = v;
    ShapeChanged();
  }
  float radius() const { return radius_; }
  void radius(float r) {
    radius_ = r;
    ShapeChanged();
  }
  // The full height, end caps included; never less than the diameter in effect.
  float height() const { return height_; }
  void height(float h) {
    height_ = h;
    ShapeChanged();
  }
  // The axis the capsule runs along: 0 x, 1 y, 2 z (other values are clamped).
  int32_t direction() const { return direction_; }
  void direction(int32_t d) {
    direction_ = d < 0 ? 0 : (d > 2 ? 2 : d);
    ShapeChanged();
  }

  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;

 private:
  Vector3 center_ = Vector3::zero();
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int32_t direction_ = 1;
};

enum class RigidbodyConstraints : int32_t {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126,
};

// Flags and values only; nothing moves the body.
class Rigidbody final : public Component {
 public:
  Rigidbody();
  Rigidbody(const Rigidbody& other);
  ~Rigidbody() override;
  // Counts rigidbodies made and destroyed (trigger pairs cache whether a collider has one).
  static uint64_t bodyEpoch();

  bool isKinematic() const { return isKinematic_; }
  void isKinematic(bool v) { isKinematic_ = v; }
  bool useGravity() const { return useGravity_; }
  void useGravity(bool v) { useGravity_ = v; }
  bool detectCollisions() const { return detectCollisions_; }
  void detectCollisions(bool v) { detectCollisions_ = v; }
  bool freezeRotation() const {
    return (constraints_ & static_cast<int32_t>(RigidbodyConstraints::FreezeRotation)) != 0;
  }
  void freezeRotation(bool v) {
    const auto bits = static_cast<int32_t>(RigidbodyConstraints::FreezeRotation);
    constraints_ = v ? (constraints_ | bits) : (constraints_ & ~bits);
  }
  RigidbodyConstraints constraints() const { return static_cast<RigidbodyConstraints>(constraints_); }
  void constraints(RigidbodyConstraints c) { constraints_ = static_cast<int32_t>(c); }
  float mass() const { return mass_; }
  void mass(float m) { mass_ = m; }
  float drag() const { return drag_; }
  void drag(float d) { drag_ = d; }
  float angularDrag() const { return angularDrag_; }
  void angularDrag(float d) { angularDrag_ = d; }
  Vector3 velocity() const { return velocity_; }
  void velocity(const Vector3& v) { velocity_ = v; }
  Vector3 angularVelocity() const { return angularVelocity_; }
  void angularVelocity(const Vector3& v) { angularVelocity_ = v; }
  bool IsSleeping() const { return sleeping_; }
  void Sleep() { sleeping_ = true; }
  void WakeUp() { sleeping_ = false; }

  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;

 protected:
  void OnObjectDestroyed() override;

 private:
  bool isKinematic_ = false;
  bool useGravity_ = true;
  bool detectCollisions_ = true;
  bool sleeping_ = false;
  int32_t constraints_ = 0;
  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  Vector3 velocity_ = Vector3::zero();
  Vector3 angularVelocity_ = Vector3::zero();
};

ENGINE_COMPONENT(BoxCollider)
ENGINE_COMPONENT(SphereCollider)
ENGINE_COMPONENT(CapsuleCollider)
ENGINE_COMPONENT(Rigidbody)

}  // namespace engine
