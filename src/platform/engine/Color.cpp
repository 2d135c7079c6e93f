/*
 * Converts colours between gamma and linear space, RGB and HSV, floats and bytes, and to text. HSV
 * hue runs from 0 to 1 round the circle, handled as six sectors. Byte conversion rounds, while
 * byte blending truncates.
 */
#include "platform/engine/Color.h"

#include <cmath>
#include <cstdio>
#include <ostream>

namespace engine {

Color Color::linear() const {
  return {Mathf::GammaToLinearSpace(r), Mathf::GammaToLinearSpace(g), Mathf::GammaToLinearSpace(b), a};
}

Color Color::gamma() const {
  return {Mathf::LinearToGammaSpace(r), Mathf::LinearToGammaSpace(g), Mathf::LinearToGammaSpace(b), a};
}

void Color::RGBToHSV(const Color& rgb, float& H, float& S, float& V) {
  float max = rgb.maxColorComponent();
  float min = Mathf::Min(Mathf::Min(rgb.r, rgb.g), rgb.b);
  float delta = max - min;
  V = max;
  S = max > 0.0f ? delta / max : 0.0f;
  if (delta <= 0.0f) {
    H = 0.0f;
    return;
  }
  // Hue in sixths, offset by the strongest channel: (1, 0.5, 0) gives 0.5 / 6 = 0.083, and (1, 0,
  // 0.5) gives -0.083, which wraps to 0.917.
  float h;
  if (max == rgb.r) {
    h = (rgb.g - rgb.b) / delta;
  } else if (max == rgb.g) {
    h = (rgb.b - rgb.r) / delta + 2.0f;
  } else {
    h = (rgb.r - rgb.g) / delta + 4.0f;
  }
  h /= 6.0f;
  if (h < 0.0f) h += 1.0f;
  // Adding 1 to a tiny negative hue can round to exactly 1, which has to become 0.
  if (h >= 1.0f) h -= 1.0f;
  H = h;
}

Color Color::HSVToRGB(float H, float S, float V, bool hdr) {
  Color c{V, V, V, 1.0f};
  if (S != 0.0f) {
    if (!std::isfinite(H)) H = 0.0f;
    float h = (H - std::floor(H)) * 6.0f;  // hue wraps round the circle
    int sector = static_cast<int>(std::floor(h));
    float f = h - static_cast<float>(sector);
    float p = V * (1.0f - S);
    float q = V * (1.0f - S * f);
    float t = V * (1.0f - S * (1.0f - f));
    // For a tiny negative H the fraction can round up to 1 and give sector 6; the remainder brings
    // it back to red.
    switch (sector % 6) {
      case 0: c = {V, t, p, 1.0f}; break;
      case 1: c = {q, V, p, 1.0f}; break;
      case 2: c = {p, V, t, 1.0f}; break;
      case 3: c = {p, q, V, 1.0f}; break;
      case 4: c = {t, p, V, 1.0f}; break;
      default: c = {V, p, q, 1.0f}; break;
    }
  }
  if (!hdr) {
    c.r = Mathf::Clamp01(c.r);
    c.g = Mathf::Clamp01(c.g);
    c.b = Mathf::Clamp01(c.b);
  }
  return c;
}

std::string Color::ToString() const {
  // Room for four of the largest floats, up to 44 characters each with sign and decimals.
  char buf[224];
  std::snprintf(buf, sizeof buf, "RGBA(%.3f, %.3f, %.3f, %.3f)", r, g, b, a);
  return buf;
}

namespace {

uint8_t ToByte(float channel) {
  if (!(channel > 0.0f)) return 0;  // also NaN
  return static_cast<uint8_t>(Mathf::Round(Mathf::Clamp01(channel) * 255.0f));
}

uint8_t LerpByte(uint8_t a, uint8_t b, float t) {
  // The difference is signed, so blending downwards works. From 0 to 255 at 0.5 gives 127.5 and
  // returns 127. The range checks come before the cast, which is undefined for values that do not
  // fit.
  float v = static_cast<float>(a) + static_cast<float>(static_cast<int>(b) - static_cast<int>(a)) * t;
  if (!(v >= 0.0f)) return 0;  // also NaN
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(v);
}

}  // namespace

Color32::Color32(const Color& c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

Color32 Color32::LerpUnclamped(const Color32& x, const Color32& y, float t) {
  return {LerpByte(x.r, y.r, t), LerpByte(x.g, y.g, t), LerpByte(x.b, y.b, t), LerpByte(x.a, y.a, t)};
}

std::string Color32::ToString() const {
  char buf[64];
  std::snprintf(buf, sizeof buf, "RGBA(%u, %u, %u, %u)", r, g, b, a);
  return buf;
}

std::ostream& operator<<(std::ostream& os, const Color& c) { return os << c.ToString(); }
std::ostream& operator<<(std::ostream& os, const Color32& c) { return os << c.ToString(); }

}  // namespace engine
