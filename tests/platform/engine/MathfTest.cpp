/*
 * Pins down the scalar math helpers through tables of inputs and expected results, with each test
 * standing alone and needing no engine fixture. Results that should come out exactly are compared
 * with EXPECT_EQ, the others within a tolerance. Much of the weight lies on the edges: ties in
 * rounding, empty ranges, angles that cross 360, zero time steps and NaN. SmoothDamp carries state
 * between calls in a velocity that the caller owns, so its tests loop over frames and reset that
 * velocity before each new scenario.
 */
#include "platform/engine/Mathf.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

TEST(MathfTest, RoundsHalfToEven) {
  // Ties go to the even neighbour: 2.5 gives 2 while 3.5 gives 4. The last entry is a true tie as
  // well, because a float near one million still has steps of 0.0625 and holds the half exactly.
  const std::pair<float, int> cases[] = {
      {2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {-3.5f, -4}, {0.5f, 0}, {1.5f, 2},   {-0.5f, 0},
      {2.4f, 2}, {2.6f, 3}, {-2.6f, -3}, {-2.4f, -2}, {0.0f, 0}, {10.0f, 10}, {1e6f + 0.5f, 1000000},
  };
  for (auto [in, out] : cases) {
    EXPECT_EQ(Mathf::RoundToInt(in), out) << in;
    // Negative zero compares equal to zero, so the sign of the result for -0.5 is left open.
    EXPECT_EQ(Mathf::Round(in), static_cast<float>(out)) << in;
  }
  EXPECT_EQ(Mathf::CeilToInt(2.1f), 3);
  EXPECT_EQ(Mathf::CeilToInt(-2.1f), -2);
  EXPECT_EQ(Mathf::FloorToInt(-2.1f), -3);
  EXPECT_EQ(Mathf::FloorToInt(2.9f), 2);
}

TEST(MathfTest, SignClampAndLerp) {
  // Zero counts as positive: Sign has no zero result.
  EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
  EXPECT_EQ(Mathf::Sign(-0.1f), -1.0f);
  EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);
  EXPECT_EQ(Mathf::Clamp(-1.0f, 0.0f, 3.0f), 0.0f);
  EXPECT_EQ(Mathf::Clamp01(1.5f), 1.0f);
  EXPECT_EQ(Mathf::Lerp(10, 20, 0.25f), 12.5f);
  EXPECT_EQ(Mathf::Lerp(10, 20, 2.0f), 20.0f);
  EXPECT_EQ(Mathf::LerpUnclamped(10, 20, 2.0f), 30.0f);
  EXPECT_EQ(Mathf::InverseLerp(10, 20, 15), 0.5f);
  EXPECT_EQ(Mathf::InverseLerp(10, 20, 30), 1.0f);
  // Equal ends would mean dividing by zero; the answer is 0 instead.
  EXPECT_EQ(Mathf::InverseLerp(10, 10, 30), 0.0f);
  EXPECT_EQ(Mathf::Min({3.0f, -1.0f, 2.0f}), -1.0f);
  EXPECT_EQ(Mathf::Max({3, 7, 2}), 7);
  EXPECT_EQ(Mathf::Max(std::initializer_list<float>{}), 0.0f);
  EXPECT_EQ(Mathf::SmoothStep(0, 10, 0.5f), 5.0f);
  EXPECT_EQ(Mathf::SmoothStep(0, 10, 2.0f), 10.0f);
  // The cubic is t * t * (3 - 2t): 0.0625 * 2.5 = 0.15625, times the range of 10.
  EXPECT_NEAR(Mathf::SmoothStep(0, 10, 0.25f), 1.5625f, 1e-5f);
}

struct AngleCase {
  float a, b, expected;
};

