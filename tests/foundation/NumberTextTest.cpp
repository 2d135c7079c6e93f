// Round-trip text of doubles: the shortest digits, laid out in the fixed or E form, checked
// against the standard library's shortest conversion over edge values and millions of random
// doubles.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "foundation/NumberText.h"

namespace {

// The same forms built from std::to_chars' shortest scientific text.
std::string Reference(double v) {
  if (v == 0) return "0";
  char sci[64];
  const char* end = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific).ptr;
  const char* p = sci;
  std::string out;
  if (*p == '-') {
    out += '-';
    ++p;
  }
  std::string digits;
  while (p < end && *p != 'e') {
    if (*p != '.') digits += *p;
    ++p;
  }
  int e = 0;
  std::from_chars(p + 2, end, e);  // after "e" and the exponent's sign
  if (p[1] == '-') e = -e;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  if (e < -4 || e >= 15) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += e < 0 ? "E-" : "E+";
    const int a = std::abs(e);
    if (a < 10) out += '0';
    out += std::to_string(a);
  } else if (e >= 0) {
    const size_t intDigits = static_cast<size_t>(e) + 1;
    if (digits.size() <= intDigits) {
      out += digits + std::string(intDigits - digits.size(), '0');
    } else {
      out += digits.substr(0, intDigits) + "." + digits.substr(intDigits);
    }
  } else {
    out += "0." + std::string(static_cast<size_t>(-e - 1), '0') + digits;
  }
  return out;
}

std::string Written(double v) {
  char buf[40];
  return std::string(buf, NumberText::FormatRoundTrip(v, buf));
}

double FromBits(uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Counts the values whose text differs from the reference and shows the first few.
struct Checker {
  int failures = 0;
  void operator()(double v) {
    if (!std::isfinite(v)) return;
    const std::string got = Written(v), want = Reference(v);
    if (got != want && ++failures <= 5)
      ADD_FAILURE() << "bits " << std::hex << Bits(v) << ": " << got << " vs " << want;
  }
  static uint64_t Bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
  }
};

TEST(NumberTextTest, RoundTripForms) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {0.1, "0.1"},
      {2.0, "2"},
      {-2.5, "-2.5"},
      {1e20, "1E+20"},
      {1e-5, "1E-05"},
      {1e-4, "0.0001"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E+15"},
      {0.30000000000000004, "0.30000000000000004"},
      {-123.45678901234567, "-123.45678901234567"},
      {9007199254740993.0, "9.007199254740992E+15"},
      {5e-324, "5E-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
      {std::numeric_limits<double>::min(), "2.2250738585072014E-308"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const Case& c : cases) EXPECT_EQ(Written(c.v), c.text) << c.text;
}

TEST(NumberTextTest, EdgeDoublesMatchShortest) {
  Checker check;
  // Every binary exponent: the powers of two (whose lower neighbour is closer), their
  // neighbours, the largest significand, and the subnormals' smallest steps.
  for (uint64_t be = 0; be < 2047; ++be) {
    for (uint64_t m : {uint64_t{0}, uint64_t{1}, uint64_t{2}, uint64_t{3}, (uint64_t{1} << 52) - 1,
                       (uint64_t{1} << 52) - 2, uint64_t{1} << 51}) {
      const double v = FromBits((be << 52) | m);
      check(v);
      check(-v);
    }
  }
  // Powers of ten and their neighbours, integers around 2^53, decimals of few digits.
  for (int e = -323; e <= 308; ++e) {
    const double v = std::pow(10.0, e);
    check(v);
    check(std::nextafter(v, 0.0));
    check(std::nextafter(v, std::numeric_limits<double>::infinity()));
  }
  for (int64_t i = -2000; i <= 2000; ++i) {
    check(static_cast<double>((int64_t{1} << 53) + i));
    check(static_cast<double>(i));
    check(static_cast<double>(i) / 100);
    check(static_cast<double>(i) / 1e6);
  }
  EXPECT_EQ(check.failures, 0);
}

TEST(NumberTextTest, RandomDoublesMatchShortest) {
  Checker check;
  std::mt19937_64 rng(20261228);
  std::uniform_real_distribution<double> coordinate(-180.0, 180.0);
  for (int i = 0; i < 1000000 && check.failures == 0; ++i) {
    const uint64_t bits = rng();
    check(FromBits(bits));  // any double
    // Doubles of moderate magnitude, the fixed form's range.
    check(FromBits((bits & 0x800FFFFFFFFFFFFFULL) | ((uint64_t{1023 - 20} + bits % 70) << 52)));
    const double x = coordinate(rng);
    check(x);
    check(std::round(x * 1e6) / 1e6);
    check(static_cast<double>(static_cast<int64_t>(rng() >> (bits % 64))));
  }
  EXPECT_EQ(check.failures, 0);
}

}  // namespace
