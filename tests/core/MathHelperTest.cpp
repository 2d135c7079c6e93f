/*
 * Checks the MathHelper functions at their boundaries: sentinel positions, tolerances, throw
 * formulas, horizontal directions and zero padding. The tests pass literal values straight to
 * static functions and compare exactly, or with float tolerance where rounding can occur. They
 * share one piece of state, the engine's physics gravity, from which MathHelper::Gravity is
 * derived. The last test changes that gravity and must restore it, because other tests expect the
 * default.
 */
#include "core/MathHelper.h"
#include "platform/engine/Physics.h"

#include <gtest/gtest.h>

using engine::Vector2;
using engine::Vector3;

namespace {

TEST(MathHelper, SentinelsAreTheNoPositionValues) {
  EXPECT_EQ(MathHelper::Invalid3.x, -10000.0f);
  EXPECT_EQ(MathHelper::Invalid3.y, -10000.0f);
  EXPECT_EQ(MathHelper::Invalid3.z, -10000.0f);
  EXPECT_EQ(MathHelper::Invalid2.x, -10000.0f);
  EXPECT_EQ(MathHelper::Invalid2.y, -10000.0f);
  EXPECT_TRUE(MathHelper::IsInvalid(MathHelper::Invalid3));
  EXPECT_TRUE(MathHelper::IsInvalid(MathHelper::Invalid2));
}

// The 3D test accepts anything at or below -9999 on every axis; the 2D test only values within
// 0.01 of the sentinel.
TEST(MathHelper, InvalidTestsDifferBetweenThreeAndTwoDimensions) {
  // One axis above the limit makes a position valid: the third case has z at 0, the fourth has x
  // at -9998.9.
  const struct {
    Vector3 v;
    bool invalid;
  } cases3[] = {
      {{-9999.0f, -9999.0f, -9999.0f}, true},
      {{-50000.0f, -12000.0f, -9999.0f}, true},
      {{-10000.0f, -10000.0f, 0.0f}, false},
      {{-9998.9f, -10000.0f, -10000.0f}, false},
  };
  for (const auto& c : cases3)
    EXPECT_EQ(MathHelper::IsInvalid(c.v), c.invalid) << c.v.x << "," << c.v.y << "," << c.v.z;

  // The first case is 0.005 off the sentinel on both axes. The last would count as invalid under
  // the 3D rule but is far outside the 2D tolerance.
  const struct {
    Vector2 v;
    bool invalid;
  } cases2[] = {
      {{-10000.005f, -9999.995f}, true},
      {{-10001.0f, -10000.0f}, false},
      {{-10000.0f, -9999.0f}, false},
      {{-20000.0f, -20000.0f}, false},
  };
  for (const auto& c : cases2) EXPECT_EQ(MathHelper::IsInvalid(c.v), c.invalid) << c.v.x << "," << c.v.y;
}

TEST(MathHelper, ZeroAndEqualityToleranceBoundaries) {
  EXPECT_TRUE(MathHelper::IsZore(Vector3(1e-8f, -1e-8f, 0.0f)));
  EXPECT_FALSE(MathHelper::IsZore(Vector3(2e-8f, 0.0f, 0.0f)));
  EXPECT_FALSE(MathHelper::IsZore(Vector3(0.0f, 0.0f, -2e-8f)));
  EXPECT_TRUE(MathHelper::IsZore(Vector2(-1e-8f, 1e-8f)));
  EXPECT_FALSE(MathHelper::IsZore(Vector2(0.0f, 3e-8f)));

  // The tolerance applies to each axis, not to the distance: this offset is about 0.156 long and
  // still counts as equal. A difference of 0.1 on one axis is already too much.
  EXPECT_TRUE(MathHelper::Vector3Equal({0, 0, 0}, {0.09f, -0.09f, 0.09f}));
  EXPECT_FALSE(MathHelper::Vector3Equal({0, 0, 0}, {0.1f, 0.0f, 0.0f}));
  EXPECT_FALSE(MathHelper::Vector3Equal({0, 0, 0}, {0.0f, 0.0f, -0.1f}));
}

TEST(MathHelper, ParabolaFormulas) {
  EXPECT_EQ(MathHelper::Parabolic_CalulateDownTime(0.0f, -9.0f), 0.0f);
  EXPECT_EQ(MathHelper::Parabolic_CalulateDownTime(-3.0f, -9.0f), 0.0f);
  // The fall time is sqrt(2h/|g|), here sqrt(9/9) = 1. A height of zero or below gives 0 instead
  // of a root of a negative number.
  EXPECT_FLOAT_EQ(MathHelper::Parabolic_CalulateDownTime(4.5f, -9.0f), 1.0f);
  EXPECT_FLOAT_EQ(MathHelper::Parabolic_CalulateDownTime(4.5f, 9.0f), 1.0f);  // the sign of gravity does not matter
  // The rise time is v/|g|, here 18/9 = 2.
  EXPECT_FLOAT_EQ(MathHelper::Parabolic_CalulateUpTime(18.0f, -9.0f), 2.0f);
  // The speed is sqrt(2|h||g|), here sqrt(36) = 6, whatever the signs.
  EXPECT_FLOAT_EQ(MathHelper::Parabolic_CalulateVerticalSpeed(-2.0f, 9.0f), 6.0f);
  EXPECT_FLOAT_EQ(MathHelper::Parabolic_CalulateVerticalSpeed(2.0f, -9.0f), 6.0f);
  // A throw at the vertical speed for a height reaches its top in the time it takes to fall it.
  const float g = MathHelper::Gravity();
  const float v = MathHelper::Parabolic_CalulateVerticalSpeed(3.0f, g);
  EXPECT_FLOAT_EQ(MathHelper::Parabolic_CalulateUpTime(v, g), MathHelper::Parabolic_CalulateDownTime(3.0f, g));
}

TEST(MathHelper, GravityIsThreeTimesThePhysicsGravityAndPointsDown) {
  EXPECT_LT(MathHelper::Gravity(), 0.0f);
  EXPECT_FLOAT_EQ(MathHelper::Gravity(), -9.81f * 3.0f);
}

TEST(MathHelper, HorizontalDirection) {
  // Height is ignored: the offset is 3 in x and 4 in z with length 5, giving 0.6 and 0.8. Points
  // straight above each other give a zero vector, not a division by zero.
  const Vector3 d = MathHelper::GetDirByXZ({1, 5, 1}, {4, -3, 5});
  EXPECT_FLOAT_EQ(d.x, 0.6f);
  EXPECT_EQ(d.y, 0.0f);
  EXPECT_FLOAT_EQ(d.z, 0.8f);
  const Vector3 above = MathHelper::GetDirByXZ({2, 0, 3}, {2, 10, 3});
  EXPECT_EQ(above.x, 0.0f);
  EXPECT_EQ(above.y, 0.0f);
  EXPECT_EQ(above.z, 0.0f);
}

TEST(MathHelper, ZeroPaddedIntegers) {
  // The second number is a minimum width, and the minus sign counts towards it. The zeros go in
  // front of the sign: "-5" has two characters, so width 3 gives "0-5".
  const struct {
    int32_t val, n;
    const char* text;
  } cases[] = {
      {5, 2, "05"},
      {123, 2, "123"},
      {-5, 3, "0-5"},
      {0, 0, "0"},
      {7, -4, "7"},
      {42, 5, "00042"},
      {-2147483647 - 1, 12, "0-2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(MathHelper::intToString(c.val, c.n), c.text) << c.val << " " << c.n;
}

}  // namespace

// Gravity is read anew on each call, so -2 becomes -6 at once. The reset is needed because the
// setting outlives the test.
TEST(MathHelper, GravityFollowsThePhysicsSetting) {
  engine::Physics::SetGravity({0.0f, -2.0f, 0.0f});
  EXPECT_FLOAT_EQ(MathHelper::Gravity(), -6.0f);
  engine::Physics::Reset();
  EXPECT_FLOAT_EQ(MathHelper::Gravity(), -9.81f * 3.0f);
}
