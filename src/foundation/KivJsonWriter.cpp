// The JSON writer: compact text, no white space, into one growing buffer.
#include <charconv>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/ByteScan.h"
#include "foundation/KivJson.h"
#include "foundation/NumberText.h"

namespace KivJson {
namespace detail {
namespace {

// 0: copied as is; otherwise the letter after the backslash.
struct EscapeTable {
  char c[256] = {};
  constexpr EscapeTable() {
    c[static_cast<unsigned char>('"')] = '"';
    c[static_cast<unsigned char>('\\')] = '\\';
    c[static_cast<unsigned char>('\b')] = 'b';
    c[static_cast<unsigned char>('\f')] = 'f';
    c[static_cast<unsigned char>('\n')] = 'n';
    c[static_cast<unsigned char>('\r')] = 'r';
    c[static_cast<unsigned char>('\t')] = 't';
  }
};
constexpr EscapeTable kEscape;

constexpr char kHex[] = "0123456789abcdef";

#if !defined(__SSE2__)
// Eight bytes at a time where there are no SSE registers.
using scan::HasByte;
using scan::kHighs;
using scan::kOnes;
// Any byte below 0x20 (exact for "any", which is all the writer asks).
inline uint64_t HasControl(uint64_t x) { return (x - kOnes * 0x20) & ~x & kHighs; }
#endif

// Decodes one UTF-8 character at p (at least one byte); invalid bytes give U+FFFD, one each.
uint32_t DecodeUtf8(const unsigned char*& p, const unsigned char* end) {
  unsigned char c = *p++;
  if (c < 0x80) return c;
  int extra;
  uint32_t cp;
  if ((c & 0xE0) == 0xC0) {
    extra = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    cp = c & 0x07;
  } else {
    return 0xFFFD;
  }
  if (end - p < extra) return 0xFFFD;
  for (int i = 0; i < extra; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0xFFFD;
  for (int i = 0; i < extra; ++i) cp = (cp << 6) | (p[i] & 0x3F);
  static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  p += extra;
  return cp;
}

}  // namespace

namespace {
// One output buffer per thread, kept between writes so that a write neither grows nor clears
// a fresh buffer; the text is copied out once at the end. A nested write on the same thread
// (a writer running while another is open) takes a buffer of its own.
struct OutBuffer {
  std::string buf;
  bool busy = false;
};
thread_local OutBuffer tOut;
constexpr size_t kKeptOutBuffer = size_t{8} << 20;
}  // namespace

JsonOut::JsonOut(bool isUnicode, size_t reserve) : unicode_(isUnicode) {
  if (!tOut.busy) {
    tOut.busy = true;
    leased_ = true;
    buf_.swap(tOut.buf);
  }
  if (buf_.size() < reserve || buf_.size() < 64) buf_.resize(reserve < 64 ? 64 : reserve);
  p_ = buf_.data();
  end_ = p_ + buf_.size();
}

JsonOut::~JsonOut() {
  if (!leased_) return;
  if (buf_.capacity() <= kKeptOutBuffer) {
    buf_.swap(tOut.buf);
  } else {
    std::string().swap(tOut.buf);
  }
  tOut.busy = false;
}

void JsonOut::Grow(size_t need) {
  size_t used = static_cast<size_t>(p_ - buf_.data());
  size_t size = buf_.size() * 2;
  while (size < used + need) size *= 2;
  buf_.resize(size);
  p_ = buf_.data() + used;
  end_ = buf_.data() + buf_.size();
}

std::string JsonOut::Take() {
  const size_t used = static_cast<size_t>(p_ - buf_.data());
  p_ = end_ = nullptr;
  if (leased_) {
    // The buffer stays with the writer (and goes back to the thread) at its full size.
    return std::string(buf_.data(), used);
  }
  buf_.resize(used);
  return std::move(buf_);
}

#if defined(__SSE2__)
using scan::kOverRead;

// The last bytes of a text, one at a time.
inline char* CopyTail(const char* q, const char* e, char* o) {
  for (; q < e; ++q) {
    const char esc = kEscape.c[static_cast<unsigned char>(*q)];
    if (esc) {
      *o++ = '\\';
      *o++ = esc;
    } else {
      *o++ = *q;
    }
  }
  return o;
}

// Bytes of x that need a look at the escape table: quote, backslash and control characters.
inline uint32_t EscapeMask(__m128i x) {
  const __m128i quote = _mm_cmpeq_epi8(x, _mm_set1_epi8('"'));
  const __m128i slash = _mm_cmpeq_epi8(x, _mm_set1_epi8('\\'));
  const __m128i ctrl = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(0x1F)), x);
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quote, slash), ctrl)));
}
#endif

