/*
 * Checks the easing curves as plain functions, with no tween or clock involved. A number is turned
 * into an Ease, the Ease is evaluated at a time from 0 to 1, and the result is compared with the
 * closed formula or with a property such as symmetry or range. The optional third and fourth
 * arguments of Evaluate change meaning with the family: overshoot for back, a period for elastic,
 * flash count and hold for flash. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/tween/Ease.h"

using tween::Ease;
using tween::Evaluate;

TEST(EaseTest, EveryEaseStartsAtZeroAndEndsAtOne) {
  for (int n = 1; n <= 35; ++n) {
    Ease e = tween::EaseFromNumber(n);
    EXPECT_NEAR(Evaluate(e, 0.0f), 0.0f, 1e-5f) << "ease " << n;
    EXPECT_NEAR(Evaluate(e, 1.0f), 1.0f, 1e-5f) << "ease " << n;
    // Time outside [0, 1] is clamped.
    EXPECT_NEAR(Evaluate(e, -3.0f), 0.0f, 1e-5f) << "ease " << n;
    EXPECT_NEAR(Evaluate(e, 7.0f), 1.0f, 1e-5f) << "ease " << n;
  }
}

// Pins the numeric values, so inserting an enumerator in the middle of Ease would break callers
// that pass numbers. A number outside the list, such as 38 or -1, has to give Unset instead of an
// invalid enumerator.
TEST(EaseTest, NumbersFollowTheListAndUnknownNumbersReadAsUnset) {
  struct Case {
    int n;
    Ease e;
  };
  const Case cases[] = {
      {0, Ease::Unset},       {1, Ease::Linear},          {2, Ease::InSine},       {7, Ease::InOutQuad},
      {8, Ease::InCubic},     {17, Ease::InExpo},         {22, Ease::InOutCirc},   {25, Ease::InOutElastic},
      {26, Ease::InBack},     {27, Ease::OutBack},        {31, Ease::InOutBounce}, {32, Ease::Flash},
      {35, Ease::InOutFlash}, {37, Ease::InternalCustom}, {38, Ease::Unset},       {-1, Ease::Unset}};
  for (const Case& c : cases) EXPECT_EQ(tween::EaseFromNumber(c.n), c.e) << c.n;
}

// The expected values follow from the formulas. InExpo at 0.5 is 2^(-5) = 0.03125, InOutQuad at
// 0.25 is 2 * 0.0625 = 0.125, and OutBounce at 0.5 lies on its second arc: 7.5625 * (0.5 - 1.5 /
// 2.75)^2 + 0.75 = 0.765625.
TEST(EaseTest, MidpointValues) {
  struct Case {
    Ease e;
    float t;
    float want;
  };
  const Case cases[] = {
      {Ease::Linear, 0.3f, 0.3f},
      {Ease::Unset, 0.3f, 0.51f},  // the default is out-quadratic
      {Ease::InSine, 0.5f, 1.0f - std::sqrt(0.5f)},
      {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
      {Ease::InOutSine, 0.25f, 0.5f * (1.0f - std::sqrt(0.5f))},
      {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InOutQuad, 0.75f, 0.875f},
      {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InOutCubic, 0.25f, 0.0625f},
      {Ease::InQuart, 0.5f, 0.0625f},
      {Ease::OutQuart, 0.5f, 0.9375f},
      {Ease::InQuint, 0.5f, 0.03125f},
      {Ease::OutQuint, 0.5f, 0.96875f},
      {Ease::InExpo, 0.5f, 0.03125f},
      {Ease::OutExpo, 0.5f, 0.96875f},
      {Ease::InOutExpo, 0.5f, 0.5f},
      {Ease::InCirc, 0.5f, 1.0f - std::sqrt(0.75f)},
      {Ease::OutCirc, 0.5f, std::sqrt(0.75f)},
      {Ease::InOutCirc, 0.5f, 0.5f},
      {Ease::InBack, 0.5f, 0.25f * (2.70158f * 0.5f - 1.70158f)},
      {Ease::OutBack, 0.5f, 1.0f - 0.25f * (2.70158f * 0.5f - 1.70158f)},
      {Ease::InOutBack, 0.5f, 0.5f},
      {Ease::OutBounce, 0.5f, 0.765625f},
      {Ease::InBounce, 0.5f, 0.234375f},
      {Ease::InOutBounce, 0.5f, 0.5f},
      {Ease::InternalZero, 0.5f, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Evaluate(c.e, c.t), c.want, 1e-4f) << "ease " << static_cast<int>(c.e) << " at " << c.t;
}

TEST(EaseTest, SymmetricInOutFormsMirrorTheirInForm) {
  const Ease inOut[] = {Ease::InOutSine,  Ease::InOutQuad, Ease::InOutCubic, Ease::InOutQuart,
                        Ease::InOutQuint, Ease::InOutExpo, Ease::InOutCirc,  Ease::InOutBounce};
  // A point-symmetric curve satisfies f(t) + f(1 - t) = 1. For InOutQuad at 0.2 that is 0.08 +
  // 0.92.
  for (Ease e : inOut)
    for (float t : {0.1f, 0.2f, 0.35f})
      EXPECT_NEAR(Evaluate(e, t) + Evaluate(e, 1.0f - t), 1.0f, 1e-4f) << static_cast<int>(e);
}

TEST(EaseTest, BackOvershootsAndElasticSwingsPastTheEnd) {
  // At 0.2 the curve is 0.04 * (2.70158 * 0.2 - 1.70158), about -0.046. An overshoot of 3 gives
  // 0.04 * (4 * 0.2 - 3) = -0.088, which is further below zero.
  EXPECT_LT(Evaluate(Ease::InBack, 0.2f), 0.0f);
  EXPECT_GT(Evaluate(Ease::OutBack, 0.8f), 1.0f);
  // A bigger overshoot reaches further.
  EXPECT_LT(Evaluate(Ease::InBack, 0.2f, 3.0f), Evaluate(Ease::InBack, 0.2f));
  bool above = false;
  // Samples between the ends, because the curve is exactly 1 at the end and one sample above 1 is
  // enough.
  for (float t = 0.05f; t < 1.0f; t += 0.05f) above = above || Evaluate(Ease::OutElastic, t) > 1.0f;
  EXPECT_TRUE(above);
  // Every elastic value stays finite, whatever the period.
  for (float p : {0.0f, 0.01f, 2.0f})
    for (float t = 0.0f; t <= 1.0f; t += 0.1f) EXPECT_TRUE(std::isfinite(Evaluate(Ease::InOutElastic, t, 0.5f, p)));
}

TEST(EaseTest, FlashEasesFallBackBetweenFlashes) {
  // Two flashes (the default rounds to 2): at the middle the value is back at the start.
  EXPECT_NEAR(Evaluate(Ease::Flash, 0.5f), 0.0f, 0.1f);
  EXPECT_GT(Evaluate(Ease::Flash, 0.25f), 0.2f);
  // A hold of 1 never falls back: the base curve.
  EXPECT_NEAR(Evaluate(Ease::Flash, 0.5f, 2.0f, 1.0f), 0.5f, 1e-4f);
  // With the hold at 1 the flash forms reduce to quadratics: 0.5 squared is 0.25 here, and the out
  // form below gives 1 - 0.25 = 0.75.
  EXPECT_NEAR(Evaluate(Ease::InFlash, 0.5f, 2.0f, 1.0f), 0.25f, 1e-4f);
  EXPECT_NEAR(Evaluate(Ease::OutFlash, 0.5f, 2.0f, 1.0f), 0.75f, 1e-4f);
  for (Ease e : {Ease::Flash, Ease::InFlash, Ease::OutFlash, Ease::InOutFlash})
    for (float t = 0.0f; t <= 1.0f; t += 0.05f) {
      // An odd flash count is used here, unlike the default of 2. The small margin on both bounds
      // allows for float rounding.
      float v = Evaluate(e, t, 5.0f);
      EXPECT_GE(v, -1e-5f);
      EXPECT_LE(v, 1.0f + 1e-5f);
    }
}
