#pragma once
// Vectors compared component-wise and rotations by the angle between them, within a
// tolerance, for the math, transform and tween tests.
#include <gtest/gtest.h>

#include "platform/engine/Quaternion.h"
#include "platform/engine/Vector3.h"

namespace engine {

inline void ExpectNear(const Vector3& actual, const Vector3& expected, float tol = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tol) << actual << " vs " << expected;
  EXPECT_NEAR(actual.y, expected.y, tol) << actual << " vs " << expected;
  EXPECT_NEAR(actual.z, expected.z, tol) << actual << " vs " << expected;
}

// The same rotation: less than `tolDeg` degrees apart (q and -q are the same rotation).
inline void ExpectSameRotation(const Quaternion& a, const Quaternion& b, float tolDeg = 0.01f) {
  EXPECT_LT(Quaternion::Angle(a, b), tolDeg) << a << " vs " << b;
}

}  // namespace engine
