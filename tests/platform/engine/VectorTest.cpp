/*
 * Pins down the arithmetic and geometry of the vector types with small worked inputs. Most checks
 * use the vectors' own approximate equality, which the first test establishes; results that go
 * through angles or repeated steps are compared with an explicit tolerance instead. Degenerate
 * input, such as zero vectors, opposite directions and a zero time step, is checked alongside the
 * ordinary cases.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/engine/Vector4.h"
#include "support/MathExpect.h"

namespace engine {
namespace {

// Each pair brackets the tolerance: a difference of about 0.000001 in one component still counts
// as equal, while 0.0001 (0.001 for Vector4) does not.
TEST(VectorTest, EqualityIsApproximate) {
  EXPECT_EQ(Vector3(1, 2, 3), Vector3(1, 2, 3.000001f));
  EXPECT_NE(Vector3(1, 2, 3), Vector3(1, 2, 3.0001f));
  EXPECT_EQ(Vector2(1, 2), Vector2(1.000001f, 2));
  EXPECT_NE(Vector2(1, 2), Vector2(1.0001f, 2));
  EXPECT_EQ(Vector4(1, 2, 3, 4), Vector4(1, 2, 3, 4.000001f));
  EXPECT_NE(Vector4(1, 2, 3, 4), Vector4(1, 2, 3, 4.001f));
}

TEST(VectorTest, ArithmeticAndIndexing) {
  Vector3 v{1, 2, 3};
  EXPECT_EQ(v + Vector3(1, 1, 1), Vector3(2, 3, 4));
  EXPECT_EQ(v - Vector3(1, 1, 1), Vector3(0, 1, 2));
  EXPECT_EQ(v * 2.0f, Vector3(2, 4, 6));
  EXPECT_EQ(2.0f * v, Vector3(2, 4, 6));
  EXPECT_EQ(v / 2.0f, Vector3(0.5f, 1, 1.5f));
  EXPECT_EQ(-v, Vector3(-1, -2, -3));
  v[1] = 5;
  EXPECT_EQ(v.y, 5.0f);
  // Indices are checked at both ends, so a bad one throws and does not touch a neighbouring
  // component.
  EXPECT_THROW(v[3] = 1, std::out_of_range);
  EXPECT_THROW((void)Vector2()[-1], std::out_of_range);
  EXPECT_EQ(Vector2(2, 3) * Vector2(4, 5), Vector2(8, 15));
  EXPECT_EQ(Vector3(Vector2(1, 2)), Vector3(1, 2, 0));
  EXPECT_EQ(Vector2(Vector3(1, 2, 3)), Vector2(1, 2));
  EXPECT_EQ(Vector4(Vector3(1, 2, 3)).xyz(), Vector3(1, 2, 3));
  EXPECT_EQ(Vector3(1, 2, 3).ToString(), "(1.0, 2.0, 3.0)");
}

TEST(VectorTest, MagnitudeAndNormalize) {
  EXPECT_FLOAT_EQ(Vector3(3, 4, 0).magnitude(), 5.0f);
  EXPECT_FLOAT_EQ(Vector3(3, 4, 0).sqrMagnitude(), 25.0f);
  EXPECT_EQ(Vector3(0, 0, 5).normalized(), Vector3::forward());
  // A vector this short has no dependable direction, so normalizing gives zero and not a unit
  // vector along x.
  EXPECT_EQ(Vector3(1e-6f, 0, 0).normalized(), Vector3::zero());
  Vector2 v{0, -3};
  v.Normalize();
  EXPECT_EQ(v, Vector2::down());
  EXPECT_EQ(Vector4(0, 0, 0, 2).normalized(), Vector4(0, 0, 0, 1));
}

TEST(VectorTest, DotCrossAndBasis) {
  EXPECT_EQ(Vector3::Dot({1, 2, 3}, {4, 5, 6}), 32.0f);
  // Left-handed basis: right x up = forward.
  EXPECT_EQ(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward());
  EXPECT_EQ(Vector3::Cross(Vector3::up(), Vector3::forward()), Vector3::right());
  EXPECT_EQ(Vector3::left(), -Vector3::right());
  EXPECT_EQ(Vector3::back(), -Vector3::forward());
  EXPECT_EQ(Vector3::down(), -Vector3::up());
}

struct AngleCase {
  Vector3 from, to;
  float angle;
};

// A zero vector has no direction and yields 0. The last case is off the exact opposite by
// atan(0.0001), about 0.0057 degrees, which stays within the 0.01 allowed.
TEST(VectorTest, Angles) {
  const AngleCase cases[] = {
      {Vector3::forward(), Vector3::right(), 90},
      {Vector3::forward(), Vector3::back(), 180},
      {{1, 1, 0}, {1, 0, 0}, 45},
      {{2, 0, 0}, {5, 0, 0}, 0},
      {Vector3::zero(), Vector3::up(), 0},
      {{1, 0, 0}, {-1, 1e-4f, 0}, 180},
  };
  for (const auto& c : cases) EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.angle, 0.01f) << c.from << c.to;
  // The axis decides the sign: about up, turning from forward to right is positive and to left
  // negative. In 2D the counterclockwise turn, right to up, is the positive one.
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90, 1e-3f);
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::left(), Vector3::up()), -90, 1e-3f);
  EXPECT_NEAR(Vector2::Angle(Vector2::right(), Vector2::up()), 90, 1e-3f);
  EXPECT_NEAR(Vector2::SignedAngle(Vector2::right(), Vector2::up()), 90, 1e-3f);
  EXPECT_NEAR(Vector2::SignedAngle(Vector2::up(), Vector2::right()), -90, 1e-3f);
}

TEST(VectorTest, InterpolationAndMovement) {
  Vector3 a{0, 0, 0}, b{10, 20, 30};
  EXPECT_EQ(Vector3::Lerp(a, b, 0.5f), Vector3(5, 10, 15));
  // Lerp holds t at 1, so 1.5 stops at b; LerpUnclamped carries on to 1.5 times the way.
  EXPECT_EQ(Vector3::Lerp(a, b, 1.5f), b);
  EXPECT_EQ(Vector3::LerpUnclamped(a, b, 1.5f), Vector3(15, 30, 45));
  EXPECT_EQ(Vector3::MoveTowards(a, Vector3(10, 0, 0), 3), Vector3(3, 0, 0));
  // A step longer than the remaining distance lands on the target and does not overshoot.
  EXPECT_EQ(Vector3::MoveTowards(a, Vector3(10, 0, 0), 30), Vector3(10, 0, 0));
  EXPECT_EQ(Vector2::MoveTowards({0, 0}, {0, 10}, 4), Vector2(0, 4));
  EXPECT_EQ(Vector3::Distance({1, 0, 0}, {4, 4, 0}), 5.0f);
  EXPECT_EQ(Vector3::ClampMagnitude({0, 10, 0}, 2), Vector3(0, 2, 0));
  EXPECT_EQ(Vector3::ClampMagnitude({0, 1, 0}, 2), Vector3(0, 1, 0));
  EXPECT_EQ(Vector3::Min({1, 5, 3}, {4, 2, 6}), Vector3(1, 2, 3));
  EXPECT_EQ(Vector3::Max({1, 5, 3}, {4, 2, 6}), Vector3(4, 5, 6));
  EXPECT_EQ(Vector3::Scale({1, 2, 3}, {2, 3, 4}), Vector3(2, 6, 12));
}

TEST(VectorTest, Slerp) {
  // Directions turn evenly, lengths are lerped.
  ExpectNear(Vector3::Slerp(Vector3::forward(), Vector3::right(), 0.5f), Vector3(1, 0, 1).normalized());
  ExpectNear(Vector3::Slerp(Vector3::forward(), Vector3::right() * 3.0f, 1.0f), Vector3(3, 0, 0));
  ExpectNear(Vector3::Slerp(Vector3::forward(), Vector3::right() * 3.0f, 0.0f), Vector3::forward());
  // Opposite directions leave the plane of the turn open, so only what holds for any choice is
  // checked: unit length and a right angle to the start.
  Vector3 mid = Vector3::Slerp(Vector3::forward(), Vector3::back(), 0.5f);
  EXPECT_NEAR(mid.magnitude(), 1.0f, 1e-4f);
  EXPECT_NEAR(Vector3::Dot(mid, Vector3::forward()), 0.0f, 1e-4f);
  // With a zero end there is no angle to turn through, and the result is the plain halfway point.
  ExpectNear(Vector3::Slerp(Vector3::zero(), Vector3::up(), 0.5f), Vector3(0, 0.5f, 0));
  // Angle and length have separate limits: a turn of 45 out of 90 degrees, and a length going from
  // 1 towards 2 by at most 0.5, giving 1.5.
  ExpectNear(Vector3::RotateTowards(Vector3::forward(), Vector3::right() * 2.0f, Mathf::PI / 4, 0.5f),
             Vector3(1, 0, 1).normalized() * 1.5f);
}

TEST(VectorTest, ProjectReflect) {
  // The length of the second vector must not matter: the dot product 8 over the squared length 4
  // gives 2, and 2 times (0, 2, 0) is (0, 4, 0).
  EXPECT_EQ(Vector3::Project({3, 4, 5}, {0, 2, 0}), Vector3(0, 4, 0));
  EXPECT_EQ(Vector3::Project({3, 4, 5}, Vector3::zero()), Vector3::zero());
  EXPECT_EQ(Vector3::ProjectOnPlane({3, 4, 5}, Vector3::up()), Vector3(3, 0, 5));
  EXPECT_EQ(Vector3::Reflect({1, -1, 0}, Vector3::up()), Vector3(1, 1, 0));
  EXPECT_EQ(Vector2::Reflect({1, -1}, Vector2::up()), Vector2(1, 1));
  EXPECT_EQ(Vector2::Perpendicular({1, 0}), Vector2(0, 1));
  Vector3 n{0, 3, 0}, t{1, 1, 0};
  // Both arguments are changed in place. n becomes a unit vector first; t then loses its part
  // along n, (1, 1, 0) to (1, 0, 0), and is normalized.
  Vector3::OrthoNormalize(n, t);
  EXPECT_EQ(n, Vector3::up());
  EXPECT_EQ(t, Vector3::right());
}

TEST(VectorTest, SmoothDampConverges) {
  Vector3 velocity;
  Vector3 pos;
  const Vector3 target{5, -3, 2};
  float lastDistance = Vector3::Distance(pos, target);
  // 240 frames of 1/60 second make 4 seconds, 16 times the smoothing time. The distance may never
  // grow on the way, so overshooting fails too.
  for (int frame = 0; frame < 240; ++frame) {
    pos = Vector3::SmoothDamp(pos, target, velocity, 0.25f, Mathf::Infinity, 1.0f / 60.0f);
    float d = Vector3::Distance(pos, target);
    ASSERT_LE(d, lastDistance + 1e-6f);
    lastDistance = d;
  }
  ExpectNear(pos, target, 1e-3f);

  // Speed limit per step.
  velocity = Vector3::zero();
  // The target is 100 away, but a top speed of 2 over half a second allows a move of 1 at most.
  Vector3 p2 = Vector3::SmoothDamp(Vector3::zero(), Vector3(100, 0, 0), velocity, 0.1f, 2.0f, 0.5f);
  EXPECT_LE(p2.magnitude(), 2.0f * 0.5f + 1e-4f);

  Vector2 v2;
  // With no time passing the position must stay put, and the velocity must not turn into NaN
  // through a division by zero.
  Vector2 q = Vector2::SmoothDamp({0, 0}, {1, 1}, v2, 0.1f, Mathf::Infinity, 0.0f);
  EXPECT_EQ(q, Vector2(0, 0));
  EXPECT_FALSE(std::isnan(v2.x));
}

}  // namespace
}  // namespace engine
