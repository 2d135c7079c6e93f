/*
 * Implements the damped step towards a target and the text output of Vector2.
 */
#include "platform/engine/Vector2.h"

#include <cstdio>
#include <ostream>

namespace engine {

Vector2 Vector2::SmoothDamp(const Vector2& current, Vector2 target, Vector2& velocity, float smoothTime, float maxSpeed,
                            float deltaTime) {
  smoothTime = Mathf::Max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  // Approximates exp(-x) without calling exp: x = 1 gives about 0.368, x = 0 exactly 1.
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  Vector2 change = current - target;
  Vector2 originalTo = target;
  float maxChange = maxSpeed * smoothTime;
  // Shortening the gap is what limits the speed to about maxSpeed.
  change = ClampMagnitude(change, maxChange);
  target = current - change;
  Vector2 temp = (velocity + change * omega) * deltaTime;
  velocity = (velocity - temp * omega) * e;
  Vector2 output = target + (change + temp) * e;
  // A positive dot product means the step went past the real target.
  if (Dot(originalTo - current, output - originalTo) > 0.0f) {
    output = originalTo;
    velocity = zero();
  }
  return output;
}

std::string Vector2::ToString() const {
  char buf[128];
  std::snprintf(buf, sizeof buf, "(%.1f, %.1f)", x, y);
  return buf;
}

std::ostream& operator<<(std::ostream& os, const Vector2& v) { return os << v.ToString(); }

}  // namespace engine
