/*
 * Fills templates in two passes, first tokens and then line breaks, so a \n inside a substituted
 * value also becomes a line break.
 */
#include "foundation/FormatHelper.h"

namespace KivUtils {

FormatHelper& FormatHelper::Instance() {
  static FormatHelper instance;
  return instance;
}

// The lookup is case-sensitive, so {Name} does not find a value stored under {name} and is
// removed.
std::string FormatHelper::MyReplace(const StringHelper::Match& m) const {
  auto it = currValues.find(m.groups[0].value_or(""));
  return it == currValues.end() ? std::string() : it->second;
}

std::string FormatHelper::GetParams(std::string_view sTemp, const std::vector<std::string>& values) {
  if (sTemp.empty()) return "";
  FormatHelper& f = Instance();
  f.currValues.clear();
  // A repeated token keeps its last value; three entries store one pair.
  for (size_t i = 0; i + 1 < values.size(); i += 2) f.currValues[values[i]] = values[i + 1];
  std::string s = StringHelper::ReplaceWith(sTemp, "{\\w+\\}", StringHelper::kCaseless,
                                            [&](const StringHelper::Match& m) { return f.MyReplace(m); });
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace KivUtils
