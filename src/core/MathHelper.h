#pragma once
// Small vector and number helpers shared by the pieces, the scripts and the movement code: the
// sentinel that stands for no position, tolerant comparisons, the game's gravity, parabola
// formulas for jumps, a horizontal direction and zero-padded integers.
#include <cstdint>
#include <string>

#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"

class MathHelper {
 public:
  // No position.
  static inline const engine::Vector3 Invalid3{-10000.0f, -10000.0f, -10000.0f};
  // No position in the plane.
  static inline const engine::Vector2 Invalid2{-10000.0f, -10000.0f};

  // True when every component is at or below -9999.
  static bool IsInvalid(const engine::Vector3& v);
  // True when both components lie within 0.01 of Invalid2's.
  static bool IsInvalid(const engine::Vector2& v);

  // True when every component lies in [-1e-8, 1e-8].
  static bool IsZore(const engine::Vector3& v);
  static bool IsZore(const engine::Vector2& v);

  // True when the vectors differ by less than 0.1 on every axis.
  static bool Vector3Equal(const engine::Vector3& a, const engine::Vector3& b);

  // The game's gravity: three times the vertical component of the physics gravity (negative
  // for gravity pointing down).
  static float Gravity();

  // The time to fall height; 0 when height is not above 0.
  static float Parabolic_CalulateDownTime(float height, float gravity);
  // The time to the top of a throw at initVelocitySpeed.
  static float Parabolic_CalulateUpTime(float initVelocitySpeed, float gravity);
  // The upward speed that reaches height.
  static float Parabolic_CalulateVerticalSpeed(float height, float gravity);

  // The unit direction from src to tag in the horizontal plane (y dropped); the zero vector
  // when the two lie (almost) straight above each other.
  static engine::Vector3 GetDirByXZ(const engine::Vector3& src, const engine::Vector3& tag);

  // The decimal text of val with "0" characters put in front until it is n characters long.
  // The zeros go before a minus sign: -5 with n 3 gives "0-5".
  static std::string intToString(int32_t val, int32_t n);
};
