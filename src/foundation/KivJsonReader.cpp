// The JSON reader: one pass over UTF-8 text with one character of look-ahead, building the node
// tree straight into an arena. Children are collected on scratch stacks and copied into
// exactly-sized arrays when their container closes.
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ByteScan.h"
#include "foundation/KivJson.h"
#include "foundation/NumberText.h"
#include "foundation/Utf8Codec.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace KivJson {
namespace {

using detail::Arena;
using detail::Children;
using detail::Content;
using detail::Member;
using detail::Node;

enum Token : uint8_t {
  NONE = 0,
  CURLY_OPEN = 1,
  CURLY_CLOSE = 2,
  SQUARED_OPEN = 3,
  SQUARED_CLOSE = 4,
  COLON = 5,
  COMMA = 6,
  STRING = 7,
  NUMBER = 8,
  TRUE = 9,
  FALSE = 10,
  NULL_ = 11,
  // Not a token of the grammar: the words Infinity and NaN, which the writer gives for those
  // doubles, read back as numbers.
  NONFINITE = 12,
};

// Character classes of the first byte: 1 ASCII white space, 2 word break ({ } [ ] , : ").
constexpr uint8_t kWs = 1, kBreak = 2;
struct CharTable {
  uint8_t c[256] = {};
  constexpr CharTable() {
    for (int i = 9; i <= 13; ++i) c[i] = kWs;
    c[static_cast<unsigned char>(' ')] = kWs;
    for (char b : {'{', '}', '[', ']', ',', ':', '"'}) c[static_cast<unsigned char>(b)] = kBreak;
  }
};
constexpr CharTable kTable;

// Length of the Unicode white-space character (beyond ASCII) that starts at p, or 0:
// U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
inline size_t UnicodeWs(const unsigned char* p, const unsigned char* end) {
  size_t left = static_cast<size_t>(end - p);
  if (p[0] == 0xC2 && left >= 2) return (p[1] == 0x85 || p[1] == 0xA0) ? 2 : 0;
  if (left < 3) return 0;
  if (p[0] == 0xE1) return (p[1] == 0x9A && p[2] == 0x80) ? 3 : 0;
  if (p[0] == 0xE2) {
    if (p[1] == 0x80) return ((p[2] >= 0x80 && p[2] <= 0x8A) || p[2] == 0xA8 || p[2] == 0xA9 || p[2] == 0xAF) ? 3 : 0;
    if (p[1] == 0x81) return p[2] == 0x9F ? 3 : 0;
    return 0;
  }
  if (p[0] == 0xE3) return (p[1] == 0x80 && p[2] == 0x80) ? 3 : 0;
  return 0;
}

inline int HexVal(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c |= 0x20;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The keyed member hash, so that names crafted in advance cannot crowd the duplicate check.
inline uint32_t HashKey(const char* p, size_t n) {
  return static_cast<uint32_t>(detail::MemberHash(std::string_view(p, n)));
}

constexpr char kNullText[] = "null";

using scan::HasByte;
using scan::kHighs;
using scan::kOnes;

#if defined(__SSE2__)
using scan::kOverRead;

using scan::BlockInPage;

// Bit i set where byte i of x is a quote or a backslash.
inline uint32_t QuoteOrBackslashMask(__m128i x) {
  const __m128i quote = _mm_cmpeq_epi8(x, _mm_set1_epi8('"'));
  const __m128i slash = _mm_cmpeq_epi8(x, _mm_set1_epi8('\\'));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(quote, slash)));
}

// Bit i set where byte i of x is ASCII white space (space, tab, line feed, vertical tab, form
// feed, carriage return).
inline uint32_t AsciiWsMask(__m128i x) {
  const __m128i space = _mm_cmpeq_epi8(x, _mm_set1_epi8(' '));
  const __m128i t = _mm_sub_epi8(x, _mm_set1_epi8(9));
  const __m128i ctl = _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(4)), t);
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(space, ctl)));
}
#endif

