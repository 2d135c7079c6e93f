/*
 * Produces random numbers, directions and rotations from one four-word state. NextUInt is the only
 * step that advances it; the other draws go through it, so replaying a sequence needs the same
 * calls in the same order. Adding or removing a draw in any method shifts all that follow.
 */
#include "platform/engine/Random.h"

#include <cmath>

#include "platform/engine/Mathf.h"

namespace engine {

void RandomGenerator::InitState(int32_t seed) {
  // Spread the seed over the four words with the Mersenne Twister's initialisation multiplier.
  state_.s0 = static_cast<uint32_t>(seed);
  // The added 1 keeps seed 0 from producing an all-zero state: s1 is then 1.
  state_.s1 = state_.s0 * 1812433253u + 1u;
  state_.s2 = state_.s1 * 1812433253u + 1u;
  state_.s3 = state_.s2 * 1812433253u + 1u;
}

void RandomGenerator::state(const RandomState& s) {
  if (s.s0 == 0 && s.s1 == 0 && s.s2 == 0 && s.s3 == 0) {
    InitState(0);
    return;
  }
  state_ = s;
}

uint32_t RandomGenerator::NextUInt() {
  uint32_t t = state_.s0 ^ (state_.s0 << 11);
  state_.s0 = state_.s1;
  state_.s1 = state_.s2;
  state_.s2 = state_.s3;
  state_.s3 = state_.s3 ^ (state_.s3 >> 19) ^ t ^ (t >> 8);
  return state_.s3;
}

float RandomGenerator::value() {
  // 23 random bits over 2^23 - 1, so that both 0 and 1 can come out.
  return static_cast<float>(NextUInt() & 0x7FFFFFu) / 8388607.0f;
}

float RandomGenerator::Range(float min, float max) {
  float t = value();
  return min + (max - min) * t;
}

int32_t RandomGenerator::Range(int32_t min, int32_t max) {
  // Returns without drawing, so an empty range leaves the sequence where it was.
  if (max <= min) return min;
  // The subtraction is done in 64 bits because the full int32 range spans 4294967295, which
  // overflows int32_t.
  uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min));
  return static_cast<int32_t>(static_cast<int64_t>(min) + static_cast<int64_t>(NextUInt() % span));
}

Vector3 RandomGenerator::onUnitSphere() {
  float z = Range(-1.0f, 1.0f);
  float a = Range(0.0f, 2.0f * Mathf::PI);
  // Equal slices of z cover equal areas of the sphere, so z is drawn evenly and r is the ring's
  // radius there: z = 0.6 gives r = 0.8.
  float r = std::sqrt(Mathf::Max(0.0f, 1.0f - z * z));
  return {r * std::cos(a), r * std::sin(a), z};
}

Vector3 RandomGenerator::insideUnitSphere() {
  Vector3 dir = onUnitSphere();
  // The cube root spreads the points evenly through the volume.
  return dir * std::cbrt(value());
}

Vector2 RandomGenerator::insideUnitCircle() {
  float a = Range(0.0f, 2.0f * Mathf::PI);
  // Area grows with the square of the radius; a draw of 0.25 gives r = 0.5, the circle holding a
  // quarter of the area.
  float r = std::sqrt(value());
  return {r * std::cos(a), r * std::sin(a)};
}

Quaternion RandomGenerator::rotation() {
  // Shoemake's uniform random rotation from three uniform numbers.
  float u1 = value();
  float u2 = Range(0.0f, 2.0f * Mathf::PI);
  float u3 = Range(0.0f, 2.0f * Mathf::PI);
  float a = std::sqrt(Mathf::Max(0.0f, 1.0f - u1));
  float b = std::sqrt(u1);
  return Quaternion{a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3)}.normalized();
}

RandomGenerator& Random::generator() {
  static RandomGenerator shared;
  return shared;
}

}  // namespace engine
