#pragma once
// World-wide physics settings: the gravity vector and the layer collision matrix.
#include <cstdint>

#include "platform/engine/Vector3.h"

namespace engine {

class Physics {
 public:
  // The default world's gravity, (0, -9.81, 0) unless set.
  static Vector3 gravity();
  static void SetGravity(const Vector3& g);

  // The collision matrix: every pair of layers collides unless told otherwise. The matrix is
  // symmetric; a layer with itself means objects of that layer with one another. A layer number
  // outside 0..31 logs an error and changes nothing (reading it answers false).
  static void IgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int32_t layer1, int32_t layer2);
  // The mask of layers that objects on `layer` collide with; 0 for a number outside 0..31.
  static int32_t GetLayerCollisionMask(int32_t layer);

  // Back to the defaults (gravity, every pair colliding); used between tests.
  static void Reset();
};

}  // namespace engine