void JsonOut::String(std::string_view s) {
  if (unicode_) {
    StringUnicode(s);
    return;
  }
  // Worst case every byte becomes two; 16 bytes of slack for the block stores.
  if (static_cast<size_t>(end_ - p_) < s.size() * 2 + 18) Grow(s.size() * 2 + 18);
  char* o = p_;
  *o++ = '"';
  const char* q = s.data();
  const char* e = q + s.size();
#if defined(__SSE2__)
  // Sixteen bytes at a time: each block is stored whole, then the output is cut back to the
  // first byte that may need an escape. Control characters without a short escape go as they are.
  while (q < e) {
    const size_t left = static_cast<size_t>(e - q);
    __m128i x;
    uint32_t live = 0xFFFF;
    if (left >= 16) {
      x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    } else if (kOverRead && scan::BlockInPage(q)) {
      // The last block read whole where it cannot cross into another page; the bytes past the
      // end are masked off and never written beyond the slack.
      x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      live = (1u << left) - 1;
    } else {
      o = CopyTail(q, e, o);
      break;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), x);
    uint32_t m = EscapeMask(x) & live;
    while (m) {
      const unsigned i = static_cast<unsigned>(__builtin_ctz(m));
      const char esc = kEscape.c[static_cast<unsigned char>(q[i])];
      if (esc) break;
      m &= m - 1;
    }
    if (!m) {
      const size_t n = left < 16 ? left : 16;
      q += n;
      o += n;
      continue;
    }
    const unsigned i = static_cast<unsigned>(__builtin_ctz(m));
    o += i;
    q += i;
    *o++ = '\\';
    *o++ = kEscape.c[static_cast<unsigned char>(*q)];
    ++q;
  }
#else
  while (q < e) {
    const char* run = q;
    while (e - q >= 8) {
      uint64_t x;
      std::memcpy(&x, q, 8);
      if (HasControl(x) | HasByte(x, '"') | HasByte(x, '\\')) break;
      q += 8;
    }
    while (q < e && !kEscape.c[static_cast<unsigned char>(*q)]) ++q;
    size_t n = static_cast<size_t>(q - run);
    std::memcpy(o, run, n);
    o += n;
    if (q < e) {
      *o++ = '\\';
      *o++ = kEscape.c[static_cast<unsigned char>(*q)];
      ++q;
    }
  }
#endif
  *o++ = '"';
  p_ = o;
}

void JsonOut::StringUnicode(std::string_view s) {
  // Worst case a byte becomes six characters.
  if (static_cast<size_t>(end_ - p_) < s.size() * 6 + 2) Grow(s.size() * 6 + 2);
  char* o = p_;
  *o++ = '"';
  auto unit = [&](uint32_t u) {
    *o++ = '\\';
    *o++ = 'u';
    *o++ = kHex[(u >> 12) & 0xF];
    *o++ = kHex[(u >> 8) & 0xF];
    *o++ = kHex[(u >> 4) & 0xF];
    *o++ = kHex[u & 0xF];
  };
  const unsigned char* q = reinterpret_cast<const unsigned char*>(s.data());
  const unsigned char* e = q + s.size();
  while (q < e) {
    unsigned char c = *q;
    if (char esc = kEscape.c[c]) {
      *o++ = '\\';
      *o++ = esc;
      ++q;
    } else if (c >= 0x20 && c <= 0x7E) {
      *o++ = static_cast<char>(c);
      ++q;
    } else {
      uint32_t cp = DecodeUtf8(q, e);
      if (cp >= 0x10000) {
        cp -= 0x10000;
        unit(0xD800 + (cp >> 10));
        unit(0xDC00 + (cp & 0x3FF));
      } else {
        unit(cp);
      }
    }
  }
  *o++ = '"';
  p_ = o;
}

void JsonOut::Int(int64_t v) {
  if (end_ - p_ < 24) Grow(24);
  p_ = std::to_chars(p_, end_, v).ptr;
}

void JsonOut::UInt(uint64_t v) {
  if (end_ - p_ < 24) Grow(24);
  p_ = std::to_chars(p_, end_, v).ptr;
}

void JsonOut::Double(double v) {
  if (end_ - p_ < 40) Grow(40);
  p_ += NumberText::FormatRoundTrip(v, p_);
}

void JsonOut::Float(float v) {
  if (end_ - p_ < 40) Grow(40);
  p_ += NumberText::FormatRoundTrip(v, p_);
}

