/*
 * Implements the scalar helpers that need more than a line, keeping no state between calls except
 * a noise table built on first use. The angle functions rest on Repeat, which folds a difference
 * into one turn. The two that move towards an angle then place the target beside the current
 * value, so that the plain linear versions can do the work. Their results are therefore not
 * wrapped back to 0..360. SmoothDamp's velocity belongs to the caller, who must pass the same
 * variable each frame.
 */
#include "platform/engine/Mathf.h"

#include <array>

namespace engine {

float Mathf::Round(float f) {
  // Round half to even without depending on the process's floating-point rounding mode.
  float lower = std::floor(f);
  float diff = f - lower;
  if (diff > 0.5f) return lower + 1.0f;
  if (diff < 0.5f) return lower;
  // Only an exact tie gets here. 2.5 has lower 2, which is even, so it stays 2; 3.5 has lower 3
  // and becomes 4. For -2.5, lower is -3 and fmod gives -1, so the result is -2.
  return std::fmod(lower, 2.0f) == 0.0f ? lower : lower + 1.0f;
}

float Mathf::Min(std::initializer_list<float> values) {
  if (values.size() == 0) return 0.0f;
  float m = *values.begin();
  for (float v : values) m = v < m ? v : m;
  return m;
}

float Mathf::Max(std::initializer_list<float> values) {
  if (values.size() == 0) return 0.0f;
  float m = *values.begin();
  for (float v : values) m = v > m ? v : m;
  return m;
}

int32_t Mathf::Min(std::initializer_list<int32_t> values) {
  if (values.size() == 0) return 0;
  int32_t m = *values.begin();
  for (int32_t v : values) m = v < m ? v : m;
  return m;
}

int32_t Mathf::Max(std::initializer_list<int32_t> values) {
  if (values.size() == 0) return 0;
  int32_t m = *values.begin();
  for (int32_t v : values) m = v > m ? v : m;
  return m;
}

float Mathf::LerpAngle(float a, float b, float t) {
  float delta = Repeat(b - a, 360.0f);
  // From 350 to 10 the difference of -340 repeats to 20, so halfway is 360, not 180.
  if (delta > 180.0f) delta -= 360.0f;
  return a + delta * Clamp01(t);
}

float Mathf::MoveTowardsAngle(float current, float target, float maxDelta) {
  float delta = DeltaAngle(current, target);
  if (-maxDelta < delta && delta < maxDelta) return target;
  // With current 350 and target 10, delta is 20 and the target becomes 370, so a maxDelta of 5
  // steps up to 355 instead of down through 180.
  target = current + delta;
  return MoveTowards(current, target, maxDelta);
}

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                        float deltaTime) {
  // Game Programming Gems 4, chapter 1.10: an approximation of exp(-omega * dt).
  smoothTime = Max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTo = target;
  float maxChange = maxSpeed * smoothTime;
  change = Clamp(change, -maxChange, maxChange);
  // The spring runs against a target pulled in to the clamped distance, which is how maxSpeed
  // takes effect; originalTo keeps the real one for the overshoot test.
  target = current - change;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * e;
  // From 0 to 10 at rest, with smoothTime 1 and deltaTime 0.1, e is about 0.819, temp is -2, and
  // the output is 10 - 12 * 0.819, about 0.17.
  float output = target + (change + temp) * e;
  // Arrived or would overshoot: stop exactly on the target.
  if ((originalTo - current > 0.0f) == (output > originalTo)) {
    output = originalTo;
    velocity = 0.0f;
  }
  return output;
}

