/*
 * Checks quaternion construction, conversion, interpolation and composition, with angles in
 * degrees. Expected results are known axis directions, hand-worked angles or a second way of
 * building the same rotation. Since q and -q describe one rotation, and several sets of Euler
 * angles can too, results are largely compared as rotations or by what they do to a vector, not by
 * their components. Zero vectors, opposite directions and poses near straight up or down have
 * cases of their own, because the usual formulas break down there.
 */
#include "platform/engine/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/MathExpect.h"

namespace engine {
namespace {

struct RotateCase {
  Vector3 euler;
  Vector3 input;
  Vector3 expected;
};

// Single axes come first and fix the sign of each turn: a positive yaw takes forward to right, and
// a positive pitch takes forward to down. The combined cases then fix the order in which the axes
// apply.
TEST(QuaternionTest, EulerRotatesInTheEngineConvention) {
  const RotateCase cases[] = {
      {{0, 90, 0}, Vector3::forward(), Vector3::right()},
      {{0, -90, 0}, Vector3::forward(), Vector3::left()},
      {{90, 0, 0}, Vector3::forward(), Vector3::down()},
      {{-90, 0, 0}, Vector3::forward(), Vector3::up()},
      {{0, 0, 90}, Vector3::right(), Vector3::up()},
      {{0, 0, 90}, Vector3::up(), Vector3::left()},
      {{0, 180, 0}, Vector3::forward(), Vector3::back()},
      {{90, 0, 0}, Vector3::up(), Vector3::forward()},
      // z first, then x, then y: right -> up (z 90) -> forward (x 90) -> right (y 90).
      {{90, 90, 90}, Vector3::right(), Vector3::right()},
      // up -> left (z 90) -> left (x 90) -> forward (y 90).
      {{90, 90, 90}, Vector3::up(), Vector3::forward()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.euler.ToString() + " * " + c.input.ToString());
    ExpectNear(Quaternion::Euler(c.euler) * c.input, c.expected);
  }
}

TEST(QuaternionTest, EulerIsYTimesXTimesZ) {
  Quaternion composed = Quaternion::AngleAxis(30, Vector3::up()) * Quaternion::AngleAxis(20, Vector3::right()) *
                        Quaternion::AngleAxis(10, Vector3::forward());
  // The arguments come in x, y, z order while the product is y * x * z. The rightmost factor acts
  // first, so the roll about z is applied before the other two.
  ExpectSameRotation(Quaternion::Euler(20, 30, 10), composed);
}

TEST(QuaternionTest, EulerAnglesRoundTrip) {
  // Each pitch here is at most 80 or at least 300. Within a quarter turn of level, the same
  // numbers come back; a pitch beyond 90 would return as another, equivalent set.
  const Vector3 angles[] = {
      {0, 0, 0},      {10, 20, 30},    {45, 0, 0},    {0, 45, 0},    {0, 0, 45},    {80, 170, 250},
      {300, 10, 200}, {359, 359, 359}, {30, 270, 90}, {350, 120, 5}, {1, 359, 180},
  };
  for (const auto& a : angles) {
    SCOPED_TRACE(a.ToString());
    Vector3 e = Quaternion::Euler(a).eulerAngles();
    ExpectNear(e, a, 2e-3f);
    ExpectSameRotation(Quaternion::Euler(e), Quaternion::Euler(a));
  }
}

TEST(QuaternionTest, EulerAnglesAreInZeroTo360) {
  const Vector3 angles[] = {{-10, -20, -30}, {100, 0, 0}, {-90, 0, 0}, {90, 45, 30}, {720, -720, 370}, {0, 360, 0}};
  for (const auto& a : angles) {
    SCOPED_TRACE(a.ToString());
    Quaternion q = Quaternion::Euler(a);
    Vector3 e = q.eulerAngles();
    // The range is half open, so a full turn must come back as 0 and not as 360. The input 0, 360,
    // 0 tests that edge.
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(e[i], 0.0f);
      EXPECT_LT(e[i], 360.0f);
    }
    ExpectSameRotation(Quaternion::Euler(e), q);
  }
  ExpectNear(Quaternion::Euler(-10, -20, -30).eulerAngles(), {350, 340, 330}, 2e-3f);
  // Pitch beyond 90 comes back as the equivalent pose with yaw and roll turned half way.
  ExpectNear(Quaternion::Euler(100, 0, 0).eulerAngles(), {80, 180, 180}, 2e-3f);
}

TEST(QuaternionTest, EulerAnglesAtGimbalLock) {
  // Straight down: yaw and roll share an axis; the result must still be the same rotation.
  for (Vector3 a : {Vector3{90, 30, 0}, Vector3{90, 30, 20}, Vector3{270, 10, 50}, Vector3{89.99f, 30, 40},
                    Vector3{89.9f, 200, 170}, Vector3{-89.97f, 10, 300}, Vector3{89.5f, 45, 90}}) {
    SCOPED_TRACE(a.ToString());
    Quaternion q = Quaternion::Euler(a);
    Vector3 e = q.eulerAngles();
    // An arcsine of a value rounded to just above 1 is NaN, and a NaN angle would spoil the
    // rebuilt rotation.
    EXPECT_TRUE(std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z));
    ExpectSameRotation(Quaternion::Euler(e), q, 0.1f);  // float precision near the pole
  }
}

