#include "foundation/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace NumberText {
namespace {

// Lays out the decimal digits `d` (no leading or trailing zeros) with the decimal exponent `e`
// of the first digit.
size_t Layout(bool negative, const char* d, size_t nd, int e, int sciThreshold, char* out) {
  char* p = out;
  if (negative) *p++ = '-';
  if (e < -4 || e >= sciThreshold) {
    *p++ = d[0];
    if (nd > 1) {
      *p++ = '.';
      std::memcpy(p, d + 1, nd - 1);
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
      std::memcpy(p, d, nd);
      p += nd;
      for (size_t i = nd; i < intDigits; ++i) *p++ = '0';
    } else {
      std::memcpy(p, d, intDigits);
      p += intDigits;
      *p++ = '.';
      std::memcpy(p, d + intDigits, nd - intDigits);
      p += nd - intDigits;
    }
  } else {
    *p++ = '0';
    *p++ = '.';
    for (int i = 0; i < -e - 1; ++i) *p++ = '0';
    std::memcpy(p, d, nd);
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

// Values with at most 8 decimals between 1e-4 and 1e15, as most stored numbers are: the
// fewest decimals that read back to the same value are the shortest round-trip text. Tries
// the decimal counts kFrom..kTo (kTo at most 8).
size_t FastFixed(double v, char* buf, int kFrom = 0, int kTo = 8) {
  static constexpr double kPow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  static constexpr uint64_t kPow10i[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  double a = v < 0 ? -v : v;
  if (!(a >= 1e-4 && a < 1e15)) return 0;
  for (int k = kFrom; k <= kTo; ++k) {
    double scaled = a * kPow10[k];
    if (scaled >= 9007199254740992.0) return 0;
    double m = std::nearbyint(scaled);
    if (m / kPow10[k] != a) continue;
    uint64_t mi = static_cast<uint64_t>(m);
    char* p = buf;
    if (v < 0) *p++ = '-';
    uint64_t ip = mi / kPow10i[k];
    uint64_t fp = mi % kPow10i[k];
    p = std::to_chars(p, p + 24, ip).ptr;
    if (k) {
      *p++ = '.';
      for (int d = k - 1; d >= 0; --d) {
        p[d] = static_cast<char>('0' + fp % 10);
        fp /= 10;
      }
      p += k;
    }
    return static_cast<size_t>(p - buf);
  }
  return 0;
}

size_t FormatRoundTrip(double v, char* buf) {
  if (!std::isfinite(v)) return Special(v, buf);
  if (v == 0) {
    buf[0] = '0';
    return 1;
  }
  // One or two decimals are the common case and cheap to try first.
  if (size_t n = FastFixed(v, buf, 0, 2)) return n;
  double a = v < 0 ? -v : v;
  if (a >= 1e-4 && a < 1e15) {
    // The notation rule gives fixed text here, and the shortest fixed text is its layout of the
    // shortest digits. When that needs 10 or more decimals, no text with at most 8 decimals
    // reads back to v (such a text has at least as many digits and a first digit at most one
    // place higher, so the shortest would need at most 9): the remaining scalings are tried
    // only where they can succeed.
    char* end = std::to_chars(buf, buf + 32, v, std::chars_format::fixed).ptr;
    size_t n = static_cast<size_t>(end - buf);
    // The point is near the start of at most 32 characters: a short scan, not a call.
    const char* dot = buf;
    while (dot < end && *dot != '.') ++dot;
    size_t decimals = dot < end ? static_cast<size_t>(end - dot - 1) : 0;
    if (decimals >= 10) return n;
    if (size_t f = FastFixed(v, buf, 3, 8)) return f;
    return n;  // FastFixed writes only when it succeeds
  }
  char sci[40];
  auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
  return FromScientific(v, sci, r.ptr, 15, buf);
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
