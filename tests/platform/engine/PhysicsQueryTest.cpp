/*
 * Checks 3D raycasts and linecasts against colliders whose hit distances can be worked out by hand
 * or by testing each collider on its own. The Make helper puts a collider on a new object, the
 * scene is queried through the static Physics functions, and the hit is compared by collider,
 * distance or normal. A box with no size set reaches half a unit from its centre, which gives many
 * of the .5 distances below. Colliders stay in the scene between the steps of a test, so later
 * casts build on earlier changes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/engine/Collider.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Physics.h"
#include "support/MathExpect.h"
#include "support/PlayerFixture.h"

using namespace engine;

namespace {

class PhysicsQuery : public PlayerFixture {};

// The parent is set before the position, and pos is written as a local position, so it is read in
// the parent's space: a parent scaled by 2 along z puts a child at z = 10 at world z = 20.
template <class C>
C* Make(const char* name, const Vector3& pos, Transform* parent = nullptr) {
  GameObject* go = GameObject::Create(name);
  if (parent != nullptr) go->transform()->SetParent(parent, false);
  go->transform()->localPosition(pos);
  return go->AddComponent<C>();
}

TEST_F(PhysicsQuery, NearestBoxAlongTheRayWithPointNormalAndDistance) {
  // The farther box is created first, so a cast that simply returned the first collider made would
  // fail. The near box has its centre at 5 and its front face at 4.5.
  Make<BoxCollider>("far", {0, 0, 10});
  auto* nearBox = Make<BoxCollider>("near", {0, 0, 5});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit));
  EXPECT_EQ(hit.collider, nearBox);
  EXPECT_EQ(hit.transform(), nearBox->transform());
  EXPECT_NEAR(hit.distance, 4.5f, 1e-5f);
  ExpectNear(hit.point, {0, 0, 4.5f});
  ExpectNear(hit.normal, {0, 0, -1});
  // This overload takes the maximum distance. 4.4 ends just short of the face at 4.5.
  EXPECT_FALSE(Physics::Raycast(Vector3::zero(), Vector3::forward(), 4.4f));
  EXPECT_FALSE(Physics::Raycast(Vector3::zero(), Vector3::back()));

  // The hits are expected in order of distance, not of creation: 4.5 for the near box, then 10 -
  // 0.5 = 9.5.
  auto all = Physics::RaycastAll(Ray(Vector3::zero(), Vector3::forward()));
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].collider, nearBox);
  EXPECT_NEAR(all[1].distance, 9.5f, 1e-5f);
}

TEST_F(PhysicsQuery, BoxUnderRotatedAndScaledParentsIsExact) {
  // Parent turned 45 degrees about y and stretched 4x along its own x; the child box is the unit
  // cube in the parent's space, so in the world it is a 4 x 1 x 1 bar lying diagonally.
  GameObject* parent = GameObject::Create("parent");
  parent->transform()->position({10, 0, 0});
  parent->transform()->rotation(Quaternion::Euler(0, 45, 0));
  parent->transform()->localScale({4, 1, 1});
  auto* bar = Make<BoxCollider>("bar", Vector3::zero(), parent->transform());

  // Along the bar's long axis (parent x = world (cos45, 0, -sin45)), the box reaches 2 from the centre.
  const Vector3 axis = (parent->transform()->rotation() * Vector3::right()).normalized();
  RaycastHit hit;
  // The ray starts 5 from the centre and the bar reaches 2, so it travels 3. It runs along -axis,
  // so the face it meets has the normal +axis.
  ASSERT_TRUE(Physics::Raycast(Vector3(10, 0, 0) + axis * 5.0f, -axis, hit));
  EXPECT_EQ(hit.collider, bar);
  EXPECT_NEAR(hit.distance, 3.0f, 1e-4f);
  ExpectNear(hit.normal, axis);
  // Across it, half a unit.
  const Vector3 across = (parent->transform()->rotation() * Vector3::forward()).normalized();
  ASSERT_TRUE(Physics::Raycast(Vector3(10, 0, 0) + across * 5.0f, -across, hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
  ExpectNear(hit.normal, across);
  // A ray that would hit the axis-aligned box holding the bar but misses the bar itself.
  const Bounds b = bar->bounds();
  // The bounds reach (2 + 0.5) * cos45, about 1.77, from the centre in x and z. The bar runs
  // towards +x and -z, so the +x, +z corner is empty space, about 2.4 away from the centre across
  // a bar only half a unit deep.
  const Vector3 corner(b.max().x - 0.05f, 0, b.max().z - 0.05f);
  EXPECT_TRUE(b.Contains(corner));
  EXPECT_FALSE(Physics::Raycast(corner + Vector3(0, 5, 0), Vector3::down()));
}

TEST_F(PhysicsQuery, PicksTheRightPieceAmongRotatedScaledSiblings) {
  // A table root turned upside down and halved, with pieces in a row on it.
  GameObject* table = GameObject::Create("table");
  table->transform()->rotation(Quaternion::Euler(180, 30, 0));
  table->transform()->localScale({0.5f, 0.5f, 0.5f});
  BoxCollider* pieces[5];
  for (int i = 0; i < 5; ++i) {
    // A local spacing of 3 becomes 1.5 in the world, and a width of 2 becomes 1. That leaves a gap
    // of half a unit between pieces.
    pieces[i] = Make<BoxCollider>("piece", {static_cast<float>(i) * 3.0f, 0, 0}, table->transform());
    pieces[i]->size({2, 1, 2});
  }
  for (int i = 0; i < 5; ++i) {
    const Vector3 centre = pieces[i]->transform()->position();
    RaycastHit hit;
    // The small sideways offset is about 0.22 long, less than the half width of 0.5, so the ray
    // stays over its own piece whatever the table's yaw.
    ASSERT_TRUE(Physics::Raycast(centre + Vector3(0.2f, 10, 0.1f), Vector3::down(), hit)) << i;
    EXPECT_EQ(hit.collider, pieces[i]) << i;
    // The piece is 1 * 0.5 high, so its upper face is 0.25 above the centre. The normal must be
    // world up even though the table's own up axis points down.
    EXPECT_NEAR(hit.distance, 10 - 0.25f, 1e-4f) << i;
    ExpectNear(hit.normal, Vector3::up());
  }
}

TEST_F(PhysicsQuery, SpheresAndCapsulesFollowTheirScale) {
  GameObject* root = GameObject::Create("root");
  root->transform()->localScale({1, 3, 2});
  auto* sphere = Make<SphereCollider>("sphere", {0, 0, 10}, root->transform());
  sphere->radius(1);  // radius grows with the largest axis: 3
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vector3(0, 0, 0), Vector3::forward(), hit));
  EXPECT_EQ(hit.collider, sphere);
  EXPECT_NEAR(hit.distance, 20 - 3.0f, 1e-4f);
  ExpectNear(hit.normal, {0, 0, -1});

  // Only the component is destroyed, so the root and its scale stay for the capsule. A frame is
  // stepped before the next cast because the capsule goes in at the same place.
  Object::Destroy(sphere);
  StepFrames(1);
  // A capsule along y: height 2 scaled by 3 = 6, radius 0.5 by max(1, 2) = 1.
  auto* cap = Make<CapsuleCollider>("capsule", {0, 0, 10}, root->transform());
  ASSERT_TRUE(Physics::Raycast(Vector3(0, 100, 20), Vector3::down(), hit));
  EXPECT_EQ(hit.collider, cap);
  EXPECT_NEAR(hit.distance, 100 - 3.0f, 1e-4f);  // the top of the upper cap
  // With a half height of 3 and a radius of 1, the straight part of the capsule covers y from -2
  // to 2. A ray at y = 1.5 therefore meets the side at x = -1, after 9 units.
  ASSERT_TRUE(Physics::Raycast(Vector3(-10, 1.5f, 20), Vector3::right(), hit));
  EXPECT_NEAR(hit.distance, 9.0f, 1e-4f);  // the body's side
  ExpectNear(hit.normal, {-1, 0, 0});
  // The side ends at z = 20 + 1 = 21, so this ray passes just 0.01 outside it.
  EXPECT_FALSE(Physics::Raycast(Vector3(-10, 1.5f, 21.01f), Vector3::right()));
  EXPECT_NEAR(cap->bounds().size().y, 6.0f, 1e-4f);
}

TEST_F(PhysicsQuery, LayerMasksTriggersDisabledAndInactive) {
  auto* front = Make<BoxCollider>("front", {0, 0, 2});
  auto* back = Make<BoxCollider>("back", {0, 0, 6});
  front->gameObject()->layer(8);
  RaycastHit hit;
  // The mask has one bit per layer. Clearing bit 8 hides the front box and lets the ray go on to
  // the back one; the next cast keeps only bit 8.
  ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit, Physics::kInfinity, ~(1 << 8)));
  EXPECT_EQ(hit.collider, back);
  ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit, Physics::kInfinity, 1 << 8));
  EXPECT_EQ(hit.collider, front);
  // "Ignore Raycast" is left out by default.
  front->gameObject()->layer(2);
  ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit));
  EXPECT_EQ(hit.collider, back);
  front->gameObject()->layer(0);

  front->isTrigger(true);
  // The global switch counts only under UseGlobal. The last two rows set it against the explicit
  // choice, so Ignore must skip the trigger while the switch is on, and Collide must hit it while
  // the switch is off.
  struct Case {
    QueryTriggerInteraction q;
    bool global;
    Collider* expected;
  } cases[] = {
      {QueryTriggerInteraction::UseGlobal, true, front},
      {QueryTriggerInteraction::UseGlobal, false, back},
      {QueryTriggerInteraction::Ignore, true, back},
      {QueryTriggerInteraction::Collide, false, front},
  };
  for (const auto& c : cases) {
    Physics::queriesHitTriggers(c.global);
    ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit, Physics::kInfinity,
                                 Physics::DefaultRaycastLayers, c.q));
    EXPECT_EQ(hit.collider, c.expected) << static_cast<int>(c.q) << c.global;
  }
  // The switch is static and would carry over into later casts, so it goes back to true here.
  Physics::queriesHitTriggers(true);
  front->isTrigger(false);

  front->enabled(false);
  ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit));
  EXPECT_EQ(hit.collider, back);
  // The collider is enabled again first, so that the miss below can come only from the inactive
  // object.
  front->enabled(true);
  front->gameObject()->SetActive(false);
  ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit));
  EXPECT_EQ(hit.collider, back);
}

TEST_F(PhysicsQuery, DegenerateRaysHitNothing) {
  Make<BoxCollider>("box", {0, 0, 2});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // This ordinary cast shows that the box can be reached, so the misses that follow are due to
  // their input and not to an empty path.
  EXPECT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward()));
  EXPECT_FALSE(Physics::Raycast(Vector3::zero(), Vector3::forward(), -1.0f));
  EXPECT_FALSE(Physics::Raycast(Vector3::zero(), Vector3::forward(), nan));
  EXPECT_FALSE(Physics::Raycast(Vector3::zero(), Vector3::zero()));
  EXPECT_FALSE(Physics::Raycast(Vector3::zero(), Vector3(nan, 0, 1)));
  EXPECT_FALSE(Physics::Raycast(Vector3(nan, 0, 0), Vector3::forward()));
  EXPECT_TRUE(Physics::RaycastAll(Vector3::zero(), Vector3::forward(), -5.0f).empty());
  EXPECT_TRUE(Physics::RaycastAll(Vector3::zero(), Vector3::zero()).empty());
  // Equal end points leave a segment with no length and so no direction to cast along.
  EXPECT_FALSE(Physics::Linecast({0, 0, 1}, {0, 0, 1}));
  // A ray from inside the box does not hit it.
  EXPECT_FALSE(Physics::Raycast(Vector3(0, 0, 2), Vector3::forward()));
}

TEST_F(PhysicsQuery, LinecastStopsAtTheSegmentEnd) {
  auto* box = Make<BoxCollider>("box", {0, 0, 5});
  RaycastHit hit;
  // The front face is at 4.5. A segment ending at 4.4 falls short of it and one ending at 4.6
  // crosses it.
  EXPECT_FALSE(Physics::Linecast({0, 0, 0}, {0, 0, 4.4f}));
  ASSERT_TRUE(Physics::Linecast({0, 0, 0}, {0, 0, 4.6f}, hit));
  EXPECT_EQ(hit.collider, box);
  EXPECT_NEAR(hit.distance, 4.5f, 1e-5f);
  // Cast from the other side, the segment meets the face at z = 5.5, so the normal points along
  // +z.
  ASSERT_TRUE(Physics::Linecast({0, 0, 10}, {0, 0, 0}, hit));
  ExpectNear(hit.normal, {0, 0, 1});
}

// No frame is stepped between a change and the cast after it, so a query has to pick up moves, new
// sizes and removals by itself.
TEST_F(PhysicsQuery, MovingRemovingAndReshapingAreSeenByTheNextCast) {
  auto* box = Make<BoxCollider>("box", {0, 0, 5});
  EXPECT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward()));
  box->transform()->position({0, 10, 5});
  EXPECT_FALSE(Physics::Raycast(Vector3::zero(), Vector3::forward()));
  // Centred on y = 10 with a height of 30, the box covers y from -5 to 25 and so crosses the ray
  // at y = 0 again.
  box->size({1, 30, 1});
  EXPECT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward()));
  Object::DestroyImmediate(box->gameObject());
  EXPECT_FALSE(Physics::Raycast(Vector3::zero(), Vector3::forward()));
  // A copy of a tree brings its colliders with it.
  auto* orig = Make<SphereCollider>("ball", {0, 0, 5});
  GameObject* copy = Object::Instantiate(orig->gameObject());
  // The copy goes in front of the original, at 3 instead of 5, so it can be the nearest hit only
  // if it has a working collider of its own.
  copy->transform()->position({0, 0, 3});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit));
  EXPECT_EQ(hit.collider->gameObject(), copy);
}

TEST_F(PhysicsQuery, ManyCollidersMatchBruteForce) {
  // The broad phase must find exactly what testing every collider finds.
  std::vector<Collider*> all;
  for (int i = 0; i < 400; ++i) {
    // The remainders spread the shapes over a fixed grid, so each run tests the same scene. The
    // three moduli 20, 13 and 17 share no factor, so no two of the 400 shapes get the same
    // position.
    const float x = static_cast<float>((i * 37) % 20) - 10.0f;
    const float y = static_cast<float>((i * 11) % 13) - 6.0f;
    const float z = static_cast<float>((i * 7) % 17);
    GameObject* go = GameObject::Create("c");
    go->transform()->position({x, y, z});
    go->transform()->rotation(Quaternion::Euler(static_cast<float>(i * 13), static_cast<float>(i * 7), 0));
    if (i % 3 == 0) {
      all.push_back(go->AddComponent<SphereCollider>());
    } else if (i % 3 == 1) {
      all.push_back(go->AddComponent<CapsuleCollider>());
      static_cast<CapsuleCollider*>(all.back())->radius(0.3f);
    } else {
      all.push_back(go->AddComponent<BoxCollider>());
      static_cast<BoxCollider*>(all.back())->size({0.5f, 2, 0.7f});
    }
  }
  // Casts 200 fixed rays and compares the scene query with a plain loop over the colliders. A
  // failed ASSERT returns from this lambda only, so the second stage still runs; the stage name in
  // the message tells them apart.
  auto check = [&](const char* stage) {
    int hits = 0;
    for (int r = 0; r < 200; ++r) {
      const Vector3 o(static_cast<float>(r % 9) - 4.0f, static_cast<float>(r % 5) - 2.0f, -5.0f);
      const Vector3 d = Vector3(std::sin(r * 0.37f) * 0.5f, std::cos(r * 0.91f) * 0.3f, 1.0f).normalized();
      const Ray ray(o, d);
      float best = Physics::kInfinity;
      Collider* expected = nullptr;
      for (Collider* c : all) {
        RaycastHit h;
        if (c->Raycast(ray, h, Physics::kInfinity) && h.distance < best) {
          best = h.distance;
          expected = c;
        }
      }
      RaycastHit hit;
      const bool got = Physics::Raycast(ray, hit);
      ASSERT_EQ(got, expected != nullptr) << stage << " ray " << r;
      if (got) {
        ++hits;
        // Only the distance is compared. Where shapes overlap, two of them can be hit at nearly
        // the same distance, and either is a fair answer.
        EXPECT_NEAR(hit.distance, best, 1e-4f) << stage << " ray " << r;
      }
    }
    // Two empty results also agree, so a minimum number of real hits keeps the comparison from
    // passing on misses alone.
    EXPECT_GT(hits, 50) << stage;
  };
  check("built");
  // Moving half of them refits the tree; the answers must still agree.
  for (size_t i = 0; i < all.size(); i += 2) {
    Transform* t = all[i]->transform();
    t->position(t->position() + Vector3(0.7f, -0.4f, 1.5f));
  }
  check("moved");
}

TEST_F(PhysicsQuery, NonAllocKeepsTheNearestHitsInItsBuffer) {
  for (int i = 0; i < 5; ++i) Make<BoxCollider>("b", {0, 0, 3.0f + 2.0f * static_cast<float>(i)});
  // The size of the vector is the capacity. The five front faces lie at 2.5, 4.5, 6.5, 8.5 and
  // 10.5, and the last two have to be dropped.
  std::vector<RaycastHit> buf(3);
  ASSERT_EQ(Physics::RaycastNonAlloc(Ray(Vector3::zero(), Vector3::forward()), buf), 3);
  EXPECT_NEAR(buf[0].distance, 2.5f, 1e-5f);
  EXPECT_NEAR(buf[1].distance, 4.5f, 1e-5f);
  EXPECT_NEAR(buf[2].distance, 6.5f, 1e-5f);
}

TEST_F(PhysicsQuery, RigidbodyOwnsTheHitTransform) {
  GameObject* body = GameObject::Create("body");
  auto* rb = body->AddComponent<Rigidbody>();
  rb->isKinematic(true);
  // The collider sits on a child that has no body of its own, so the attached body is found on the
  // parent. The hit then reports the body's transform, not the child's.
  auto* box = Make<BoxCollider>("part", {0, 0, 4}, body->transform());
  EXPECT_EQ(box->attachedRigidbody(), rb);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit));
  EXPECT_EQ(hit.rigidbody(), rb);
  EXPECT_EQ(hit.transform(), body->transform());
  EXPECT_TRUE(rb->useGravity());
  rb->freezeRotation(true);
  EXPECT_EQ(rb->constraints(), RigidbodyConstraints::FreezeRotation);
}

}  // namespace
