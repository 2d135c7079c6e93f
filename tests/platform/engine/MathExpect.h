#pragma once
// Component-wise comparison of vectors within a tolerance, for the math and transform tests.
#include <gtest/gtest.h>

#include "platform/engine/Vector3.h"

namespace engine {

inline void ExpectNear(const Vector3& actual, const Vector3& expected, float tol = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tol) << actual << " vs " << expected;
  EXPECT_NEAR(actual.y, expected.y, tol) << actual << " vs " << expected;
  EXPECT_NEAR(actual.z, expected.z, tol) << actual << " vs " << expected;
}

}  // namespace engine
