// Template filling with named tokens.
#include <gtest/gtest.h>

#include "foundation/FormatHelper.h"

using KivUtils::FormatHelper;

namespace {

TEST(FormatHelper, FillsTokensByTheirWholeText) {
  struct {
    const char* tpl;
    std::vector<std::string> values;
    const char* out;
  } cases[] = {
      {"Hi {name}", {"{name}", "Li"}, "Hi Li"},
      {"Hi {name}", {"name", "Li"}, "Hi "},  // tokens are given with braces
      {"", {"{a}", "x"}, ""},
      {"{a}{b}{a}", {"{a}", "1", "{b}", "2", "{a}", "3"}, "323"},  // a later pair wins
      {"{a} {b}", {"{a}", "1", "{b}"}, "1 "},                      // a value without a partner
      {"line\\nnext", {}, "line\nnext"},
      {"{\xE5\x90\x8D}", {"{\xE5\x90\x8D}", "ok"}, "ok"},  // word characters beyond ASCII
      {"{ a }", {"{ a }", "x"}, "{ a }"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatHelper::GetParams(c.tpl, c.values), c.out) << c.tpl;
  FormatHelper::GetParams("{x}", {"{x}", "1"});
  EXPECT_EQ(FormatHelper::Instance().currValues.size(), 1u);
}

}  // namespace
