#pragma once
// Scalar maths helpers in the shape game code expects: angles in degrees, clamped and
// unclamped interpolation, critically damped smoothing, rounding half to even, power-of-two
// helpers, colour-space conversion and a deterministic 2D noise.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace engine {

struct Mathf {
  static constexpr float PI = 3.14159274f;
  static constexpr float Infinity = std::numeric_limits<float>::infinity();
  static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();
  static constexpr float Deg2Rad = PI * 2.0f / 360.0f;
  static constexpr float Rad2Deg = 1.0f / Deg2Rad;
  // The smallest positive float (a denormal), as engines define it.
  static constexpr float Epsilon = std::numeric_limits<float>::denorm_min();

  static float Sin(float f) { return std::sin(f); }
  static float Cos(float f) { return std::cos(f); }
  static float Tan(float f) { return std::tan(f); }
  static float Asin(float f) { return std::asin(f); }
  static float Acos(float f) { return std::acos(f); }
  static float Atan(float f) { return std::atan(f); }
  static float Atan2(float y, float x) { return std::atan2(y, x); }
  static float Sqrt(float f) { return std::sqrt(f); }
  static float Abs(float f) { return std::fabs(f); }
  static int32_t Abs(int32_t v) { return v < 0 ? -v : v; }
  static float Pow(float f, float p) { return std::pow(f, p); }
  static float Exp(float p) { return std::exp(p); }
  static float Log(float f) { return std::log(f); }
  static float Log(float f, float p) { return std::log(f) / std::log(p); }
  static float Log10(float f) { return std::log10(f); }
  static float Ceil(float f) { return std::ceil(f); }
  static float Floor(float f) { return std::floor(f); }
  static float Round(float f);
  // A number as int32_t without an out-of-range cast: values past the range clamp to its ends,
  // and NaN reads as INT32_MIN (what the engine's players on x86 give).
  static int32_t SaturateToInt(double d) {
    if (!(d >= -2147483648.0)) return INT32_MIN;  // NaN too
    if (d >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(d);
  }
  static int32_t CeilToInt(float f) { return SaturateToInt(std::ceil(f)); }
  static int32_t FloorToInt(float f) { return SaturateToInt(std::floor(f)); }
  static int32_t RoundToInt(float f) { return SaturateToInt(Round(f)); }

  static float Min(float a, float b) { return a < b ? a : b; }
  static float Max(float a, float b) { return a > b ? a : b; }
  static int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
  static int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
  // An empty list gives 0.
  static float Min(std::initializer_list<float> values);
  static float Max(std::initializer_list<float> values);
  static int32_t Min(std::initializer_list<int32_t> values);
  static int32_t Max(std::initializer_list<int32_t> values);

  // 1 for zero and positive values, -1 for negative ones.
  static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

  static float Clamp(float value, float min, float max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
  }
  static int32_t Clamp(int32_t value, int32_t min, int32_t max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
  }
  static float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }

  static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
  static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
  // Where `value` lies between a and b, clamped to [0, 1]; 0 when a == b.
  static float InverseLerp(float a, float b, float value) { return a != b ? Clamp01((value - a) / (b - a)) : 0.0f; }
  // Lerp along the shortest way round the circle (degrees).
  static float LerpAngle(float a, float b, float t);
  static float MoveTowards(float current, float target, float maxDelta) {
    if (Abs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
  }
  static float MoveTowardsAngle(float current, float target, float maxDelta);
  // Hermite interpolation between from and to (t clamped).
  static float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
  }
  // Critically damped spring towards `target`; `velocity` carries state between calls.
  // Never overshoots the target; a zero deltaTime leaves the value where it is.
  static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                          float deltaTime);
  static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
    return SmoothDamp(current, target, velocity, smoothTime, Infinity, deltaTime);
  }
  static float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                               float deltaTime);

  // t wrapped into [0, length]; 0 when length is 0.
  static float Repeat(float t, float length);
  // t bounced back and forth between 0 and length.
  static float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    return length - Abs(t - length);
  }
  // Shortest signed difference between two angles (degrees), in (-180, 180].
  static float DeltaAngle(float current, float target);

  // Equal within a tolerance relative to the operands' size.
  static bool Approximately(float a, float b) { return Abs(b - a) < Max(1e-6f * Max(Abs(a), Abs(b)), Epsilon * 8.0f); }

  // Zero and negative values are not powers of two.
  static bool IsPowerOfTwo(int32_t value) { return value > 0 && (value & (value - 1)) == 0; }
  // The smallest power of two >= value (0 for values <= 0).
  static int32_t NextPowerOfTwo(int32_t value);
  // The power of two nearest to value (1 for values <= 1).
  static int32_t ClosestPowerOfTwo(int32_t value);

  // sRGB transfer functions.
  static float GammaToLinearSpace(float value);
  static float LinearToGammaSpace(float value);

  // Deterministic 2D gradient noise, in [0, 1]; the same point always gives the same value.
  static float PerlinNoise(float x, float y);
};

}  // namespace engine
