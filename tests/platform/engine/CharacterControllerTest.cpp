/*
 * Moves a capsule controller through scenes of simple colliders and checks where it ends up and
 * which collision flags it returns. Move sweeps the capsule along the given step, stops a skin's
 * width before whatever blocks it, and slides the rest of the step along that surface. The
 * expected positions are therefore worked out from the obstacle's face, the capsule's radius or
 * half height, and skinWidth(). Nearly all tests build their scene with the two helpers of the
 * fixture and need no frame to pass between moves.
 */
#include <gtest/gtest.h>

#include "platform/engine/CharacterController.h"
#include "platform/engine/Collider.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Physics.h"
#include "support/MathExpect.h"
#include "support/PlayerFixture.h"

using namespace engine;

namespace {

class Controller : public PlayerFixture {
 protected:
  // A player capsule (radius 0.5, height 2) with its feet at `feet`.
  static CharacterController* Player(const Vector3& feet) {
    GameObject* go = GameObject::Create("player");
    // The object's position is the capsule's middle, one unit above its feet, so heights expected
    // in the tests are those of the middle.
    go->transform()->position(feet + Vector3(0, 1, 0));
    return go->AddComponent<CharacterController>();
  }
  // The position is the centre of the box, so the faces lie half a size away from it: the floor at
  // y -0.5 with height 1 has its top at 0.
  static BoxCollider* Block(const Vector3& pos, const Vector3& size, int32_t layer = 0) {
    GameObject* go = GameObject::Create("block");
    go->layer(layer);
    go->transform()->position(pos);
    auto* b = go->AddComponent<BoxCollider>();
    b->size(size);
    return b;
  }
};

TEST_F(Controller, FallsOntoTheGroundAndStopsASkinAboveIt) {
  Block({0, -0.5f, 0}, {20, 1, 20});  // top at y 0
  CharacterController* cc = Player({0, 3, 0});
  EXPECT_FALSE(cc->isGrounded());
  const CollisionFlags f = cc->Move({0, -10, 0});
  EXPECT_EQ(f, CollisionFlags::Below);
  EXPECT_TRUE(cc->isGrounded());
  // The ground is at 0 and the middle 1 above the feet, plus the skin that is kept free.
  EXPECT_NEAR(cc->transform()->position().y, 1.0f + cc->skinWidth(), 1e-3f);

  // Walking along the ground is not blocked by it, and a move that touches nothing clears the flags.
  EXPECT_EQ(cc->Move({3, 0, 0}), CollisionFlags::None);
  EXPECT_NEAR(cc->transform()->position().x, 3.0f, 1e-4f);
  // Grounded reflects the last Move only, so a purely sideways step clears it although the floor
  // is still there.
  EXPECT_FALSE(cc->isGrounded());
  // Pressing down again on the ground stays put and is grounded.
  EXPECT_EQ(cc->Move({0, -0.5f, 0}), CollisionFlags::Below);
  EXPECT_NEAR(cc->transform()->position().y, 1.0f + cc->skinWidth(), 1e-3f);
}

TEST_F(Controller, StopsShortOfAWallAndSlidesTheRestAlongIt) {
  Block({3, 1, 0}, {1, 4, 20});  // wall face at x 2.5
  CharacterController* cc = Player({0, 0.5f, 0});
  EXPECT_EQ(cc->Move({4, 0, 0}), CollisionFlags::Sides);
  // The wall's face at 2.5 less the radius of 0.5 gives 2, less the skin.
  EXPECT_NEAR(cc->transform()->position().x, 2.0f - cc->skinWidth(), 1e-3f);
  EXPECT_NEAR(cc->transform()->position().z, 0.0f, 1e-4f);

  // Into the wall at 45 degrees: the x share is stopped, the z share goes on along the wall.
  cc->transform()->position({0, 1.5f, 0});
  EXPECT_EQ(cc->Move({4, 0, 4}), CollisionFlags::Sides);
  const Vector3 p = cc->transform()->position();
  EXPECT_NEAR(p.x, 2.0f - cc->skinWidth(), 1e-3f);
  // The full z share of the step is covered; the slide loses only the part that points into the
  // wall.
  EXPECT_NEAR(p.z, 4.0f, 1e-3f);
}

TEST_F(Controller, CeilingSetsAboveAndTheSlideStopsAtItsFirstHit) {
  Block({0, 3.5f, 0}, {20, 1, 20});  // ceiling underside at y 3
  CharacterController* cc = Player({0, 0, 0});
  EXPECT_EQ(cc->Move({0, 5, 0}), CollisionFlags::Above);
  // The underside at 3 less half the height of 1 leaves the middle at 2, less the skin.
  EXPECT_NEAR(cc->transform()->position().y, 2.0f - cc->skinWidth(), 1e-3f);

  // Up and sideways under the ceiling into a wall: the slide along the ceiling stops at the wall.
  Block({3, 1, 0}, {1, 10, 20});
  cc->transform()->position({0, 1.5f, 0});
  const CollisionFlags f = cc->Move({4, 1, 0});
  // Either flag is accepted, as ceiling and wall are both in the way. What must hold is the upper
  // limit on x: the slide may not carry the capsule into the wall.
  EXPECT_TRUE(HasFlag(f, CollisionFlags::Sides) || HasFlag(f, CollisionFlags::Above));
  EXPECT_LE(cc->transform()->position().x, 2.0f - cc->skinWidth() + 1e-3f);
}

TEST_F(Controller, PassesTriggersIgnoredLayersAndItsOwnColliders) {
  Block({3, 1, 0}, {1, 4, 20})->isTrigger(true);
  Block({6, 1, 0}, {1, 4, 20}, /*layer=*/9);
  // Applies to the pair of layers, so the block on layer 9 no longer stops a controller on layer
  // 0.
  Physics::IgnoreLayerCollision(0, 9);
  CharacterController* cc = Player({0, 0.5f, 0});
  // This box surrounds the capsule from the start; if the controller did not skip colliders on its
  // own object, it could not move at all.
  cc->gameObject()->AddComponent<BoxCollider>()->size({3, 3, 3});
  EXPECT_EQ(cc->Move({10, 0, 0}), CollisionFlags::None);
  EXPECT_NEAR(cc->transform()->position().x, 10.0f, 1e-4f);
}

TEST_F(Controller, RoundShapesAndOtherControllersBlockToo) {
  GameObject* ball = GameObject::Create("ball");
  ball->transform()->position({3, 1, 0});
  ball->AddComponent<SphereCollider>()->radius(1.0f);
  CharacterController* cc = Player({0, 0, 0});
  EXPECT_EQ(cc->Move({4, 0, 0}), CollisionFlags::Sides);
  // Centres 1 + 0.5 + skin apart.
  EXPECT_NEAR(cc->transform()->position().x, 3.0f - 1.5f - cc->skinWidth(), 1e-3f);

  CharacterController* other = Player({0, 0, 5});
  cc->transform()->position({0, 1, 0});
  EXPECT_EQ(cc->Move({0, 0, 10}), CollisionFlags::Sides);
  // Two capsules of radius 0.5 touch when their axes are 1 apart, so this one stops at 5 - 1, less
  // the skin.
  EXPECT_NEAR(cc->transform()->position().z, 5.0f - 1.0f - cc->skinWidth(), 1e-3f);
  (void)other;
}

TEST_F(Controller, OthersSeeAControllerWhereItsLastMoveLeftIt) {
  CharacterController* a = Player({0, 0, 10});
  CharacterController* b = Player({0, 0, 0});
  // The ray first has to hit at z 10, or its miss after the move would prove nothing.
  ASSERT_TRUE(Physics::Raycast(Vector3(-5, 1, 10), Vector3::right()));
  a->Move({0, 0, -5});  // a now stands at z 5, in b's way
  // No frame is stepped after the move: queries must see the new place at once and find nothing at
  // the old one.
  EXPECT_FALSE(Physics::Raycast(Vector3(-5, 1, 10), Vector3::right()));
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vector3(-5, 1, 5), Vector3::right(), hit));
  // The controller is itself a collider, so the hit names it directly.
  EXPECT_EQ(hit.collider, a);
  EXPECT_EQ(b->Move({0, 0, 10}), CollisionFlags::Sides);
  EXPECT_NEAR(b->transform()->position().z, 5.0f - 1.0f - b->skinWidth(), 1e-3f);
}

