/*
 * Checks the axis-aligned box, the ray and the plane with small whole numbers that can be worked
 * out by hand. A box is stored as centre and half sizes, while its corners and full size are
 * derived from these, so the tests change one view and read another. Ray queries return whether
 * they hit and write the distance to an output argument. Results are compared exactly where the
 * arithmetic allows it, and with a tolerance for ray hits on boxes.
 */
#include "platform/engine/Bounds.h"

#include <gtest/gtest.h>

#include "platform/engine/Plane.h"

namespace engine {
namespace {

TEST(BoundsTest, SizeMinMax) {
  // The constructor takes the centre and the full size, so the size (2, 4, 6) is kept as extents
  // (1, 2, 3).
  Bounds b({1, 2, 3}, {2, 4, 6});
  EXPECT_EQ(b.extents, Vector3(1, 2, 3));
  EXPECT_EQ(b.min(), Vector3(0, 0, 0));
  EXPECT_EQ(b.max(), Vector3(2, 4, 6));
  b.SetMinMax({-1, -1, -1}, {1, 3, 5});
  EXPECT_EQ(b.center, Vector3(0, 1, 2));
  EXPECT_EQ(b.size(), Vector3(2, 4, 6));
  // Setting one corner leaves the opposite one in place and moves the centre: from -1 to 3 is a
  // width of 4.
  b.max({3, 3, 5});
  EXPECT_EQ(b.min(), Vector3(-1, -1, -1));
  EXPECT_EQ(b.size(), Vector3(4, 4, 6));
  // The amount is added to the full size, so each face moves out by half of it, here 1.
  b.Expand(2);
  EXPECT_EQ(b.size(), Vector3(6, 6, 8));
}

TEST(BoundsTest, ContainsIncludesFaces) {
  Bounds b(Vector3::zero(), {2, 2, 2});
  const std::pair<Vector3, bool> cases[] = {
      {{0, 0, 0}, true}, {{1, 1, 1}, true}, {{-1, 0, 0.5f}, true}, {{1.01f, 0, 0}, false}, {{0, -2, 0}, false},
  };
  for (auto [p, in] : cases) EXPECT_EQ(b.Contains(p), in) << p;
}

TEST(BoundsTest, EncapsulateAndIntersects) {
  // A box of zero size still contains its centre, so the origin remains part of the result: min z
  // stays 0 although the points have z 0 and 1.
  Bounds b(Vector3::zero(), Vector3::zero());
  b.Encapsulate(Vector3(2, -1, 0));
  b.Encapsulate(Vector3(-1, 3, 1));
  EXPECT_EQ(b.min(), Vector3(-1, -1, 0));
  EXPECT_EQ(b.max(), Vector3(2, 3, 1));
  // The added box spans x 9 to 11 and y and z -1 to 1, which moves max x to 11 and min z to -1.
  b.Encapsulate(Bounds({10, 0, 0}, {2, 2, 2}));
  EXPECT_EQ(b.max(), Vector3(11, 3, 1));
  EXPECT_EQ(b.min(), Vector3(-1, -1, -1));

  Bounds a(Vector3::zero(), {2, 2, 2});
  EXPECT_TRUE(a.Intersects(Bounds({1.5f, 0, 0}, {1, 1, 1})));
  EXPECT_TRUE(a.Intersects(Bounds({2, 0, 0}, {2, 2, 2})));  // touching
  EXPECT_FALSE(a.Intersects(Bounds({3.1f, 0, 0}, {2, 2, 2})));
  EXPECT_FALSE(a.Intersects(Bounds({0, 0, -5}, {1, 1, 1})));
}

TEST(BoundsTest, ClosestPointAndDistance) {
  Bounds b(Vector3::zero(), {2, 2, 2});
  EXPECT_EQ(b.ClosestPoint({0.5f, 0, 0}), Vector3(0.5f, 0, 0));
  EXPECT_EQ(b.ClosestPoint({5, 0.5f, -3}), Vector3(1, 0.5f, -1));
  // The point lies 3 beyond the face in x and 4 in y; the squares are added without taking a root.
  EXPECT_EQ(b.SqrDistance({4, 5, 0}), 9.0f + 16.0f);
  EXPECT_EQ(b.SqrDistance({0, 0, 0}), 0.0f);
}

// The distance is compared only when a hit is expected, so it is a filler in the cases that miss.
struct RayCase {
  Vector3 origin, direction;
  bool hit;
  float distance;
};

TEST(BoundsTest, IntersectRay) {
  Bounds b(Vector3::zero(), {2, 2, 2});
  // A start inside the box hits at distance 0, a ray running along a face counts as a hit, and one
  // with no direction misses. The diagonal goes from (-5, -5) to the corner (-1, -1), a length of
  // sqrt(16 + 16).
  const RayCase cases[] = {
      {{0, 0, -5}, Vector3::forward(), true, 4},
      {{0, 0, -5}, Vector3::back(), false, 0},
      {{0, 0, 0}, Vector3::up(), true, 0},
      {{3, 0, -5}, Vector3::forward(), false, 0},
      {{-5, -5, 0}, {1, 1, 0}, true, std::sqrt(32.0f)},
      {{0, 5, 0}, {0, -1, 0}, true, 4},
      {{1, 0, -5}, Vector3::forward(), true, 4},
      {{0, 0, 5}, {0, 0, 0}, false, 0},
  };
  for (const auto& c : cases) {
    float d = -1;
    EXPECT_EQ(b.IntersectRay(Ray(c.origin, c.direction), d), c.hit) << c.origin << c.direction;
    if (c.hit) {
      EXPECT_NEAR(d, c.distance, 1e-4f) << c.origin << c.direction;
    }
  }
}

TEST(BoundsTest, RayAndPlane) {
  // The direction is normalised on construction, so GetPoint(2) goes two units and not twenty.
  Ray r({0, 5, 0}, {0, -10, 0});
  EXPECT_EQ(r.direction(), Vector3::down());
  EXPECT_EQ(r.GetPoint(2), Vector3(0, 3, 0));

  // The normal is scaled to length 1, and distance is minus its dot product with the point, here
  // -1.
  Plane ground(Vector3::up() * 3.0f, Vector3(0, 1, 0));
  EXPECT_EQ(ground.normal, Vector3::up());
  EXPECT_EQ(ground.distance, -1.0f);
  EXPECT_EQ(ground.GetDistanceToPoint({7, 4, 2}), 3.0f);
  EXPECT_TRUE(ground.GetSide({0, 2, 0}));
  EXPECT_FALSE(ground.GetSide({0, 0, 0}));
  EXPECT_EQ(ground.ClosestPointOnPlane({3, 9, 4}), Vector3(3, 1, 4));

  float enter = 0;
  EXPECT_TRUE(ground.Raycast(r, enter));
  EXPECT_EQ(enter, 4.0f);
  EXPECT_FALSE(ground.Raycast(Ray({0, 5, 0}, Vector3::up()), enter));
  EXPECT_EQ(enter, -4.0f);  // behind the origin
  EXPECT_FALSE(ground.Raycast(Ray({0, 5, 0}, Vector3::right()), enter));
  EXPECT_EQ(enter, 0.0f);  // parallel

  // The order of the corners sets the normal: (0, 0, 1) cross (1, 0, 0) points up.
  Plane tri({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
  EXPECT_EQ(tri.normal, Vector3::up());
  EXPECT_EQ(tri.flipped().normal, Vector3::down());
}

}  // namespace
}  // namespace engine