// The first quote or backslash at or after q, or end.
inline const unsigned char* FindQuoteOrBackslash(const unsigned char* q, const unsigned char* end) {
#if defined(__SSE2__)
  while (end - q >= 16) {
    if (uint32_t m = QuoteOrBackslashMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q))))
      return q + __builtin_ctz(m);
    q += 16;
  }
  if (kOverRead && q < end && BlockInPage(q)) {
    const uint32_t live = (1u << (end - q)) - 1;
    if (uint32_t m = QuoteOrBackslashMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q))) & live)
      return q + __builtin_ctz(m);
    return end;
  }
#endif
  while (end - q >= 8) {
    uint64_t x;
    std::memcpy(&x, q, 8);
    // The lowest flagged byte is exact (false flags only sit above a true one); the text is
    // loaded little-endian, so it is the first match.
    if (uint64_t m = HasByte(x, '"') | HasByte(x, '\\')) return q + (__builtin_ctzll(m) >> 3);
    q += 8;
  }
  while (q < end && *q != '"' && *q != '\\') ++q;
  return q;
}

struct ScratchMember {
  const char* key;
  uint32_t len;
  uint32_t hash;
  uint64_t prefix;  // the first (up to) eight bytes of the key, zero padded
  Node* value;
};

inline uint64_t Load64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline uint32_t Load32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Built in registers from loads inside the key (a variable-length copy through memory would
// stall the load after it): one word, or two overlapping halves for 4..7 bytes.
inline uint64_t KeyPrefix(const char* key, uint32_t len) {
  if (len >= 8) return Load64(key);
  if (len >= 4) return Load32(key) | (uint64_t{Load32(key + len - 4)} << (8 * (len - 4)));
  uint64_t p = 0;
  for (uint32_t i = 0; i < len; ++i) p |= uint64_t{static_cast<unsigned char>(key[i])} << (8 * i);
  return p;
}

// Scratch stacks kept per thread, so that a read allocates only its arena.
struct Scratch {
  std::string text;
  std::vector<ScratchMember> members;
  std::vector<Node*> elems;
  std::vector<std::vector<uint32_t>> indexes;
  bool busy = false;
};

class Parser {
 public:
  Parser(std::string_view text, Arena* arena, Scratch& scratch)
      : p_(reinterpret_cast<const unsigned char*>(text.data())),
        end_(reinterpret_cast<const unsigned char*>(text.data()) + text.size()),
        a_(arena),
        members_(scratch.members),
        elems_(scratch.elems),
        indexes_(scratch.indexes) {
    members_.clear();
    elems_.clear();
  }

  Node* ReadRoot() { return ParseByToken(NextToken()); }

 private:
  [[noreturn, gnu::cold, gnu::noinline]] void Fail(const char* what) { throw JsonReadError(what); }

  Node* NewNode(Kind kind) {
    Node* n = static_cast<Node*>(a_->Alloc(sizeof(Node), alignof(Node)));
    n->arena = a_;
    n->kind = kind;
    n->content = Content::None;
    n->flags = 0;
    n->pad = 0;
    n->count = 0;
    n->v.i = 0;
    n->ch = nullptr;
    return n;
  }

  Node* NullNode() {
    Node* n = NewNode(Kind::String);
    n->content = Content::String;
    n->flags = detail::kFromNull;
    n->v.s.p = kNullText;
    n->v.s.n = 4;
    return n;
  }

  // Skips white space; true when the end was reached by skipping.
  void SkipWs() {
    while (p_ < end_) {
      unsigned char c = *p_;
      if (kTable.c[c] & kWs) {
#if defined(__SSE2__)
        // Indents and line breaks of pretty-printed text, sixteen bytes at a time.
        if (end_ - p_ >= 16) {
          const uint32_t ws = AsciiWsMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p_)));
          p_ += ws == 0xFFFF ? 16 : __builtin_ctz(~ws);
          continue;
        }
#endif
        ++p_;
      } else if (c >= 0x80) {
        size_t n = UnicodeWs(p_, end_);
        if (!n) return;
        p_ += n;
      } else {
        return;
      }
    }
  }

  bool AtBreak(const unsigned char* q) const {
    unsigned char c = *q;
    if (kTable.c[c]) return true;
    return c >= 0x80 && UnicodeWs(q, end_) != 0;
  }

  const unsigned char* WordEnd(const unsigned char* q) const {
    while (q < end_ && !AtBreak(q)) ++q;
    return q;
  }

  [[gnu::always_inline]] inline Token NextToken() {
    if (p_ == end_) Fail("Json: unexpected end of text");
    if (*p_ <= ' ' || *p_ >= 0x80) {
      // The one space after a colon or comma of pretty-printed text, without the call.
      if (*p_ == ' ' && end_ - p_ >= 2 && p_[1] > ' ' && p_[1] < 0x80) {
        ++p_;
      } else {
        SkipWs();
      }
    }
    if (p_ == end_) return NONE;
    switch (*p_) {
      case '{': return CURLY_OPEN;
      case '}': ++p_; return CURLY_CLOSE;
      case '[': return SQUARED_OPEN;
      case ']': ++p_; return SQUARED_CLOSE;
      case ':': return COLON;
      case ',': ++p_; return COMMA;
      case '"': return STRING;
      case '-':
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9': return NUMBER;
      default: break;
    }
    const unsigned char* w = p_;
    const unsigned char* e = WordEnd(p_);
    p_ = e;
    size_t n = static_cast<size_t>(e - w);
    if (n == 4 && std::memcmp(w, "true", 4) == 0) return TRUE;
    if (n == 5 && std::memcmp(w, "false", 5) == 0) return FALSE;
    if (n == 4 && std::memcmp(w, "null", 4) == 0) return NULL_;
    if ((n == 8 && std::memcmp(w, "Infinity", 8) == 0) || (n == 3 && std::memcmp(w, "NaN", 3) == 0)) {
      nonfinite_ = n == 8 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
      return NONFINITE;
    }
    return NONE;
  }

  // Whether c starts a string, number, object or array (then NextToken would give that token
  // without consuming anything).
  static bool StartsValue(unsigned char c) {
    return c == '"' || c == '-' || static_cast<unsigned>(c - '0') <= 9 || c == '{' || c == '[';
  }

  // ParseByToken(NextToken()) with one dispatch fewer where the value starts right at p_.
  Node* ParseValue() {
    if (p_ != end_) {
      const unsigned char c = *p_;
      if (c == '"') return StringNode();
      if (c == '-' || static_cast<unsigned>(c - '0') <= 9) return ParseNumber();
      if (c == '{') return ParseObject();
      if (c == '[') return ParseArray();
    }
    return ParseByToken(NextToken());
  }

  Node* StringNode() {
    Node* n = NewNode(Kind::String);
    n->content = Content::String;
    ParseString(n->v.s.p, n->v.s.n);
    return n;
  }

  Node* ParseByToken(Token t) {
    switch (t) {
      case CURLY_OPEN: return ParseObject();
      case SQUARED_OPEN: return ParseArray();
      case STRING: return StringNode();
      case NUMBER: return ParseNumber();
      case NONFINITE: {
        Node* n = NewNode(Kind::Number);
        n->content = Content::Double;
        n->v.d = nonfinite_;
        return n;
      }
      case TRUE:
      case FALSE: {
        Node* n = NewNode(Kind::Bool);
        n->content = Content::Bool;
        n->v.b = t == TRUE;
        return n;
      }
      default: return NullNode();
    }
  }

  // Reads a string from the current character on; the first character is taken as the
  // opening quote. Stops at an unescaped quote or the end of text.
  void ParseString(const char*& outP, uint32_t& outN) {
    if (p_ < end_) {
      unsigned char c = *p_;
      // Skip one whole character.
      size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
      p_ += len <= static_cast<size_t>(end_ - p_) ? len : static_cast<size_t>(end_ - p_);
    }
    const unsigned char* start = p_;
    const unsigned char* q = FindQuoteOrBackslash(p_, end_);
    if (q == end_ || *q == '"') {
      size_t n = static_cast<size_t>(q - start);
      char* s = a_->TextRoom(n);
      CopyRun(s, start, n);
      s[n] = 0;
      outP = s;
      outN = static_cast<uint32_t>(n);
      p_ = q < end_ ? q + 1 : q;
      return;
    }
    // Escapes only shrink the text, so the raw length up to the closing quote bounds the
    // decoded length: decode straight into the arena. Where the arena's block has room for all
    // the text left, that bound is used without looking for the closing quote first.
    char* out;
    const bool inPlace = a_->Room() >= static_cast<size_t>(end_ - start) + 33;
    if (inPlace) {
      out = a_->Cursor();
    } else {
      const unsigned char* close = q;
      while (close < end_ && *close != '"') {
        if (*close == '\\')
          close = close + 2 <= end_ ? close + 2 : end_;
        else
          ++close;
        close = FindQuoteOrBackslash(close, end_);
      }
      out = a_->TextRoom(static_cast<size_t>(close - start));
    }
    size_t pre = static_cast<size_t>(q - start);
    CopyRun(out, start, pre);
    char* o = out + pre;
    p_ = q;
    auto put = [&](uint32_t cp) { o += Utf8Codec::EncodeInto(cp, o); };
    while (p_ < end_) {
      unsigned char c = *p_++;
      if (c == '"') break;
      if (c != '\\') {
        const unsigned char* r = FindQuoteOrBackslash(p_, end_);
        *o++ = static_cast<char>(c);
        CopyRun(o, p_, static_cast<size_t>(r - p_));
        o += r - p_;
        p_ = r;
        continue;
      }
      if (p_ == end_) break;
      unsigned char e = *p_++;
      switch (e) {
        case '"': *o++ = '"'; break;
        case '\\': *o++ = '\\'; break;
        case '/': *o++ = '/'; break;
        case 'b': *o++ = '\b'; break;
        case 'f': *o++ = '\f'; break;
        case 'n': *o++ = '\n'; break;
        case 'r': *o++ = '\r'; break;
        case 't': *o++ = '\t'; break;
        case 'u': {
          uint32_t unit = ReadHex4();
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A high surrogate joins a following \u low surrogate; alone it cannot be UTF-8.
            if (end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
              const unsigned char* save = p_;
              p_ += 2;
              uint32_t low = ReadHex4();
              if (low >= 0xDC00 && low <= 0xDFFF) {
                put(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                break;
              }
              p_ = save;
            }
            put(0xFFFD);
          } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            put(0xFFFD);
          } else {
            put(unit);
          }
          break;
        }
        default:
          // Any other escaped character is dropped with its backslash; a multi-byte
          // character goes whole.
          while (p_ < end_ && (*p_ & 0xC0) == 0x80) ++p_;
          break;
      }
    }
    *o = 0;
    if (inPlace) a_->Take(static_cast<size_t>(o - out) + 1);
    outP = out;
    outN = static_cast<uint32_t>(o - out);
  }

  // Copies n bytes of the text at s to d, where d has 32 bytes of room past them: in whole
  // 16-byte moves where the text goes on far enough.
  void CopyRun(char* d, const unsigned char* s, size_t n) const {
    if (static_cast<size_t>(end_ - s) >= n + 16) {
      for (size_t i = 0; i < n; i += 16) std::memcpy(d + i, s + i, 16);
    } else {
      std::memcpy(d, s, n);
    }
  }

  uint32_t ReadHex4() {
    if (end_ - p_ < 4) Fail("Json: unexpected end of text in \\u escape");
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      int h = HexVal(p_[i]);
      if (h < 0) Fail("Json: \\u escape is not hexadecimal");
      v = (v << 4) | static_cast<uint32_t>(h);
    }
    p_ += 4;
    return v;
  }

  // Reads a number in one pass: the digits are accumulated while the word's end is found. Plain
  // integers of up to 18 digits and plain decimals of up to 19 significant digits are converted
  // here; every other word goes through the exact parse.
  Node* ParseNumber() {
    const unsigned char* w = p_;
    const unsigned char* q = p_;
    const bool neg = *q == '-';
    if (neg) ++q;
    const unsigned char* digitsStart = q;
    uint64_t m = 0;
    int sig = 0, frac = 0;
    bool dot = false, plain = true;
    for (; q < end_; ++q) {
      unsigned char c = *q;
      unsigned d = static_cast<unsigned>(c) - '0';
      if (d <= 9) {
        m = m * 10 + d;  // wraps beyond 19 significant digits; such words take the exact parse
        sig += (sig | static_cast<int>(d)) != 0;
        frac += dot;
        continue;
      }
      if (kTable.c[c] || (c >= 0x80 && UnicodeWs(q, end_))) break;
      if (c == '.' && !dot) {
        dot = true;
      } else {
        plain = false;
      }
    }
    p_ = q;
    size_t nd = static_cast<size_t>(q - digitsStart) - (dot ? 1 : 0);
    Node* n = NewNode(Kind::Number);
    if (plain && nd) {
      if (!dot && nd <= 18) {
        n->content = Content::Int64;
        n->v.i = neg ? -static_cast<int64_t>(m) : static_cast<int64_t>(m);
        return n;
      }
      if (dot && sig <= 19) {
        double v;
        if (DecimalToDouble(m, frac, v)) {
          n->content = Content::Double;
          n->v.d = neg ? -v : v;
          return n;
        }
      }
    }
    ParseNumberWord(std::string_view(reinterpret_cast<const char*>(w), static_cast<size_t>(q - w)), dot, n);
    return n;
  }

  // m / 10^frac correctly rounded, where that can be done exactly without the full parse.
  static bool DecimalToDouble(uint64_t m, int frac, double& out) {
    static constexpr double kPow10[] = {1,    1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (m == 0) {
      out = 0.0;
      return true;
    }
    // Mantissa and power of ten both exact doubles: one division rounds correctly.
    if (m <= (uint64_t{1} << 53) && frac <= 22) {
      out = static_cast<double>(m) / kPow10[frac];
      return true;
    }
#if (defined(__x86_64__) || defined(__i386__)) && !defined(_MSC_VER)
    // The 64-bit extended format holds every 19-digit mantissa and 10^0..10^27 exactly, so the
    // quotient is rounded once to 64 bits. Rounding that to a double gives the correctly rounded
    // result unless it landed exactly halfway between two doubles (low 11 bits 10000000000).
    if constexpr (std::numeric_limits<long double>::digits == 64) {
      static constexpr long double kPow10L[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                                                1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
                                                1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
      if (frac <= 27) {
        long double q = static_cast<long double>(m) / kPow10L[frac];
        uint64_t mant;
        std::memcpy(&mant, &q, sizeof mant);
        if ((mant & 0x7FF) == 0x400) return false;
        out = static_cast<double>(q);
        return true;
      }
    }
#endif
    return false;
  }

  // The general rules for a number word: integers (signed, then unsigned 64-bit), the writer's
  // E notation, decimals by the exact parse; anything else reads 0.
  static void ParseNumberWord(std::string_view word, bool dot, Node* n) {
    if (!dot) {
      n->content = Content::Int64;
      if (std::optional<int64_t> v = NumberText::ParseInt64Exact(word)) {
        n->v.i = *v;
      } else if (IsWrittenDouble(word)) {
        // The writer's E notation and -Infinity: a double, so that what was written reads back.
        n->content = Content::Double;
        n->v.d = NumberText::ParseDoubleExact(word).value_or(0.0);
      } else if (std::optional<uint64_t> u = UnsignedDigits(word)) {
        // Above the signed range but written as an unsigned 64-bit integer.
        n->content = Content::UInt64;
        n->v.u = *u;
      } else {
        n->v.i = 0;
      }
    } else {
      n->content = Content::Double;
      n->v.d = NumberText::ParseDoubleExact(word).value_or(0.0);
    }
  }

  // Whether a word without "." is one the writer gives for a double: digits, "E" or "e", a sign
  // and digits (1E+20, 5E-324), or -Infinity. Other words keep the integer rule (1e5 reads 0).
  static bool IsWrittenDouble(std::string_view w) {
    if (w == "-Infinity") return true;
    size_t i = !w.empty() && w[0] == '-' ? 1 : 0;
    size_t digits = i;
    while (digits < w.size() && w[digits] >= '0' && w[digits] <= '9') ++digits;
    if (digits == i || digits + 2 >= w.size()) return false;
    if ((w[digits] | 0x20) != 'e' || (w[digits + 1] != '+' && w[digits + 1] != '-')) return false;
    for (size_t k = digits + 2; k < w.size(); ++k)
      if (w[k] < '0' || w[k] > '9') return false;
    return true;
  }

  static std::optional<uint64_t> UnsignedDigits(std::string_view w) {
    if (w.empty() || w[0] == '-') return std::nullopt;
    uint64_t v = 0;
    auto r = std::from_chars(w.data(), w.data() + w.size(), v);
    if (r.ec != std::errc() || r.ptr != w.data() + w.size()) return std::nullopt;
    return v;
  }

  // Adds a member to the object being read from `base`; a repeated name replaces the earlier
  // value in its first place.
  // `seen` has one bit per name read into the object so far (a name's bit set by its first eight
  // bytes and length): a name whose bit is clear is new, without a look at the others.
  void AddMember(size_t base, bool& indexed, uint64_t& seen, const char* key, uint32_t len, Node* value) {
    size_t count = members_.size() - base;
    uint64_t prefix = KeyPrefix(key, len);
    if (count < 32) {
      const uint64_t bit = uint64_t{1} << (((prefix + len) * 0x9E3779B97F4A7C15ULL) >> 58);
      if (seen & bit) {
        for (size_t i = base; i < members_.size(); ++i) {
          ScratchMember& m = members_[i];
          if (m.prefix == prefix && m.len == len && (len <= 8 || std::memcmp(m.key, key, len) == 0)) {
            m.value = value;
            return;
          }
        }
      }
      seen |= bit;
      PushMember(key, len, 0, prefix, value);
      return;
    }
    uint32_t h = HashKey(key, len);
    if (indexes_.size() < static_cast<size_t>(depth_) + 1) indexes_.resize(depth_ + 1);
    std::vector<uint32_t>& index = indexes_[depth_];
    indexed = true;
    if (index.empty()) {
      index.assign(64, 0);
      for (size_t i = base; i < members_.size(); ++i) {
        members_[i].hash = HashKey(members_[i].key, members_[i].len);
        IndexPut(index, static_cast<uint32_t>(i - base), members_[i].hash);
      }
    }
    uint32_t mask = static_cast<uint32_t>(index.size() - 1);
    for (uint32_t s = h & mask; index[s]; s = (s + 1) & mask) {
      ScratchMember& m = members_[base + index[s] - 1];
      if (m.hash == h && m.len == len && std::memcmp(m.key, key, len) == 0) {
        m.value = value;
        return;
      }
    }
    PushMember(key, len, h, prefix, value);
    if ((count + 1) * 2 > index.size()) {
      index.assign(index.size() * 2, 0);
      for (size_t i = base; i < members_.size(); ++i)
        IndexPut(index, static_cast<uint32_t>(i - base), members_[i].hash);
    } else {
      IndexPut(index, static_cast<uint32_t>(count), h);
    }
  }

  // Stored field by field in place (a record built aside and copied in would be read back
  // before its stores had landed).
  void PushMember(const char* key, uint32_t len, uint32_t hash, uint64_t prefix, Node* value) {
    ScratchMember& m = members_.emplace_back();
    m.key = key;
    m.len = len;
    m.hash = hash;
    m.prefix = prefix;
    m.value = value;
  }

  static void IndexPut(std::vector<uint32_t>& index, uint32_t pos, uint32_t h) {
    uint32_t mask = static_cast<uint32_t>(index.size() - 1);
    uint32_t s = h & mask;
    while (index[s]) s = (s + 1) & mask;
    index[s] = pos + 1;
  }

  Node* ParseObject() {
    ++p_;  // '{'
    if (++depth_ > kMaxDepth) Fail("Json: nesting deeper than 512 levels");
    size_t base = members_.size();
    bool broken = false, indexed = false;
    uint64_t seen = 0;
    for (;;) {
      // A name right after the brace or comma needs no token; the rest goes through NextToken.
      if (p_ == end_ || *p_ != '"') {
        Token t = NextToken();
        if (t == COMMA) continue;
        if (t == CURLY_CLOSE) break;
        if (t == NONE) {
          broken = true;
          break;
        }
      }
      const char* key;
      uint32_t keyLen;
      ParseString(key, keyLen);
      if (p_ < end_ && *p_ == ':') {
        ++p_;  // the usual case: the colon right after the name
      } else if (NextToken() != COLON) {
        broken = true;
        break;
      } else {
        ++p_;  // ':'
      }
      Node* value = ParseValue();
      AddMember(base, indexed, seen, key, keyLen, value);
      if (p_ != end_ && *p_ == ',') ++p_;  // the comma right after the value
    }
    if (indexed) indexes_[depth_].clear();
    --depth_;
    if (broken) {
      members_.resize(base);
      return nullptr;
    }
    size_t count = members_.size() - base;
    Node* n = NewNode(count ? Kind::Object : Kind::Empty);
    if (count) {
      // The children record and the member array in one block.
      char* block = static_cast<char*>(a_->Alloc(sizeof(Children) + sizeof(Member) * count, alignof(Children)));
      Children* c = new (block) Children();
      c->members = reinterpret_cast<Member*>(block + sizeof(Children));
      for (size_t i = 0; i < count; ++i) {
        const ScratchMember& s = members_[base + i];
        c->members[i] = Member{s.key, s.len, 1, s.value};
      }
      c->memberCount = c->memberCap = static_cast<uint32_t>(count);
      n->ch = c;
    }
    members_.resize(base);
    return n;
  }

  Node* ParseArray() {
    ++p_;  // '['
    if (++depth_ > kMaxDepth) Fail("Json: nesting deeper than 512 levels");
    size_t base = elems_.size();
    bool broken = false;
    for (;;) {
      if (p_ != end_ && StartsValue(*p_)) {
        elems_.push_back(ParseValue());
        if (p_ != end_ && *p_ == ',') ++p_;  // the comma right after the element
        continue;
      }
      Token t = NextToken();
      if (t == COMMA) continue;
      if (t == SQUARED_CLOSE) break;
      if (t == NONE) {
        broken = true;
        break;
      }
      if (t == COLON) {
        // A colon cannot stand in an array: it breaks the array (and is consumed).
        ++p_;
        broken = true;
        break;
      }
      elems_.push_back(ParseByToken(t));
    }
    --depth_;
    if (broken) {
      elems_.resize(base);
      return nullptr;
    }
    size_t count = elems_.size() - base;
    Node* n = NewNode(Kind::Array);
    n->count = static_cast<int32_t>(count);
    if (count) {
      char* block = static_cast<char*>(a_->Alloc(sizeof(Children) + sizeof(Node*) * count, alignof(Children)));
      Children* c = new (block) Children();
      c->elems = reinterpret_cast<Node**>(block + sizeof(Children));
      std::memcpy(c->elems, elems_.data() + base, sizeof(Node*) * count);
      c->elemCount = c->elemCap = static_cast<uint32_t>(count);
      n->ch = c;
    }
    elems_.resize(base);
    return n;
  }

  const unsigned char* p_;
  const unsigned char* end_;
  Arena* a_;
  int depth_ = 0;
  double nonfinite_ = 0;
  std::vector<ScratchMember>& members_;
  std::vector<Node*>& elems_;
  std::vector<std::vector<uint32_t>>& indexes_;
};

thread_local Scratch tScratch;

// The thread's scratch, or a fresh one if a read is already using it on this thread.
struct ScratchLease {
  Scratch* s;
  std::unique_ptr<Scratch> own;
  ScratchLease() {
    if (tScratch.busy) {
      own = std::make_unique<Scratch>();
      s = own.get();
    } else {
      s = &tScratch;
    }
    s->busy = true;
  }
  ~ScratchLease() {
    s->busy = false;
    // A read that failed part-way leaves entries behind; none may reach the next read.
    s->members.clear();
    s->elems.clear();
    for (std::vector<uint32_t>& index : s->indexes) index.clear();
    // Keep memory bounded after an unusually large read.
    if (s->members.capacity() > 65536) std::vector<ScratchMember>().swap(s->members);
    if (s->elems.capacity() > 65536) std::vector<Node*>().swap(s->elems);
    if (s->text.capacity() > 65536) std::string().swap(s->text);
    if (s->indexes.size() > 64) s->indexes.resize(64);
  }
};

// Holds an arena reference for the duration of a read.
struct ArenaRef {
  Arena* a;
  explicit ArenaRef(Arena* arena) : a(arena) { a->AddRef(); }
  ~ArenaRef() { a->Release(); }
};

JsonValue ToPlain(const Node* n) {
  JsonValue out;
  if (!n) return out;
  switch (n->kind) {
    case Kind::Empty: out.v = JsonObject{}; return out;
    case Kind::Object: {
      JsonObject obj;
      if (n->ch) {
        obj.reserve(n->ch->memberCount);
        for (uint32_t i = 0; i < n->ch->memberCount; ++i)
          obj.push_back(JsonMember{std::string(n->ch->members[i].Key()), ToPlain(n->ch->members[i].value)});
      }
      out.v = std::move(obj);
      return out;
    }
    case Kind::Array: {
      JsonArray arr;
      if (n->ch) {
        arr.reserve(n->ch->elemCount);
        for (uint32_t i = 0; i < n->ch->elemCount; ++i) arr.push_back(ToPlain(n->ch->elems[i]));
      }
      out.v = std::move(arr);
      return out;
    }
    default: break;
  }
  if (n->flags & detail::kFromNull) return out;
  switch (n->content) {
    case Content::Bool: out.v = n->v.b; break;
    case Content::Int64: out.v = n->v.i; break;
    case Content::UInt64: out.v = static_cast<double>(n->v.u); break;
    case Content::Double: out.v = n->v.d; break;
    case Content::String: out.v = std::string(n->v.s.p, n->v.s.n); break;
    default: break;
  }
  return out;
}

}  // namespace

