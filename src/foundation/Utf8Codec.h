#pragma once
// UTF-8 helpers shared by the readers and the HTTP helpers: encoding code points, decoding with
// replacement of invalid sequences, byte-order-mark handling, UTF-16 conversion and the
// lower-casing used for archive keys and file names.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Utf8Codec {

// Writes the UTF-8 form of the code point `cp` (at most U+10FFFF) to `out`, which has room for
// four bytes; returns how many bytes it wrote.
inline size_t EncodeInto(uint32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Appends the UTF-8 form of the code point `cp` (at most U+10FFFF).
inline void AppendUtf8(std::string& out, uint32_t cp) {
  char buf[4];
  out.append(buf, EncodeInto(cp, buf));
}

// The text with every invalid UTF-8 sequence replaced by U+FFFD (one per maximal invalid part).
std::string Sanitize(std::string_view bytes);
inline std::string Sanitize(const uint8_t* data, size_t size) {
  return Sanitize(std::string_view(reinterpret_cast<const char*>(data), size));
}

// True when the bytes start with the UTF-8 byte-order mark EF BB BF.
bool HasBom(std::string_view bytes);

// A text file's bytes as UTF-8, by its byte-order mark: EF BB BF (UTF-8), FF FE (UTF-16 little
// endian) or FE FF (UTF-16 big endian) is dropped and the rest decoded accordingly; without a
// mark the bytes are UTF-8. Invalid sequences become U+FFFD.
std::string DecodeByBom(std::string_view bytes);

// UTF-16 code units (in the given byte order) as UTF-8: surrogate pairs join, an unpaired
// surrogate and a stray last byte each become U+FFFD.
std::string FromUtf16(std::string_view bytes, bool bigEndian);

// Lower case, as the platform lower-cases names: ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic capitals map to their small letters; everything else (and invalid bytes) is kept.
std::string ToLower(std::string_view text);
// Lower-cases into `out` (reused between calls to avoid allocating on hot lookups).
void ToLowerInto(std::string_view text, std::string& out);

// Number of code points (invalid bytes count one each).
size_t CodePointCount(std::string_view text);

}  // namespace Utf8Codec
