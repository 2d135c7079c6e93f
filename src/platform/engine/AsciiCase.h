#pragma once
// The lower-casing that bundle, asset and resource names use: only the ASCII capitals change;
// every other byte (UTF-8 sequences included) is kept as it is.
#include <string>
#include <string_view>

namespace engine {

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

// `s` lower-cased without a copy when it is lower-case already: `s` itself, else `scratch`
// holding the lower-cased copy. For names looked up on every request.
inline const std::string& LowerAsciiRef(const std::string& s, std::string& scratch) {
  for (char c : s) {
    if (c >= 'A' && c <= 'Z') {
      scratch = LowerAscii(s);
      return scratch;
    }
  }
  return s;
}

}  // namespace engine

namespace engine {

inline bool AsciiEqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace engine
