#pragma once
// Seedable deterministic random numbers (xorshift128). `Random` is the process-wide generator
// game code calls through static functions (main thread only); `RandomGenerator` is an
// independent stream for code that must not disturb or depend on the shared sequence.
#include <cstdint>

#include "platform/engine/Quaternion.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"

namespace engine {

// The generator's whole state; saving and restoring it replays the same numbers.
struct RandomState {
  uint32_t s0 = 0;
  uint32_t s1 = 0;
  uint32_t s2 = 0;
  uint32_t s3 = 0;
  constexpr bool operator==(const RandomState& o) const { return s0 == o.s0 && s1 == o.s1 && s2 == o.s2 && s3 == o.s3; }
  constexpr bool operator!=(const RandomState& o) const { return !(*this == o); }
};

class RandomGenerator {
 public:
  // Seeded with 0 until InitState is called.
  RandomGenerator() { InitState(0); }
  explicit RandomGenerator(int32_t seed) { InitState(seed); }

  void InitState(int32_t seed);
  const RandomState& state() const { return state_; }
  // An all-zero state would stay zero for ever; it is replaced by the state of seed 0.
  void state(const RandomState& s);

  // The next raw 32-bit number.
  uint32_t NextUInt();
  // In [0, 1], both ends included.
  float value();
  // In [min, max], both ends included.
  float Range(float min, float max);
  // In [min, max); min when max <= min.
  int32_t Range(int32_t min, int32_t max);
  // A point inside or on the unit sphere / circle, and on the unit sphere.
  Vector3 insideUnitSphere();
  Vector2 insideUnitCircle();
  Vector3 onUnitSphere();
  // A random rotation, uniform over all orientations.
  Quaternion rotation();
  Quaternion rotationUniform() { return rotation(); }

 private:
  RandomState state_;
};

class Random {
 public:
  static void InitState(int32_t seed) { generator().InitState(seed); }
  static RandomState state() { return generator().state(); }
  static void state(const RandomState& s) { generator().state(s); }

  static float value() { return generator().value(); }
  static float Range(float min, float max) { return generator().Range(min, max); }
  static int32_t Range(int32_t min, int32_t max) { return generator().Range(min, max); }
  static Vector3 insideUnitSphere() { return generator().insideUnitSphere(); }
  static Vector2 insideUnitCircle() { return generator().insideUnitCircle(); }
  static Vector3 onUnitSphere() { return generator().onUnitSphere(); }
  static Quaternion rotation() { return generator().rotation(); }
  static Quaternion rotationUniform() { return generator().rotation(); }

  // The shared generator behind the static functions.
  static RandomGenerator& generator();
};

}  // namespace engine
