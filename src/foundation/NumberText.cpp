#include "foundation/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>
#include <vector>

namespace NumberText {
namespace {

// Copies n <= 32 bytes as at most two overlapping fixed-size moves (no call for the short
// runs of digits).
inline void CopyShort(char* d, const char* s, size_t n) {
  if (n >= 16) {
    std::memcpy(d, s, 16);
    std::memcpy(d + n - 16, s + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(d, s, 8);
    std::memcpy(d + n - 8, s + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(d, s, 4);
    std::memcpy(d + n - 4, s + n - 4, 4);
  } else {
    for (size_t i = 0; i < n; ++i) d[i] = s[i];
  }
}

// Lays out the decimal digits `d` (no leading or trailing zeros) with the decimal exponent `e`
// of the first digit.
size_t Layout(bool negative, const char* d, size_t nd, int e, int sciThreshold, char* out) {
  char* p = out;
  if (negative) *p++ = '-';
  if (e < -4 || e >= sciThreshold) {
    *p++ = d[0];
    if (nd > 1) {
      *p++ = '.';
      CopyShort(p, d + 1, nd - 1);
      p += nd - 1;
    }
    *p++ = 'E';
    *p++ = e < 0 ? '-' : '+';
    int a = e < 0 ? -e : e;
    if (a < 10) *p++ = '0';
    p = std::to_chars(p, p + 8, a).ptr;
  } else if (e >= 0) {
    size_t intDigits = static_cast<size_t>(e) + 1;
    if (nd <= intDigits) {
      CopyShort(p, d, nd);
      p += nd;
      for (size_t i = nd; i < intDigits; ++i) *p++ = '0';
    } else {
      CopyShort(p, d, intDigits);
      p += intDigits;
      *p++ = '.';
      CopyShort(p, d + intDigits, nd - intDigits);
      p += nd - intDigits;
    }
  } else {
    *p++ = '0';
    *p++ = '.';
    for (int i = 0; i < -e - 1; ++i) *p++ = '0';
    CopyShort(p, d, nd);
    p += nd;
  }
  return static_cast<size_t>(p - out);
}

size_t Special(double v, char* out) {
  if (std::isnan(v)) {
    std::memcpy(out, "NaN", 3);
    return 3;
  }
  if (v > 0) {
    std::memcpy(out, "Infinity", 8);
    return 8;
  }
  std::memcpy(out, "-Infinity", 9);
  return 9;
}

// Splits the output of to_chars in scientific form ("-1.2345e+20") into digits and exponent.
template <class F>
size_t FromScientific(F v, const char* sci, const char* sciEnd, int threshold, char* out) {
  const char* p = sci;
  bool neg = false;
  if (*p == '-') {
    neg = true;
    ++p;
  }
  char digits[64];
  size_t nd = 0;
  while (p < sciEnd && *p != 'e') {
    if (*p != '.') digits[nd++] = *p;
    ++p;
  }
  int e = 0;
  if (p < sciEnd) {
    ++p;  // 'e'
    bool eneg = *p == '-';
    ++p;
    std::from_chars(p, sciEnd, e);
    if (eneg) e = -e;
  }
  while (nd > 1 && digits[nd - 1] == '0') --nd;
  if (nd == 1 && digits[0] == '0') {
    out[0] = '0';
    return 1;
  }
  (void)v;
  return Layout(neg, digits, nd, e, threshold, out);
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view Trim(std::string_view t) {
  while (!t.empty() && IsSpace(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsSpace(t.back())) t.remove_suffix(1);
  return t;
}

// ---- shortest round-trip digits of a double ----
// For v = c * 2^q the rounding interval (the reals that read back to v) is scaled by 4 * 10^-k
// with k = floor(log10(2^q)), so that its ends and v are integers up to a rounding to odd:
// the interval is then at least one unit and less than ten units wide. A multiple of ten inside
// it is the only one, so the shortest; otherwise the nearer of the two integers around v that
// lies inside (ties to even) is the shortest and the closest. 10^-k is taken as the 128 leading
// bits of its binary expansion, rounded up.

// floor(e * log10(2)), floor(e * log2(10)) and floor(log10(3/4 * 2^e)) for the exponents of
// doubles (the multipliers are exact for |e| <= 1650 and more).
inline int FloorLog10Pow2(int e) { return (e * 315653) >> 20; }
inline int FloorLog2Pow10(int e) { return (e * 1741647) >> 19; }
inline int FloorLog10ThreeQuartersPow2(int e) { return (e * 315653 - 131237) >> 20; }

constexpr int kMinPow10 = -292, kMaxPow10 = 324;

struct Pow10Table {
  uint64_t hi[kMaxPow10 - kMinPow10 + 1];
  uint64_t lo[kMaxPow10 - kMinPow10 + 1];

  // Little-endian 32-bit limbs: exact powers of ten upward; floor(2^1248 / 10^j) downward
  // (floor of floors is the floor of the whole quotient, so the leading bits are exact).
  Pow10Table() {
    std::vector<uint32_t> big{1};
    for (int j = 0; j <= kMaxPow10; ++j) {
      if (j) {
        uint64_t carry = 0;
        for (uint32_t& limb : big) {
          const uint64_t t = uint64_t{limb} * 10 + carry;
          limb = static_cast<uint32_t>(t);
          carry = t >> 32;
        }
        if (carry) big.push_back(static_cast<uint32_t>(carry));
      }
      Store(j, big);
    }
    big.assign(40, 0);
    big[39] = 1;  // 2^1248
    for (int j = 1; j <= -kMinPow10; ++j) {
      uint64_t rem = 0;
      for (size_t i = big.size(); i-- > 0;) {
        const uint64_t t = (rem << 32) | big[i];
        big[i] = static_cast<uint32_t>(t / 10);
        rem = t % 10;
      }
      while (big.back() == 0) big.pop_back();
      Store(-j, big);
    }
  }

  // The 128 leading bits of `big`, plus one.
  void Store(int j, const std::vector<uint32_t>& big) {
    const int top = 31 - __builtin_clz(big.back());
    const int len = static_cast<int>(big.size() - 1) * 32 + top + 1;
    uint64_t h = 0, l = 0;
    for (int i = 0; i < 128; ++i) {
      const int bit = len - 1 - i;
      const uint64_t b = bit >= 0 ? (big[static_cast<size_t>(bit) / 32] >> (bit % 32)) & 1 : 0;
      h = (h << 1) | (l >> 63);
      l = (l << 1) | b;
    }
    ++l;
    if (l == 0) ++h;
    hi[j - kMinPow10] = h;
    lo[j - kMinPow10] = l;
  }
};

const Pow10Table& Pow10() {
  static const Pow10Table table;
  return table;
}

// The leading 64 bits of g * cp / 2^128, with the lowest bit set when more bits follow.
inline uint64_t RoundToOdd(uint64_t gHi, uint64_t gLo, uint64_t cp) {
  using U128 = unsigned __int128;
  const U128 x = static_cast<U128>(gLo) * cp;
  const U128 y = static_cast<U128>(gHi) * cp + (x >> 64);
  const uint64_t y1 = static_cast<uint64_t>(y >> 64);
  const uint64_t y0 = static_cast<uint64_t>(y);
  return y1 | (y0 > 1 ? 1 : 0);
}

struct ShortestDecimal {
  uint64_t f;  // no trailing zeros
  int e;       // v = f * 10^e
};

// The shortest decimal that reads back to the finite, non-zero double with these bits (of
// several, the closest; of two as close, the even one).
ShortestDecimal ToShortest(uint64_t bits) {
  const uint64_t m = bits & ((uint64_t{1} << 52) - 1);
  const int be = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t c;
  int q;
  if (be) {
    c = m | (uint64_t{1} << 52);
    q = be - 1075;
  } else {
    c = m;
    q = -1074;
  }
  uint64_t f;
  int e;
  if (q <= 0 && q >= -52 && (c & ((uint64_t{1} << -q) - 1)) == 0) {
    // An integer below 2^53: its own digits (the interval holds no other integer).
    f = c >> -q;
    e = 0;
  } else {
    const bool even = (c & 1) == 0;
    const bool lowerCloser = m == 0 && be > 1;
    const uint64_t cbl = 4 * c - 2 + (lowerCloser ? 1 : 0), cb = 4 * c, cbr = 4 * c + 2;
    const int k = lowerCloser ? FloorLog10ThreeQuartersPow2(q) : FloorLog10Pow2(q);
    const int h = q + FloorLog2Pow10(-k) + 1;
    const Pow10Table& t = Pow10();
    const uint64_t gHi = t.hi[-k - kMinPow10], gLo = t.lo[-k - kMinPow10];
    const uint64_t vbl = RoundToOdd(gHi, gLo, cbl << h);
    const uint64_t vb = RoundToOdd(gHi, gLo, cb << h);
    const uint64_t vbr = RoundToOdd(gHi, gLo, cbr << h);
    const uint64_t lower = vbl + (even ? 0 : 1), upper = vbr - (even ? 0 : 1);
    const uint64_t s = vb / 4;
    bool done = false;
    if (s >= 10) {
      const uint64_t sp = s / 10;
      const bool upInside = lower <= 40 * sp;
      const bool wpInside = 40 * sp + 40 <= upper;
      if (upInside != wpInside) {
        f = sp + (wpInside ? 1 : 0);
        e = k + 1;
        done = true;
      }
    }
    if (!done) {
      const bool uInside = lower <= 4 * s;
      const bool wInside = 4 * s + 4 <= upper;
      e = k;
      if (uInside != wInside) {
        f = s + (wInside ? 1 : 0);
      } else {
        const uint64_t mid = 4 * s + 2;
        f = s + ((vb > mid || (vb == mid && (s & 1) != 0)) ? 1 : 0);
      }
    }
  }
  // Trailing zeros off in strides (a decimal with few digits has up to 16 of them).
  while (f % 100000000 == 0) {
    f /= 100000000;
    e += 8;
  }
  if (f % 10000 == 0) {
    f /= 10000;
    e += 4;
  }
  if (f % 100 == 0) {
    f /= 100;
    e += 2;
  }
  if (f % 10 == 0) {
    f /= 10;
    ++e;
  }
  return {f, e};
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The decimal digits of f (f > 0), written to end at `end` (at most 20 of them); returns where
// they start. Eight digits at a time in 32-bit arithmetic, the pairs of each group independent
// of one another.
char* WriteDigits(uint64_t f, char* end) {
  char* p = end;
  while (f >= 100000000) {
    const uint32_t x = static_cast<uint32_t>(f % 100000000);
    f /= 100000000;
    const uint32_t a = x / 10000, b = x % 10000;
    p -= 8;
    std::memcpy(p, kDigitPairs + 2 * (a / 100), 2);
    std::memcpy(p + 2, kDigitPairs + 2 * (a % 100), 2);
    std::memcpy(p + 4, kDigitPairs + 2 * (b / 100), 2);
    std::memcpy(p + 6, kDigitPairs + 2 * (b % 100), 2);
  }
  uint32_t r = static_cast<uint32_t>(f);
  while (r >= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (r % 100), 2);
    r /= 100;
  }
  if (r >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * r, 2);
  } else {
    *--p = static_cast<char>('0' + r);
  }
  return p;
}

}  // namespace

void AppendInt(int64_t v, std::string& out) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void AppendUInt(uint64_t v, std::string& out) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

size_t FormatRoundTrip(double v, char* buf) {
  if (!std::isfinite(v)) return Special(v, buf);
  if (v == 0) {
    buf[0] = '0';
    return 1;
  }
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const ShortestDecimal d = ToShortest(bits);
  char digits[24];
  const char* first = WriteDigits(d.f, digits + sizeof digits);
  const size_t nd = static_cast<size_t>(digits + sizeof digits - first);
  return Layout(v < 0, first, nd, d.e + static_cast<int>(nd) - 1, 15, buf);
}

size_t FormatRoundTrip(float v, char* buf) {
  if (!std::isfinite(v)) return Special(v, buf);
  if (v == 0) {
    buf[0] = '0';
    return 1;
  }
  char sci[40];
  auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
  return FromScientific(v, sci, r.ptr, 7, buf);
}

void AppendRoundTrip(double v, std::string& out) {
  char buf[40];
  out.append(buf, FormatRoundTrip(v, buf));
}

void AppendRoundTrip(float v, std::string& out) {
  char buf[40];
  out.append(buf, FormatRoundTrip(v, buf));
}

void AppendGeneral(double v, std::string& out, int significantDigits) {
  char buf[48];
  if (!std::isfinite(v)) {
    out.append(buf, Special(v, buf));
    return;
  }
  if (v == 0) {
    out.push_back('0');
    return;
  }
  if (significantDigits < 1) significantDigits = 1;
  if (significantDigits > 17) significantDigits = 17;
  char sci[48];
  auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific, significantDigits - 1);
  out.append(buf, FromScientific(v, sci, r.ptr, significantDigits, buf));
}

std::string ToText(int64_t v) {
  std::string s;
  AppendInt(v, s);
  return s;
}

std::string RoundTrip(double v) {
  std::string s;
  AppendRoundTrip(v, s);
  return s;
}

std::string General(double v, int significantDigits) {
  std::string s;
  AppendGeneral(v, s, significantDigits);
  return s;
}

std::optional<int64_t> ParseInt64Exact(std::string_view t) {
  int64_t v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

std::optional<double> ParseDoubleExact(std::string_view t) {
  double v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

std::optional<int64_t> ParseInt64(std::string_view text) {
  std::string_view t = Trim(text);
  if (!t.empty() && t.front() == '+') {
    t.remove_prefix(1);
    if (!t.empty() && t.front() == '-') return std::nullopt;
  }
  if (t.empty()) return std::nullopt;
  return ParseInt64Exact(t);
}

std::optional<uint64_t> ParseUInt64(std::string_view text) {
  std::string_view t = Trim(text);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  if (t.front() == '-') {
    // "-0" is zero; any other negative number is out of range.
    std::string_view rest = t.substr(1);
    if (rest.empty() || rest.find_first_not_of('0') != std::string_view::npos) return std::nullopt;
    return 0;
  }
  uint64_t v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

std::optional<double> ParseDouble(std::string_view text) {
  std::string_view t = Trim(text);
  bool neg = false;
  std::string_view body = t;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    neg = body.front() == '-';
    body.remove_prefix(1);
  }
  if (body.empty()) return std::nullopt;
  auto ieq = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      char c = a[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      if (c != b[i]) return false;
    }
    return true;
  };
  if (ieq(body, "infinity")) return neg ? -HUGE_VAL : HUGE_VAL;
  if (ieq(body, "nan")) return std::nan("");
  // Only digits, one ".", an exponent: reject what from_chars would take beyond that (inf, nan).
  char c0 = body.front();
  if (!((c0 >= '0' && c0 <= '9') || c0 == '.')) return std::nullopt;
  auto v = ParseDoubleExact(body);
  if (!v) return std::nullopt;
  return neg ? -*v : *v;
}

}  // namespace NumberText
