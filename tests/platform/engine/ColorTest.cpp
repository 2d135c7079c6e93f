/*
 * Checks colours held as float channels (Color) and as bytes (Color32), and the conversions
 * between them. Arithmetic and interpolation come first, then rounding into bytes, then the HSV
 * and linear/gamma conversions, which are run forwards and back to show that the colour returns.
 * Many cases sit on a boundary: halves, values outside 0..1, NaN and interpolation factors beyond
 * the ends.
 */
#include "platform/engine/Color.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(ColorTest, NamedColours) {
  EXPECT_EQ(Color::white(), Color(1, 1, 1, 1));
  EXPECT_EQ(Color::black(), Color(0, 0, 0, 1));
  EXPECT_EQ(Color::clear(), Color(0, 0, 0, 0));
  EXPECT_EQ(Color::gray(), Color::grey());
  EXPECT_EQ(Color32(Color::yellow()), Color32(255, 235, 4, 255));
  EXPECT_EQ(Color::red().ToString(), "RGBA(1.000, 0.000, 0.000, 1.000)");
}

TEST(ColorTest, ArithmeticLerpAndGrayscale) {
  EXPECT_EQ(Color(0.2f, 0.4f, 0.6f, 1) * Color(0.5f, 0.5f, 0.5f, 0.5f), Color(0.1f, 0.2f, 0.3f, 0.5f));
  // Scaling by a number scales alpha as well.
  EXPECT_EQ(Color::white() * 0.5f, Color(0.5f, 0.5f, 0.5f, 0.5f));
  EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 0.25f), Color(0.25f, 0.25f, 0.25f, 1));
  // Lerp clamps its factor, so 4 acts as 1.
  EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 4.0f), Color::white());
  EXPECT_EQ(Color::LerpUnclamped(Color::clear(), Color(0.1f, 0.1f, 0.1f, 0.1f), 2.0f), Color(0.2f, 0.2f, 0.2f, 0.2f));
  EXPECT_NEAR(Color::white().grayscale(), 1.0f, 1e-6f);
  EXPECT_NEAR(Color::red().grayscale(), 0.299f, 1e-6f);
  EXPECT_THROW((void)Color()[4], std::out_of_range);
}

TEST(ColorTest, Color32ConversionRoundsToNearest) {
  // Channels are clamped to 0..1, then scaled and rounded: 0.5 gives 127.5 and so 128, while 0.998
  // gives 254.49 and so 254.
  const std::pair<float, uint8_t> cases[] = {
      {0.0f, 0}, {1.0f, 255}, {0.5f, 128}, {0.25f, 64}, {0.1f, 26}, {-1.0f, 0}, {2.0f, 255}, {0.998f, 254},
  };
  for (auto [f, b] : cases) EXPECT_EQ(Color32(Color(f, f, f, f)).r, b) << f;
  // Every byte survives the round trip through Color.
  for (int v = 0; v < 256; ++v) {
    Color32 c(static_cast<uint8_t>(v), 0, 0, 255);
    EXPECT_EQ(Color32(static_cast<Color>(c)), c) << v;
  }
  EXPECT_EQ(Color32(Color(NAN, 0, 0, 1)).r, 0);
  EXPECT_EQ(Color32(10, 20, 30, 40).ToString(), "RGBA(10, 20, 30, 40)");
}

TEST(ColorTest, Color32LerpTruncates) {
  Color32 a(0, 100, 255, 0), b(255, 101, 0, 255);
  // Unlike the conversion from Color, this drops the fraction: 127.5 becomes 127 and 100.5 becomes
  // 100.
  EXPECT_EQ(Color32::Lerp(a, b, 0.5f), Color32(127, 100, 127, 127));
  EXPECT_EQ(Color32::Lerp(a, b, 2.0f), b);
  // Unclamped means the factor only; results still saturate at byte range. Red reaches 510 and
  // stays 255, green reaches 102, blue falls to -255 and stays 0.
  EXPECT_EQ(Color32::LerpUnclamped(a, b, 2.0f), Color32(255, 102, 0, 255));
  EXPECT_EQ(Color32::LerpUnclamped(a, b, -1.0f), Color32(0, 99, 255, 0));
}

// Hue is a fraction of a full turn, so green is 1/3; greys have hue and saturation 0.
struct HsvCase {
  Color rgb;
  float h, s, v;
};

TEST(ColorTest, HsvRoundTrip) {
  const HsvCase cases[] = {
      {Color::red(), 0, 1, 1},
      {Color::green(), 1.0f / 3, 1, 1},
      {Color::blue(), 2.0f / 3, 1, 1},
      {Color::white(), 0, 0, 1},
      {Color::black(), 0, 0, 0},
      {Color(0.5f, 0.25f, 0.25f), 0, 0.5f, 0.5f},
      {Color::magenta(), 5.0f / 6, 1, 1},
      {Color::cyan(), 0.5f, 1, 1},
  };
  for (const auto& c : cases) {
    float h, s, v;
    Color::RGBToHSV(c.rgb, h, s, v);
    EXPECT_NEAR(h, c.h, 1e-5f) << c.rgb;
    EXPECT_NEAR(s, c.s, 1e-5f) << c.rgb;
    EXPECT_NEAR(v, c.v, 1e-5f) << c.rgb;
    EXPECT_EQ(Color::HSVToRGB(h, s, v), c.rgb);
  }
  EXPECT_EQ(Color::HSVToRGB(1.0f, 1, 1), Color::red());  // hue wraps
  // The last argument chooses whether brightness above 1 is kept; with false, 2 is cut to 1.
  EXPECT_EQ(Color::HSVToRGB(0, 0, 2.0f, false), Color::white());
  EXPECT_EQ(Color::HSVToRGB(0, 0, 2.0f, true), Color(2, 2, 2, 1));
}

TEST(ColorTest, LinearAndGamma) {
  Color c(0.5f, 0.0f, 1.0f, 0.3f);
  Color lin = c.linear();
  EXPECT_NEAR(lin.r, 0.21404f, 1e-4f);
  // Alpha is not a light intensity and passes through unchanged.
  EXPECT_EQ(lin.a, 0.3f);
  EXPECT_EQ(lin.gamma(), c);
}

}  // namespace
}  // namespace engine
