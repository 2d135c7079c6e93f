/*
 * Stateless arithmetic on vectors, jump parabolas and number text. The parabola functions use the
 * size of gravity and ignore its sign, so the negative value from Gravity can be passed straight
 * in; it must not be zero, since two of them divide by it.
 */
#include "core/MathHelper.h"

#include <cmath>

#include "platform/engine/Physics.h"

namespace {

constexpr float kZero = 1e-8f;

bool nearZero(float f) { return f >= -kZero && f <= kZero; }

}  // namespace

bool MathHelper::IsInvalid(const engine::Vector3& v) { return v.x <= -9999.0f && v.y <= -9999.0f && v.z <= -9999.0f; }

bool MathHelper::IsInvalid(const engine::Vector2& v) {
  return std::fabs(v.x - Invalid2.x) < 0.01f && std::fabs(v.y - Invalid2.y) < 0.01f;
}

bool MathHelper::IsZore(const engine::Vector3& v) { return nearZero(v.x) && nearZero(v.y) && nearZero(v.z); }

bool MathHelper::IsZore(const engine::Vector2& v) { return nearZero(v.x) && nearZero(v.y); }

bool MathHelper::Vector3Equal(const engine::Vector3& a, const engine::Vector3& b) {
  return std::fabs(a.x - b.x) < 0.1f && std::fabs(a.y - b.y) < 0.1f && std::fabs(a.z - b.z) < 0.1f;
}

// The game falls three times as fast as the physics world.
float MathHelper::Gravity() { return engine::Physics::gravity().y * 3.0f; }

// From h = g*t*t/2: height 5 with gravity -10 gives sqrt(10 / 10) = 1 second.
float MathHelper::Parabolic_CalulateDownTime(float height, float gravity) {
  if (height <= 0.0f) return 0.0f;
  return std::sqrt(2.0f * height / std::fabs(gravity));
}

float MathHelper::Parabolic_CalulateUpTime(float initVelocitySpeed, float gravity) {
  return initVelocitySpeed / std::fabs(gravity);
}

// Height 5 with gravity -10 gives sqrt(2 * 5 * 10) = 10, and the up time for that speed is 10 / 10
// = 1.
float MathHelper::Parabolic_CalulateVerticalSpeed(float height, float gravity) {
  return std::sqrt(2.0f * std::fabs(height) * std::fabs(gravity));
}

engine::Vector3 MathHelper::GetDirByXZ(const engine::Vector3& src, const engine::Vector3& tag) {
  engine::Vector3 d = tag - src;
  d.y = 0.0f;
  const float m = d.magnitude();
  // Avoids dividing by a length near zero. From (0, 5, 0) to (3, 9, 4) the length is 5 and the
  // result (0.6, 0, 0.8).
  if (m <= 1e-5f) return engine::Vector3::zero();
  return d / m;
}

std::string MathHelper::intToString(int32_t val, int32_t n) {
  std::string text = std::to_string(val);
  // Signed 64-bit arithmetic keeps the difference negative when the text is already long enough: 7
  // with n 3 gives "007", 1234 stays "1234".
  const int64_t missing = static_cast<int64_t>(n) - static_cast<int64_t>(text.size());
  if (missing > 0) text.insert(0, static_cast<size_t>(missing), '0');
  return text;
}
