#pragma once
// UTF-8 helpers shared by the file readers: decoding with replacement of invalid sequences,
// byte-order-mark handling and the lower-casing used for archive keys and file names.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Utf8Codec {

// The text with every invalid UTF-8 sequence replaced by U+FFFD (one per maximal invalid part).
std::string Sanitize(std::string_view bytes);
inline std::string Sanitize(const uint8_t* data, size_t size) {
  return Sanitize(std::string_view(reinterpret_cast<const char*>(data), size));
}

// True when the bytes start with the UTF-8 byte-order mark EF BB BF.
bool HasBom(std::string_view bytes);

// Lower case, as the platform lower-cases names: ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic capitals map to their small letters; everything else (and invalid bytes) is kept.
std::string ToLower(std::string_view text);
// Lower-cases into `out` (reused between calls to avoid allocating on hot lookups).
void ToLowerInto(std::string_view text, std::string& out);

// Number of code points (invalid bytes count one each).
size_t CodePointCount(std::string_view text);

}  // namespace Utf8Codec
