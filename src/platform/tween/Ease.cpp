/*
 * Turns a time fraction into an eased fraction through one switch over the ease kinds, with
 * helpers for the bounce, elastic and flash shapes. Evaluate clamps t before anything else, so the
 * formulas and helpers can rely on the range 0 to 1. Apart from InternalZero, the listed curves
 * run from 0 to 1, though the elastic and back ones can leave that range on the way. Nothing is
 * kept between calls, so the result depends on the arguments alone.
 */
#include "platform/tween/Ease.h"

#include <algorithm>
#include <cmath>

namespace tween {
namespace {

constexpr float kPi = 3.14159265358979f;

// Four parabolas of equal steepness, each with its own low point. As n = d * d, the first reaches
// n / (d * d) = 1 at t = 1 / d; the second is 0.5 / d from its centre at both edges, giving 0.25 +
// 0.75 = 1. The pieces meet at 1, so changing one constant alone breaks a joint.
float OutBounce(float t) {
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1.0f / d) return n * t * t;
  if (t < 2.0f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// The phase shift at which the sine equals 1 / amplitude, which makes the elastic curves meet
// their end value exactly. asin needs an argument of at most 1, hence the branch; at amplitude 1
// both forms give period / 4.
float ElasticShift(float amplitude, float period) {
  if (amplitude < 1.0f) return period / 4.0f;
  return period / (2.0f * kPi) * std::asin(1.0f / amplitude);
}

float InElastic(float t, float a, float p) {
  // The exponential is still 2^-10 at t = 0, so this return is what makes the start exactly 0.
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  if (a < 1.0f) a = 1.0f;
  float s = ElasticShift(a, p);
  float u = t - 1.0f;
  return -(a * std::exp2(10.0f * u) * std::sin((u - s) * 2.0f * kPi / p));
}

float OutElastic(float t, float a, float p) {
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  if (a < 1.0f) a = 1.0f;
  float s = ElasticShift(a, p);
  return a * std::exp2(-10.0f * t) * std::sin((t - s) * 2.0f * kPi / p) + 1.0f;
}

float InOutElastic(float t, float a, float p) {
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  if (a < 1.0f) a = 1.0f;
  float s = ElasticShift(a, p);
  // u runs from -1 to 1 and changes formula at 0. Both halves give 0.5 there, because a * sin(-s *
  // 2 * pi / p) is -1.
  float u = 2.0f * t - 1.0f;
  if (u < 0.0f) return -0.5f * (a * std::exp2(10.0f * u) * std::sin((u - s) * 2.0f * kPi / p));
  return a * std::exp2(-10.0f * u) * std::sin((u - s) * 2.0f * kPi / p) * 0.5f + 1.0f;
}

// A base curve from 0 to 1 with `flashes` returns towards the start on the way: each flash
// rises to the base curve and falls back to `hold` times the base value; at t = 1 it is 1.
float FlashOver(float base, float t, float flashes, float hold) {
  float wave = std::fabs(std::sin(kPi * flashes * t));  // 0 at both ends for whole counts
  float low = base * hold;
  // With base 0.5, hold 0 and two flashes, t = 0.5 gives wave 0 and v = 0; the blend below then
  // adds 0.5 * 0.0625, about 0.03.
  float v = low + (base - low) * wave;
  // Blend towards the base curve near the end so the last flash lands on 1.
  return t >= 1.0f ? 1.0f : v + (base - v) * t * t * t * t;
}

}  // namespace

Ease EaseFromNumber(int32_t number) {
  // 37 is the last number accepted, so the cast cannot yield a value without an enumerator.
  if (number < 0 || number > static_cast<int32_t>(Ease::InternalCustom)) return Ease::Unset;
  return static_cast<Ease>(number);
}

float Evaluate(Ease ease, float t, float o, float p) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (ease) {
    case Ease::Unset:
    case Ease::OutQuad: return t * (2.0f - t);
    case Ease::Linear:
    case Ease::InternalCustom: return t;
    case Ease::InternalZero: return 0.0f;
    case Ease::InSine: return 1.0f - std::cos(t * kPi / 2.0f);
    case Ease::OutSine: return std::sin(t * kPi / 2.0f);
    case Ease::InOutSine: return -0.5f * (std::cos(kPi * t) - 1.0f);
    case Ease::InQuad: return t * t;
    case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: {
      float u = 1.0f - t;
      return 1.0f - u * u * u;
    }
    case Ease::InOutCubic: return t < 0.5f ? 4.0f * t * t * t : 1.0f - 4.0f * std::pow(1.0f - t, 3.0f);
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1.0f - std::pow(1.0f - t, 4.0f);
    case Ease::InOutQuart: return t < 0.5f ? 8.0f * std::pow(t, 4.0f) : 1.0f - 8.0f * std::pow(1.0f - t, 4.0f);
    case Ease::InQuint: return std::pow(t, 5.0f);
    case Ease::OutQuint: return 1.0f - std::pow(1.0f - t, 5.0f);
    case Ease::InOutQuint: return t < 0.5f ? 16.0f * std::pow(t, 5.0f) : 1.0f - 16.0f * std::pow(1.0f - t, 5.0f);
    case Ease::InExpo: return t <= 0.0f ? 0.0f : std::exp2(10.0f * (t - 1.0f));
    case Ease::OutExpo: return t >= 1.0f ? 1.0f : 1.0f - std::exp2(-10.0f * t);
    case Ease::InOutExpo:
      if (t <= 0.0f) return 0.0f;
      if (t >= 1.0f) return 1.0f;
      return t < 0.5f ? 0.5f * std::exp2(20.0f * t - 10.0f) : 1.0f - 0.5f * std::exp2(-20.0f * t + 10.0f);
    case Ease::InCirc: return 1.0f - std::sqrt(std::max(0.0f, 1.0f - t * t));
    case Ease::OutCirc: {
      float u = t - 1.0f;
      return std::sqrt(std::max(0.0f, 1.0f - u * u));
    }
    case Ease::InOutCirc:
      if (t < 0.5f) return 0.5f * (1.0f - std::sqrt(std::max(0.0f, 1.0f - 4.0f * t * t)));
      {
        float u = 2.0f * t - 2.0f;
        return 0.5f * (std::sqrt(std::max(0.0f, 1.0f - u * u)) + 1.0f);
      }
    case Ease::InElastic: return InElastic(t, o, p > 0.0f ? p : 0.3f);
    case Ease::OutElastic: return OutElastic(t, o, p > 0.0f ? p : 0.3f);
    case Ease::InOutElastic: return InOutElastic(t, o, p > 0.0f ? p : 0.45f);
    case Ease::InBack: return t * t * ((o + 1.0f) * t - o);
    case Ease::OutBack: {
      float u = t - 1.0f;
      return u * u * ((o + 1.0f) * u + o) + 1.0f;
    }
    case Ease::InOutBack: {
      float s = o * 1.525f;
      float u = 2.0f * t;
      if (u < 1.0f) return 0.5f * (u * u * ((s + 1.0f) * u - s));
      u -= 2.0f;
      return 0.5f * (u * u * ((s + 1.0f) * u + s) + 2.0f);
    }
    case Ease::InBounce: return 1.0f - OutBounce(1.0f - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? 0.5f * (1.0f - OutBounce(1.0f - 2.0f * t)) : 0.5f * OutBounce(2.0f * t - 1.0f) + 0.5f;
    case Ease::Flash:
    case Ease::InFlash:
    case Ease::OutFlash:
    case Ease::InOutFlash: {
      // The default overshoot of 1.70158 rounds to 2 flashes. A whole count puts the sine back at
      // 0 when t reaches 1.
      float flashes = std::max(1.0f, std::round(o));
      float hold = std::clamp(p, 0.0f, 1.0f);
      float base = ease == Ease::Flash      ? t
                   : ease == Ease::InFlash  ? t * t
                   : ease == Ease::OutFlash ? t * (2.0f - t)
                                            : (t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t));
      return FlashOver(base, t, flashes, hold);
    }
  }
  return t;
}

}  // namespace tween
