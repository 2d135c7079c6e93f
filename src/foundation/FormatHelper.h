#pragma once
// Fills a text template with named values: every {token} (one or more word characters in
// braces) is replaced by the value given for the whole token, braces included, or removed when
// no value was given; the two characters \n become a line break.
//   FormatHelper::GetParams("Hi {name}", {"{name}", "Li"})  ->  "Hi Li"
// The token map lives in the one shared formatter and is refilled by every call: main thread only.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/StringHelper.h"

namespace KivUtils {

class FormatHelper {
 public:
  static FormatHelper& Instance();
  // values: token, value, token, value, ...; a last value without a partner is ignored.
  static std::string GetParams(std::string_view sTemp, const std::vector<std::string>& values);
  // The value stored for the match's whole text, or "".
  std::string MyReplace(const StringHelper::Match& m) const;

  std::map<std::string, std::string> currValues;
};

}  // namespace KivUtils