TEST(QuaternionTest, AngleAxisAndBack) {
  // The axis is not of unit length. It comes back normalized, about (0.707, 0.707, 0), with the
  // angle unchanged by its length.
  Quaternion q = Quaternion::AngleAxis(60, Vector3{1, 1, 0});
  float angle = 0;
  Vector3 axis;
  q.ToAngleAxis(angle, axis);
  EXPECT_NEAR(angle, 60.0f, 1e-3f);
  ExpectNear(axis, Vector3{1, 1, 0}.normalized());

  // Without a turn there is no axis to recover, so a fixed one, right, is returned with an angle
  // of exactly 0.
  Quaternion::identity().ToAngleAxis(angle, axis);
  EXPECT_EQ(angle, 0.0f);
  ExpectNear(axis, Vector3::right());

  EXPECT_EQ(Quaternion::AngleAxis(45, Vector3::zero()), Quaternion::identity());
}

TEST(QuaternionTest, LookRotation) {
  ExpectSameRotation(Quaternion::LookRotation(Vector3::forward()), Quaternion::identity());
  ExpectSameRotation(Quaternion::LookRotation(Vector3::right()), Quaternion::Euler(0, 90, 0));
  // The view runs along the vertical here, yet the whole rotation is compared, so the roll is
  // fixed as well: a pitch of 90 and nothing else.
  ExpectSameRotation(Quaternion::LookRotation(Vector3::down()), Quaternion::Euler(90, 0, 0));
  ExpectSameRotation(Quaternion::LookRotation(Vector3::back()), Quaternion::Euler(0, 180, 0));

  Vector3 dir = Vector3{1, 2, 3}.normalized();
  Quaternion q = Quaternion::LookRotation(dir, Vector3::up());
  ExpectNear(q * Vector3::forward(), dir);
  // Up stays in the plane of the view and world up, on the upper side.
  Vector3 up = q * Vector3::up();
  EXPECT_NEAR(Vector3::Dot(up, dir), 0.0f, 1e-5f);
  EXPECT_GT(up.y, 0.0f);
  EXPECT_NEAR(Vector3::Dot(Vector3::Cross(dir, Vector3::up()), up), 0.0f, 1e-5f);

  // A custom up: looking forward with the head to the right is a roll of -90 degrees.
  ExpectSameRotation(Quaternion::LookRotation(Vector3::forward(), Vector3::right()), Quaternion::Euler(0, 0, -90));
}

TEST(QuaternionTest, LookRotationDegenerateInput) {
  EXPECT_EQ(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity());
  // Forward parallel to up: still turns forward onto the view direction.
  Quaternion q = Quaternion::LookRotation(Vector3::up(), Vector3::up());
  // Only the view direction is checked, because with forward parallel to up the roll could be any
  // angle.
  ExpectNear(q * Vector3::forward(), Vector3::up());
}

// The inputs need not be unit vectors, so they are normalized for the comparison. For opposite
// vectors the cross product is zero and any perpendicular axis will do, so the checks are on where
// the vector lands and on the angle, never on the axis. Matching the angle between the vectors
// also rules out a longer way round.
TEST(QuaternionTest, FromToRotation) {
  const std::pair<Vector3, Vector3> cases[] = {
      {Vector3::forward(), Vector3::right()}, {Vector3::up(), Vector3{1, 1, 1}}, {{1, 2, 3}, {-3, 0.5f, 2}},
      {Vector3::right(), Vector3::left()},    {Vector3::up(), Vector3::down()},  {{0, 0, 5}, {0, 0, 2}},
  };
  for (const auto& [from, to] : cases) {
    SCOPED_TRACE(from.ToString() + " -> " + to.ToString());
    Quaternion q = Quaternion::FromToRotation(from, to);
    ExpectNear(q * from.normalized(), to.normalized());
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), q), Vector3::Angle(from, to), 0.05f);
  }
  EXPECT_EQ(Quaternion::FromToRotation(Vector3::zero(), Vector3::up()), Quaternion::identity());
}