TEST_F(Controller, DisabledOrInactiveDoesNotMove) {
  CharacterController* cc = Player({0, 0, 0});
  cc->enabled(false);
  EXPECT_EQ(cc->Move({1, 0, 0}), CollisionFlags::None);
  cc->enabled(true);
  cc->gameObject()->SetActive(false);
  EXPECT_EQ(cc->Move({1, 0, 0}), CollisionFlags::None);
  // Refused moves leave the position untouched besides returning None.
  EXPECT_NEAR(cc->transform()->position().x, 0.0f, 1e-6f);
}

TEST_F(Controller, ShapeFollowsRadiusHeightCentreAndScale) {
  CharacterController* cc = Player({0, 0, 0});
  cc->radius(1.0f);
  cc->height(4.0f);
  // The offset is added to the object's position: 1 + 1 puts the middle of the bounds at y 2.
  cc->center({0, 1, 0});
  cc->transform()->localScale({2, 1, 1});
  const Bounds b = cc->bounds();
  // The radius of 1 is scaled by the x factor of 2, since z has only 1.
  EXPECT_NEAR(b.extents.x, 2.0f, 1e-4f) << "radius grows with the larger of x and z";
  // The widened capsule has a diameter of 4, which equals its height, so half the height is 2.
  EXPECT_NEAR(b.extents.y, 2.0f, 1e-4f) << "the height never falls below the diameter";
  EXPECT_NEAR(b.center.y, 2.0f, 1e-4f);
}

}  // namespace