const JsonValue* JsonValue::Find(std::string_view key) const {
  const JsonObject* o = As<JsonObject>();
  if (!o) return nullptr;
  for (const auto& [k, value] : *o)
    if (k == key) return &value;
  return nullptr;
}

JsonData Json::Parse(std::string_view str) {
  Arena* arena = Arena::Create(str.size() * 3 + 256);
  ArenaRef hold(arena);
  ScratchLease lease;
  Parser parser(str, arena, *lease.s);
  Node* root = parser.ReadRoot();
  return JsonData::Wrap(root);
}

JsonData Json::ToObject(std::string_view str) {
  try {
    return Parse(str);
  } catch (const JsonReadError&) {
    return nullptr;
  }
}

JsonValue Json::DeserializeOrThrow(std::string_view str) {
  JsonData root = Parse(str);
  return ToPlain(root.node());
}

JsonValue Json::Deserialize(std::string_view str) {
  try {
    return DeserializeOrThrow(str);
  } catch (const JsonReadError&) {
    return {};
  }
}

// ---- mapping helpers ----
namespace detail {

void MapPath::Fail(const std::string& what) const {
  std::string where;
  for (const std::string& p : parts) {
    if (!where.empty() && p[0] != '[') where += '.';
    where += p;
  }
  throw JsonMapError("Json: cannot map " + (where.empty() ? std::string("value") : "field '" + where + "'") + ": " +
                     what);
}

std::string MapText(const Node* n) { return ContentText(n); }

bool MapBool(const Node* n) { return JsonData::Wrap(const_cast<Node*>(n)).ToBool(); }

int64_t MapSigned(const Node* n, int64_t lo, int64_t hi, const MapPath& path) {
  std::optional<int64_t> v;
  if (n->content == Content::Int64) {
    v = n->v.i;
  } else if (n->content == Content::UInt64) {
    if (n->v.u <= static_cast<uint64_t>(INT64_MAX)) v = static_cast<int64_t>(n->v.u);
  } else {
    v = NumberText::ParseInt64(ContentText(n));
  }
  if (!v) path.Fail("\"" + ContentText(n) + "\" is not an integer");
  if (*v < lo || *v > hi) path.Fail(ContentText(n) + " is out of range");
  return *v;
}

uint64_t MapUnsigned(const Node* n, uint64_t hi, const MapPath& path) {
  std::optional<uint64_t> v;
  if (n->content == Content::UInt64) {
    v = n->v.u;
  } else if (n->content == Content::Int64) {
    if (n->v.i >= 0) v = static_cast<uint64_t>(n->v.i);
  } else {
    v = NumberText::ParseUInt64(ContentText(n));
  }
  if (!v || *v > hi) path.Fail("\"" + ContentText(n) + "\" is not an unsigned integer in range");
  return *v;
}

double MapDouble(const Node* n, const MapPath& path) {
  switch (n->content) {
    case Content::Int64: return static_cast<double>(n->v.i);
    case Content::UInt64: return static_cast<double>(n->v.u);
    case Content::Double: return n->v.d;
    case Content::Float: return static_cast<double>(n->v.f);
    default: break;
  }
  std::string t = ContentText(n);
  auto v = NumberText::ParseDouble(t);
  if (!v) path.Fail("\"" + t + "\" is not a number");
  return *v;
}

}  // namespace detail
}  // namespace KivJson