TEST(QuaternionTest, SlerpAndLerp) {
  Quaternion a = Quaternion::Euler(0, 10, 0);
  Quaternion b = Quaternion::Euler(0, 100, 0);
  ExpectSameRotation(Quaternion::Slerp(a, b, 0), a);
  ExpectSameRotation(Quaternion::Slerp(a, b, 1), b);
  ExpectSameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 55, 0));
  ExpectSameRotation(Quaternion::Slerp(a, b, 2.0f), b);  // clamped
  // Twice the way from 10 to 100 is 10 + 2 * 90 = 190, where the clamped form stops at 100.
  ExpectSameRotation(Quaternion::SlerpUnclamped(a, b, 2.0f), Quaternion::Euler(0, 190, 0));
  ExpectSameRotation(Quaternion::Lerp(a, b, 1), b);
  // Halfway, the straight line between the quaternions and the arc meet by symmetry, so Lerp can
  // be held to the Slerp angle of 55 here. At a fraction such as 0.25 the two would differ
  // slightly.
  EXPECT_NEAR(Quaternion::Angle(Quaternion::Lerp(a, b, 0.5f), Quaternion::Euler(0, 55, 0)), 0.0f, 0.01f);

  // The shorter arc, even when the quaternions lie in opposite hemispheres.
  Quaternion c = Quaternion::Euler(0, 350, 0);
  Quaternion d = Quaternion::Euler(0, 10, 0);
  // Negating all four parts keeps the rotation but turns the dot product's sign. Blended without
  // allowing for that, the path from 350 to 10 would go the long way instead of through 0.
  d = {-d.x, -d.y, -d.z, -d.w};
  ExpectSameRotation(Quaternion::Slerp(c, d, 0.5f), Quaternion::identity());
}

TEST(QuaternionTest, RotateTowardsAndAngle) {
  Quaternion from = Quaternion::identity();
  Quaternion to = Quaternion::Euler(0, 90, 0);
  EXPECT_NEAR(Quaternion::Angle(from, to), 90.0f, 1e-3f);
  Quaternion step = Quaternion::RotateTowards(from, to, 30);
  EXPECT_NEAR(Quaternion::Angle(from, step), 30.0f, 1e-2f);
  // A step limit of 200 exceeds the 90 that are left, so the turn stops at the target and does not
  // overshoot.
  ExpectSameRotation(Quaternion::RotateTowards(from, to, 200), to);
}

TEST(QuaternionTest, InverseAndComposition) {
  Quaternion q = Quaternion::Euler(12, 34, 56);
  ExpectSameRotation(q * Quaternion::Inverse(q), Quaternion::identity());
  Vector3 v{1, -2, 3};
  ExpectNear(Quaternion::Inverse(q) * (q * v), v);
  // a * b applies b first.
  Quaternion a = Quaternion::Euler(0, 90, 0);
  Quaternion b = Quaternion::Euler(90, 0, 0);
  ExpectNear((a * b) * Vector3::forward(), a * (b * Vector3::forward()));
  // This result tells the two orders apart. Pitch first gives down, which the yaw leaves alone;
  // yaw first would give right, which the pitch leaves alone.
  ExpectNear((a * b) * Vector3::forward(), Vector3::down());
}

TEST(QuaternionTest, EqualityIsByRotationDot) {
  Quaternion q = Quaternion::Euler(10, 20, 30);
  // A difference of 0.0001 degrees is within the tolerance of the dot product. One degree is not,
  // although its dot product is still about 0.99996.
  EXPECT_TRUE(q == Quaternion::Euler(10, 20, 30.0001f));
  EXPECT_TRUE(q != Quaternion::Euler(10, 20, 31));
  // A quaternion of length zero cannot be divided by its length, so it becomes the identity.
  EXPECT_EQ(Quaternion(0, 0, 0, 0).normalized(), Quaternion::identity());
  EXPECT_THROW((void)q[4], std::out_of_range);
}

}  // namespace
}  // namespace engine
