#pragma once
// A character controller: an upright capsule that moves only through Move. A move sweeps the
// capsule along the motion against the enabled, non-trigger colliders whose layer collides with
// the controller's (Physics' layer collision matrix), stops `skinWidth` short of the first one it
// meets, and slides the rest of the motion once along the plane of that hit; the slide also stops
// at its first hit. Colliders on the controller's own object are not in its way.
//
// The controller is a collider itself: casts find it and trigger areas see it (a controller
// counts as a body for trigger pairs, like a rigidbody).
//
// The capsule stands along the object's y axis: its radius grows with the larger of the x and z
// scales, its height with the y scale; the height never falls below the diameter.
#include <cstdint>

#include "platform/engine/Collider.h"
#include "platform/engine/Vector3.h"

namespace engine {

// What the last move touched (bits).
enum class CollisionFlags : int32_t { None = 0, Sides = 1, Above = 2, Below = 4 };
inline CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
inline bool HasFlag(CollisionFlags flags, CollisionFlags bit) {
  return (static_cast<int32_t>(flags) & static_cast<int32_t>(bit)) != 0;
}

class CharacterController final : public Collider {
 public:
  CharacterController() : Collider(Kind::Controller) {}
  CharacterController(const CharacterController&) = default;

  float radius() const { return radius_; }
  void radius(float r) {
    radius_ = r;
    ShapeChanged();
  }
  float height() const { return height_; }
  void height(float h) {
    height_ = h;
    ShapeChanged();
  }
  Vector3 center() const { return center_; }
  void center(const Vector3& v) {
    center_ = v;
    ShapeChanged();
  }
  // The gap kept between the capsule and what it touches.
  float skinWidth() const { return skinWidth_; }
  void skinWidth(float w) { skinWidth_ = w < 0.0f ? 0.0f : w; }

  // Moves the object by `motion` as far as the way is free (see above). A disabled controller,
  // or one on an inactive object, does not move and answers None.
  CollisionFlags Move(const Vector3& motion);

  // Flags of the last move, and whether it touched something below.
  CollisionFlags collisionFlags() const { return flags_; }
  bool isGrounded() const { return HasFlag(flags_, CollisionFlags::Below); }
  // The distance actually moved by the last move over that frame's time (zero before any move).
  Vector3 velocity() const { return velocity_; }

  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  Vector3 center_ = Vector3::zero();
  float skinWidth_ = 0.08f;
  CollisionFlags flags_ = CollisionFlags::None;
  Vector3 velocity_ = Vector3::zero();
};

ENGINE_COMPONENT(CharacterController)

}  // namespace engine
