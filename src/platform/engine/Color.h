#pragma once
// Colours: Color with float channels (normally 0..1, larger for HDR) and Color32 with bytes.
#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>

#include "platform/engine/Mathf.h"
#include "platform/engine/Vector4.h"

namespace engine {

struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr explicit Color(const Vector4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}
  constexpr explicit operator Vector4() const { return {r, g, b, a}; }

  static constexpr Color white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
  static constexpr Color black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
  static constexpr Color red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
  static constexpr Color green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
  static constexpr Color blue() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
  // The engines' yellow is slightly warm, not pure (1, 1, 0).
  static constexpr Color yellow() { return {1.0f, 0.921568632f, 0.0156862754f, 1.0f}; }
  static constexpr Color cyan() { return {0.0f, 1.0f, 1.0f, 1.0f}; }
  static constexpr Color magenta() { return {1.0f, 0.0f, 1.0f, 1.0f}; }
  static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }
  static constexpr Color grey() { return gray(); }
  static constexpr Color clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

  // Channels by index 0..3 (r, g, b, a); other indices throw std::out_of_range.
  float& operator[](int i) {
    switch (i) {
      case 0: return r;
      case 1: return g;
      case 2: return b;
      case 3: return a;
      default: throw std::out_of_range("Invalid Color index!");
    }
  }
  float operator[](int i) const { return const_cast<Color&>(*this)[i]; }

  // Perceived brightness.
  float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
  float maxColorComponent() const { return Mathf::Max(Mathf::Max(r, g), b); }
  // The colour converted from gamma (sRGB) to linear space and back; alpha is kept.
  Color linear() const;
  Color gamma() const;

  constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  constexpr Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  // Channel-wise product (tinting).
  constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  constexpr Color operator*(float d) const { return {r * d, g * d, b * d, a * d}; }
  constexpr Color operator/(float d) const { return {r / d, g / d, b / d, a / d}; }
  // Approximate equality, as for Vector4.
  bool operator==(const Color& o) const { return Vector4(*this) == Vector4(o); }
  bool operator!=(const Color& o) const { return !(*this == o); }

  static Color Lerp(const Color& a, const Color& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
  static Color LerpUnclamped(const Color& x, const Color& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
  }

  // Hue, saturation and value, each in [0, 1].
  static void RGBToHSV(const Color& rgb, float& H, float& S, float& V);
  // An opaque colour from hue, saturation and value; without hdr the channels are clamped to
  // [0, 1].
  static Color HSVToRGB(float H, float S, float V, bool hdr = true);

  // "RGBA(r.rrr, g.ggg, b.bbb, a.aaa)".
  std::string ToString() const;
};

constexpr Color operator*(float d, const Color& c) { return c * d; }

struct Color32 {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;

  constexpr Color32() = default;
  constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
  // Each channel clamped to [0, 1], times 255, rounded to the nearest byte (halves to even).
  explicit Color32(const Color& c);
  operator Color() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

  uint8_t& operator[](int i) {
    switch (i) {
      case 0: return r;
      case 1: return g;
      case 2: return b;
      case 3: return a;
      default: throw std::out_of_range("Invalid Color32 index!");
    }
  }
  uint8_t operator[](int i) const { return const_cast<Color32&>(*this)[i]; }

  constexpr bool operator==(const Color32& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  constexpr bool operator!=(const Color32& o) const { return !(*this == o); }

  // Per channel a + (b - a) * t, truncated to a byte (t clamped for Lerp; the unclamped result is
  // kept within 0..255).
  static Color32 Lerp(const Color32& a, const Color32& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
  static Color32 LerpUnclamped(const Color32& a, const Color32& b, float t);

  // "RGBA(r, g, b, a)".
  std::string ToString() const;
};

std::ostream& operator<<(std::ostream& os, const Color& c);
std::ostream& operator<<(std::ostream& os, const Color32& c);

}  // namespace engine
