#pragma once
// World-wide physics settings. Only what the framework reads so far: the gravity vector.
#include "platform/engine/Vector3.h"

namespace engine {

class Physics {
 public:
  // The default world's gravity, (0, -9.81, 0) unless set.
  static Vector3 gravity();
  static void SetGravity(const Vector3& g);
  // Back to the default; used between tests.
  static void Reset();
};

}  // namespace engine