float Mathf::SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                             float deltaTime) {
  target = current + DeltaAngle(current, target);
  return SmoothDamp(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}

float Mathf::Repeat(float t, float length) {
  if (length == 0.0f) return 0.0f;
  // Floor rather than truncation makes negative input wrap upwards: -30 over 360 gives 330. The
  // clamp absorbs rounding that would land just outside the range.
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float Mathf::DeltaAngle(float current, float target) {
  float delta = Repeat(target - current, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

int32_t Mathf::NextPowerOfTwo(int32_t value) {
  if (value <= 0) return 0;
  // Subtracting 1 first keeps exact powers unchanged: 8 becomes 7, fills to 7 and returns 8, while
  // 5 becomes 4, fills to 7 and also returns 8.
  uint32_t v = static_cast<uint32_t>(value) - 1u;
  v |= v >> 1;
  v |= v >> 2;
  v |= v >> 4;
  v |= v >> 8;
  v |= v >> 16;
  return static_cast<int32_t>(v + 1u);
}

int32_t Mathf::ClosestPowerOfTwo(int32_t value) {
  if (value <= 1) return 1;
  int32_t next = NextPowerOfTwo(value);
  if (next <= 0) return 1 << 30;  // beyond the largest int32 power of two
  int32_t prev = next >> 1;
  // A tie goes up: 6 is 2 away from both 4 and 8 and gives 8, while 5 gives 4.
  return (value - prev) < (next - value) ? prev : next;
}

float Mathf::GammaToLinearSpace(float value) {
  if (value <= 0.04045f) return value / 12.92f;
  return std::pow((value + 0.055f) / 1.055f, 2.4f);
}

float Mathf::LinearToGammaSpace(float value) {
  if (value <= 0.0031308f) return value * 12.92f;
  return 1.055f * std::pow(value, 1.0f / 2.4f) - 0.055f;
}

namespace {

// A fixed permutation of 0..255, shuffled once by a small linear congruential generator so the
// noise is the same on every run and platform.
const std::array<uint8_t, 512>& NoisePermutation() {
  static const std::array<uint8_t, 512> table = [] {
    std::array<uint8_t, 256> p{};
    for (int i = 0; i < 256; ++i) p[i] = static_cast<uint8_t>(i);
    uint32_t s = 0x2545F491u;
    for (int i = 255; i > 0; --i) {
      // The shift drops the low bits, which have short periods in a generator that wraps at a
      // power of two.
      s = s * 1664525u + 1013904223u;
      int j = static_cast<int>((s >> 8) % static_cast<uint32_t>(i + 1));
      std::swap(p[i], p[j]);
    }
    std::array<uint8_t, 512> out{};
    // The second copy lets PerlinNoise add a hash and a coordinate without masking: the largest
    // index is 255 + 255 + 1 = 511.
    for (int i = 0; i < 512; ++i) out[i] = p[i & 255];
    return out;
  }();
  return table;
}

// Slope and curvature are zero at 0 and 1, so neighbouring cells join smoothly.
float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// Dot product of the offset with one of eight unit-ish gradients picked by the hash.
float Grad(uint8_t hash, float x, float y) {
  switch (hash & 7) {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x;
    case 5: return -x;
    case 6: return y;
    default: return -y;
  }
}

}  // namespace

float Mathf::PerlinNoise(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
  const auto& p = NoisePermutation();
  float fx = std::floor(x);
  float fy = std::floor(y);
  // Wrap the lattice coordinates; the noise repeats every 256 units.
  auto wrap = [](float f) {
    // Reducing in float before the cast keeps huge coordinates within int range. fmod keeps the
    // sign, so -1 needs the added 256 to become 255.
    float w = std::fmod(f, 256.0f);
    if (w < 0.0f) w += 256.0f;
    return static_cast<int>(w) & 255;
  };
  int xi = wrap(fx);
  int yi = wrap(fy);
  float xf = x - fx;
  float yf = y - fy;
  float u = Fade(xf);
  float v = Fade(yf);
  uint8_t aa = p[p[xi] + yi];
  uint8_t ab = p[p[xi] + yi + 1];
  uint8_t ba = p[p[xi + 1] + yi];
  uint8_t bb = p[p[xi + 1] + yi + 1];
  float x1 = LerpUnclamped(Grad(aa, xf, yf), Grad(ba, xf - 1.0f, yf), u);
  float x2 = LerpUnclamped(Grad(ab, xf, yf - 1.0f), Grad(bb, xf - 1.0f, yf - 1.0f), u);
  float n = LerpUnclamped(x1, x2, v);  // within about [-1, 1]
  // At whole-number coordinates the offsets and fades are zero, so n is 0 and the result is
  // exactly 0.5.
  return Clamp01((n + 1.0f) * 0.5f);
}

}  // namespace engine
