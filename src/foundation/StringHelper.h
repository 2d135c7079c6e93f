#pragma once
// Regular-expression text operations (Perl-style patterns with look-behind and look-ahead,
// through PCRE2 in UTF mode: \w and friends know Unicode letters), file-name extensions,
// numbered placeholders and character codes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/StaticSerial.h"

namespace KivUtils {

class StringHelper {
 public:
  // Pattern options for IsMatch and the Regex helpers.
  static constexpr uint32_t kCaseless = 1;
  static constexpr uint32_t kDotAll = 2;

  // The first match's text; nothing when there is no match or the match is empty.
  // A pattern that does not compile raises std::invalid_argument (for every operation here).
  static std::optional<std::string> GetFirstMatch(std::string_view str, std::string_view regexStr);
  // All match texts in order; nothing when there is none.
  static std::optional<std::vector<std::string>> GetAllMatchs(std::string_view str, std::string_view regexStr);
  static std::optional<std::vector<std::string>> GetAllMatchs2(std::string_view str, std::string_view regexStr) {
    return GetAllMatchs(str, regexStr);
  }
  // Fills {0}, {1}, ... by position, one after another.
  static std::string Format(std::string_view str, const std::vector<std::string>& args);
  // The pieces between the matches of the pattern (captured groups are included between them).
  static std::vector<std::string> Split(std::string_view str, std::string_view splitStr);
  static std::vector<std::string> Split2(std::string_view str, std::string_view splitStr) {
    return Split(str, splitStr);
  }
  // Every match replaced; $1, ${name} and $$ in the replacement are expanded.
  static std::string Replace(std::string_view str, std::string_view str1, std::string_view str2);
  static std::string RemoveReturn(std::string_view str);
  static std::optional<std::string> GetExName(std::string_view str);
  static std::string RemoveExName(std::string_view str);
  // The UTF-16 little-endian bytes of the text as a wrapping little-endian 32-bit integer.
  static int32_t String2Unicode(std::string_view str);
  static std::vector<int32_t> String2Unicodes(std::string_view str);
  // The pieces between separators (empty pieces kept), each converted to T.
  template <class T>
  static std::vector<T> SplitToArr(std::string_view str, char separator) {
    std::vector<T> out;
    if (str.empty()) return out;
    size_t start = 0;
    for (;;) {
      size_t p = str.find(separator, start);
      std::string piece(str.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
      out.push_back(serial::ChangeType<T>(piece));
      if (p == std::string_view::npos) break;
      start = p + 1;
    }
    return out;
  }

  static bool IsMatch(std::string_view str, std::string_view pattern, uint32_t options = 0);

  // One match: the whole text at [0] and each group (nothing for groups that did not take part).
  struct Match {
    size_t start = 0, end = 0;
    std::vector<std::optional<std::string>> groups;
  };
  static std::vector<Match> Matches(std::string_view str, std::string_view pattern, uint32_t options = 0);
  // Every match replaced by what fn gives for it.
  template <class Fn>
  static std::string ReplaceWith(std::string_view str, std::string_view pattern, uint32_t options, Fn&& fn) {
    std::string out;
    size_t last = 0;
    for (const Match& m : Matches(str, pattern, options)) {
      out.append(str.substr(last, m.start - last));
      out += fn(m);
      last = m.end;
    }
    out.append(str.substr(last));
    return out;
  }
};

}  // namespace KivUtils