TEST(MathfTest, RepeatPingPongDeltaAngle) {
  // The result lies in [0, length), also for negative input: -1 over 3 moves up one period to 2,
  // and 3 over 3 is already 0.
  const AngleCase repeat[] = {{7, 3, 1}, {-1, 3, 2}, {3, 3, 0}, {0, 3, 0}, {370, 360, 10}, {-0.5f, 1, 0.5f}};
  for (auto c : repeat) EXPECT_NEAR(Mathf::Repeat(c.a, c.b), c.expected, 1e-5f) << c.a << " " << c.b;
  EXPECT_EQ(Mathf::Repeat(5, 0), 0.0f);  // no NaN for an empty range

  // The wave has a period of twice the length: 4 over 3 is one past the peak and gives 2, and -1
  // is the same as 5, two past the peak, which gives 1.
  const AngleCase pingPong[] = {{0, 3, 0}, {1, 3, 1}, {3, 3, 3}, {4, 3, 2}, {6, 3, 0}, {7, 3, 1}, {-1, 3, 1}};
  for (auto c : pingPong) EXPECT_NEAR(Mathf::PingPong(c.a, c.b), c.expected, 1e-5f) << c.a << " " << c.b;

  // The signed shortest turn from a to b, in (-180, 180]. From 10 to 350 is 340, less a full turn
  // -20. Exactly half a turn stays +180, while 190 becomes -170.
  const AngleCase delta[] = {{10, 350, -20}, {350, 10, 20},  {0, 180, 180}, {0, 190, -170},
                             {720, 10, 10},  {-90, 90, 180}, {30, 30, 0},   {1080, -10, -10}};
  for (auto c : delta) EXPECT_NEAR(Mathf::DeltaAngle(c.a, c.b), c.expected, 1e-4f) << c.a << " " << c.b;

  // The result is not wrapped back: 350 plus half of the 20 degree turn is 360, not 0.
  EXPECT_NEAR(Mathf::LerpAngle(350, 10, 0.5f), 360.0f, 1e-4f);
  EXPECT_NEAR(Mathf::LerpAngle(10, 350, 0.5f), 0.0f, 1e-4f);
  EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 5), 355.0f, 1e-4f);
  // The step of 50 covers the whole 20 degree turn, so the target comes back as it was given, 10
  // and not 370.
  EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 50), 10.0f, 1e-4f);
  EXPECT_EQ(Mathf::MoveTowards(0, 10, 3), 3.0f);
  EXPECT_EQ(Mathf::MoveTowards(0, 10, 30), 10.0f);
  EXPECT_EQ(Mathf::MoveTowards(0, -10, 3), -3.0f);
}

TEST(MathfTest, Approximately) {
  // In float, 1 + 1e-7 rounds to the very next value above 1.
  EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(Mathf::Approximately(1.0f, 1.0001f));
  EXPECT_TRUE(Mathf::Approximately(1e6f, 1e6f + 0.5f));  // relative tolerance
  EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
  // A relative tolerance shrinks with its operands, so even a tiny value stays distinct from zero.
  EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-30f));
}

TEST(MathfTest, SmoothDampConvergesWithoutOvershoot) {
  float velocity = 0;
  float value = 0;
  float previous = value;
  for (int frame = 0; frame < 300; ++frame) {
    // The call updates velocity, and the next frame depends on it. 300 frames of 1/60 s are 5 s,
    // many times the smoothing time of 0.3 s, so the value has room to settle.
    value = Mathf::SmoothDamp(value, 10.0f, velocity, 0.3f, Mathf::Infinity, 1.0f / 60.0f);
    ASSERT_LE(value, 10.0f);
    ASSERT_GE(value, previous);  // monotone approach
    previous = value;
  }
  EXPECT_NEAR(value, 10.0f, 1e-3f);
  EXPECT_NEAR(velocity, 0.0f, 1e-2f);

  // A speed limit: at most maxSpeed * dt per step.
  velocity = 0;
  value = 0;
  for (int frame = 0; frame < 10; ++frame) {
    // The target is far out of reach: at 0.5 per step, ten steps cover about 5 of the 100 units,
    // so the limit is in force throughout.
    float next = Mathf::SmoothDamp(value, 100.0f, velocity, 0.1f, 5.0f, 0.1f);
    EXPECT_LE(next - value, 5.0f * 0.1f + 1e-4f);
    value = next;
  }

  // Without time passing the value stays and nothing turns NaN, also on the target.
  velocity = 0;
  EXPECT_EQ(Mathf::SmoothDamp(3.0f, 3.0f, velocity, 0.3f, Mathf::Infinity, 0.0f), 3.0f);
  EXPECT_FALSE(std::isnan(velocity));
  EXPECT_EQ(Mathf::SmoothDamp(1.0f, 3.0f, velocity, 0.3f, Mathf::Infinity, 0.0f), 1.0f);

  // Angles take the short way round.
  velocity = 0;
  float angle = 350;
  for (int frame = 0; frame < 300; ++frame)
    angle = Mathf::SmoothDampAngle(angle, 10, velocity, 0.2f, Mathf::Infinity, 1.0f / 30.0f);
  // The angle settles near 370 rather than 10, so it is compared by its turn to the target and not
  // by its value.
  EXPECT_NEAR(Mathf::DeltaAngle(angle, 10), 0.0f, 1e-2f);
  EXPECT_GT(angle, 300.0f);  // went up through 360, not down through 180
}