// Writes the common scalars without a call into Tree; false when n needs the general rule.
inline bool JsonOut::Scalar(const Node* n) {
  if (n->kind == Kind::String && n->content == Content::String) {
    String(std::string_view(n->v.s.p, n->v.s.n));
    return true;
  }
  if (n->kind == Kind::Number && n->content == Content::Int64) {
    Int(n->v.i);
    return true;
  }
  if (n->kind == Kind::Number && n->content == Content::Double) {
    Double(n->v.d);
    return true;
  }
  if (n->kind == Kind::Bool && n->content == Content::Bool) {
    Bool(n->v.b);
    return true;
  }
  return false;
}

void JsonOut::Tree(const Node* n, int depth) {
  if (!n) {
    Null();
    return;
  }
  if (depth > kMaxDepth) throw std::length_error("Json.ToJson: nesting deeper than 512 levels");
  switch (n->kind) {
    case Kind::String:
      if (n->content == Content::String) {
        String(std::string_view(n->v.s.p, n->v.s.n));
      } else {
        String(ContentText(n));
      }
      return;
    case Kind::Bool:
      if (n->content == Content::Bool) {
        Bool(n->v.b);
      } else {
        std::string t = ContentText(n);
        Bool(t.size() == 4 && (t[0] | 32) == 't' && (t[1] | 32) == 'r' && (t[2] | 32) == 'u' && (t[3] | 32) == 'e');
      }
      return;
    case Kind::Array: {
      Raw('[');
      const Children* c = n->ch;
      bool first = true;
      if (c) {
        uint32_t count = static_cast<uint32_t>(n->count < 0 ? 0 : n->count);
        for (uint32_t i = 0; i < count && i < c->elemCount; ++i) {
          const Node* e = c->elems[i];
          if (e == AbsentNode()) continue;
          if (!first) Raw(',');
          first = false;
          if (!e || !Scalar(e)) Tree(e, depth + 1);
        }
      }
      Raw(']');
      return;
    }
    case Kind::Object: {
      Raw('{');
      const Children* c = n->ch;
      bool first = true;
      if (c) {
        for (uint32_t i = 0; i < c->memberCount; ++i) {
          const Member& m = c->members[i];
          if (!m.listed) continue;
          if (!first) Raw(',');
          first = false;
          String(m.Key());
          Raw(':');
          if (!m.value || !Scalar(m.value)) Tree(m.value, depth + 1);
        }
      }
      Raw('}');
      return;
    }
    default: break;
  }
  switch (n->content) {
    case Content::None: Null(); return;
    case Content::Int64: Int(n->v.i); return;
    case Content::UInt64: UInt(n->v.u); return;
    case Content::Double: Double(n->v.d); return;
    case Content::Float: Float(n->v.f); return;
    case Content::String: String(std::string_view(n->v.s.p, n->v.s.n)); return;
    case Content::Bool: String(n->v.b ? "True" : "False"); return;
  }
}

void WritePlain(JsonOut& out, const JsonValue& v, int depth) {
  if (depth > kMaxDepth) throw std::length_error("Json.Serialize: nesting deeper than 512 levels");
  std::visit(
      [&](const auto& x) {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, std::monostate>) {
          out.Null();
        } else if constexpr (std::is_same_v<X, bool>) {
          out.Bool(x);
        } else if constexpr (std::is_same_v<X, int64_t>) {
          out.Int(x);
        } else if constexpr (std::is_same_v<X, double>) {
          out.Double(x);
        } else if constexpr (std::is_same_v<X, std::string>) {
          out.String(x);
        } else if constexpr (std::is_same_v<X, JsonArray>) {
          out.Raw('[');
          for (size_t i = 0; i < x.size(); ++i) {
            if (i) out.Raw(',');
            WritePlain(out, x[i], depth + 1);
          }
          out.Raw(']');
        } else {
          out.Raw('{');
          for (size_t i = 0; i < x.size(); ++i) {
            if (i) out.Raw(',');
            out.String(x[i].first);
            out.Raw(':');
            WritePlain(out, x[i].second, depth + 1);
          }
          out.Raw('}');
        }
      },
      v.v);
}

}  // namespace detail

std::string Json::ToJson(const JsonData& obj, bool isUnicode) {
  if (!obj) throw std::invalid_argument("Json.ToJson: no node to write");
  detail::JsonOut out(isUnicode, 4096);
  out.Tree(obj.node(), 0);
  return out.Take();
}

}  // namespace KivJson
