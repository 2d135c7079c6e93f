/*
 * Validates, decodes and lower-cases text held as UTF-8 bytes. ValidLength is the shared step:
 * Sanitize, ToLowerInto and CodePointCount advance by the length it returns or, for bad bytes, by
 * the count it reports, which is at least 1, so their loops end on any input. DecodeByBom chooses
 * between Sanitize and FromUtf16 by the leading bytes, and both put U+FFFD where the input is
 * malformed.
 */
#include "foundation/Utf8Codec.h"

namespace Utf8Codec {
namespace {

// Length of the valid sequence starting at s[i], or 0 when the bytes there are not valid UTF-8.
// `consumed` receives how many bytes form the maximal invalid part when invalid.
size_t ValidLength(std::string_view s, size_t i, size_t& consumed) {
  // The caller must make sure that i is inside the text.
  const auto b0 = static_cast<uint8_t>(s[i]);
  consumed = 1;
  if (b0 < 0x80) return 1;
  size_t need;
  // Bounds for the second byte only. They rule out overlong forms after 0xE0 and 0xF0, surrogates
  // after 0xED and values above U+10FFFF after 0xF4; later bytes take the full 0x80 to 0xBF.
  uint32_t lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF)
    need = 1;
  else if (b0 == 0xE0) {
    need = 2;
    lo = 0xA0;
  } else if (b0 >= 0xE1 && b0 <= 0xEC)
    need = 2;
  else if (b0 == 0xED) {
    need = 2;
    hi = 0x9F;
  } else if (b0 >= 0xEE && b0 <= 0xEF)
    need = 2;
  else if (b0 == 0xF0) {
    need = 3;
    lo = 0x90;
  } else if (b0 >= 0xF1 && b0 <= 0xF3)
    need = 3;
  else if (b0 == 0xF4) {
    need = 3;
    hi = 0x8F;
  } else
    return 0;
  for (size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    const auto b = static_cast<uint8_t>(s[i + k]);
    const uint32_t l = (k == 1) ? lo : 0x80, h = (k == 1) ? hi : 0xBF;
    if (b < l || b > h) return 0;
    // Counts the bytes accepted so far: for E2 82 41 the 82 fits and the 41 does not, so consumed
    // is 2 and the 41 is read next as a character of its own.
    consumed = k + 1;
  }
  return need + 1;
}

// Maps by ranges, without a full Unicode table; anything outside them comes back unchanged. In the
// paired ranges the parity of the capital changes, even at 0x100 but odd at 0x139, hence the
// separate tests.
uint32_t LowerCodePoint(uint32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c < 0xC0) return c;
  // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case.
  if (c <= 0xDE && c != 0xD7) return c + 32;                   // Latin-1 capitals
  if (c >= 0x100 && c <= 0x137 && (c & 1) == 0) return c + 1;  // Latin Extended-A pairs
  if (c >= 0x139 && c <= 0x148 && (c & 1) == 1) return c + 1;
  if (c >= 0x14A && c <= 0x177 && (c & 1) == 0) return c + 1;
  if (c == 0x178) return 0xFF;
  if (c >= 0x179 && c <= 0x17E && (c & 1) == 1) return c + 1;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;  // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 32;                // Cyrillic
  // These capitals lie 80 below their small letters: 0x401 becomes 0x451.
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

}  // namespace

std::string Sanitize(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    // Copy runs of ASCII quickly.
    size_t j = i;
    while (j < s.size() && static_cast<uint8_t>(s[j]) < 0x80) ++j;
    out.append(s.data() + i, j - i);
    i = j;
    if (i >= s.size()) break;
    size_t consumed;
    size_t n = ValidLength(s, i, consumed);
    if (n) {
      out.append(s.data() + i, n);
      i += n;
    } else {
      // One U+FFFD stands for the whole invalid part. It takes three bytes, so the output can grow
      // beyond the reserved size.
      out.append("\xEF\xBF\xBD");
      i += consumed;
    }
  }
  return out;
}

bool HasBom(std::string_view s) { return s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF"; }

std::string DecodeByBom(std::string_view bytes) {
  if (HasBom(bytes)) return Sanitize(bytes.substr(3));
  // Neither 0xFF nor 0xFE occurs in valid UTF-8, so these two tests cannot take valid UTF-8 text
  // for UTF-16. The mark itself is not part of the result.
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") return FromUtf16(bytes.substr(2), false);
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") return FromUtf16(bytes.substr(2), true);
  return Sanitize(bytes);
}

std::string FromUtf16(std::string_view bytes, bool bigEndian) {
  std::string out;
  auto unit = [&](size_t i) -> uint32_t {
    auto a = static_cast<uint8_t>(bytes[i]), b = static_cast<uint8_t>(bytes[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    uint32_t u = unit(i);
    // The bound makes sure that the low half can be read. For D83D DE00 the sum is 0x10000 +
    // 0xF400 + 0x200 = U+1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      uint32_t lo = unit(i + 2);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        // Together with the loop's own step this passes all four bytes of the pair. An unpaired
        // half takes only its two bytes, so the unit after it is decoded by itself.
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
  }
  if (i < bytes.size()) AppendUtf8(out, 0xFFFD);  // a stray last byte
  return out;
}

// Clears out first, so s must not be a view into it; passing the same string again reuses its
// memory. Invalid bytes are copied as they are, not replaced.
void ToLowerInto(std::string_view s, std::string& out) {
  out.clear();
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<uint8_t>(s[i]);
    if (b < 0x80) {
      out.push_back((b >= 'A' && b <= 'Z') ? static_cast<char>(b + 32) : static_cast<char>(b));
      ++i;
      continue;
    }
    size_t consumed;
    size_t n = ValidLength(s, i, consumed);
    // Only two-byte characters are mapped, as the ranges above end below U+0800. Their small
    // letters take two bytes as well, so the output keeps the length and byte offsets of the
    // input.
    if (n == 2) {
      uint32_t cp = ((b & 0x1F) << 6) | (static_cast<uint8_t>(s[i + 1]) & 0x3F);
      AppendUtf8(out, LowerCodePoint(cp));
      i += 2;
    } else if (n) {
      out.append(s.data() + i, n);
      i += n;
    } else {
      out.append(s.data() + i, consumed);
      i += consumed;
    }
  }
}

std::string ToLower(std::string_view s) {
  std::string out;
  ToLowerInto(s, out);
  return out;
}

size_t CodePointCount(std::string_view s) {
  size_t count = 0, i = 0;
  while (i < s.size()) {
    size_t consumed;
    size_t n = ValidLength(s, i, consumed);
    // An invalid part counts as one, just as Sanitize would turn it into one character: "a", a
    // stray 0xFF and "b" make 3.
    i += n ? n : consumed;
    ++count;
  }
  return count;
}

}  // namespace Utf8Codec