TEST(MathfTest, PowersOfTwo) {
  EXPECT_TRUE(Mathf::IsPowerOfTwo(1));
  EXPECT_TRUE(Mathf::IsPowerOfTwo(1024));
  EXPECT_FALSE(Mathf::IsPowerOfTwo(0));
  EXPECT_FALSE(Mathf::IsPowerOfTwo(-8));
  EXPECT_FALSE(Mathf::IsPowerOfTwo(6));
  // Powers of two map to themselves, and 0 stays 0.
  const std::pair<int, int> next[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {1000, 1024}, {1024, 1024}};
  for (auto [in, out] : next) EXPECT_EQ(Mathf::NextPowerOfTwo(in), out) << in;
  // Ties go up: 3 lies midway between 2 and 4, and 6 midway between 4 and 8. 700 is 188 from 512
  // but 324 from 1024. Unlike NextPowerOfTwo, 0 gives 1.
  const std::pair<int, int> closest[] = {{0, 1}, {1, 1}, {3, 4}, {5, 4}, {6, 8}, {700, 512}, {800, 1024}};
  for (auto [in, out] : closest) EXPECT_EQ(Mathf::ClosestPowerOfTwo(in), out) << in;
  // 2^31 would be nearer but does not fit an int, so the largest power that fits is returned.
  EXPECT_EQ(Mathf::ClosestPowerOfTwo(2000000000), 1 << 30);
}

TEST(MathfTest, ColourSpaceRoundTrip) {
  // The sRGB curve: ((0.5 + 0.055) / 1.055) ^ 2.4 is about 0.21404.
  EXPECT_NEAR(Mathf::GammaToLinearSpace(0.5f), 0.21404f, 1e-4f);
  EXPECT_NEAR(Mathf::LinearToGammaSpace(0.21404f), 0.5f, 1e-4f);
  EXPECT_EQ(Mathf::GammaToLinearSpace(0.0f), 0.0f);
  EXPECT_NEAR(Mathf::GammaToLinearSpace(1.0f), 1.0f, 1e-6f);
  for (float v = 0; v <= 1.0f; v += 0.05f)
    EXPECT_NEAR(Mathf::LinearToGammaSpace(Mathf::GammaToLinearSpace(v)), v, 1e-4f);
}

TEST(MathfTest, PerlinNoiseIsDeterministicSmoothAndInRange) {
  // Each starts at the opposite end of the range, so the samples pull them apart.
  float minV = 1, maxV = 0;
  for (int i = 0; i < 2000; ++i) {
    // x runs from -50 to about 296, so negative coordinates are covered too.
    float x = i * 0.173f - 50.0f;
    float y = i * 0.091f + 3.0f;
    float v = Mathf::PerlinNoise(x, y);
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    EXPECT_EQ(v, Mathf::PerlinNoise(x, y));
    minV = std::min(minV, v);
    maxV = std::max(maxV, v);
    // Nearby points give nearby values.
    EXPECT_NEAR(Mathf::PerlinNoise(x + 0.001f, y), v, 0.01f);
  }
  EXPECT_LT(minV, 0.3f);  // it varies
  EXPECT_GT(maxV, 0.7f);
  // Coordinates far beyond the range of an int must still give a repeatable value. A NaN result
  // would fail here, since NaN never equals itself.
  EXPECT_EQ(Mathf::PerlinNoise(1e30f, -1e30f), Mathf::PerlinNoise(1e30f, -1e30f));
  EXPECT_EQ(Mathf::PerlinNoise(NAN, 0), 0.5f);
}

}  // namespace
}  // namespace engine
