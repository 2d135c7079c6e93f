// Regular-expression text helpers.
#include <gtest/gtest.h>

#include "foundation/StringHelper.h"

using KivUtils::StringHelper;

namespace {

// A search without a match gives an empty optional, not an empty string or list.
TEST(StringHelper, MatchesAndExtensions) {
  EXPECT_EQ(StringHelper::GetFirstMatch("ab12cd345", "[0-9]+"), "12");
  EXPECT_FALSE(StringHelper::GetFirstMatch("abc", "[0-9]+"));
  EXPECT_FALSE(StringHelper::GetFirstMatch("abc", "x*"));  // an empty match counts as none
  auto all = StringHelper::GetAllMatchs("ab12cd345", "[0-9]+");
  ASSERT_TRUE(all);
  EXPECT_EQ(*all, (std::vector<std::string>{"12", "345"}));
  EXPECT_FALSE(StringHelper::GetAllMatchs2("abc", "[0-9]"));
  // The literal is split because a hex escape takes in every hex digit that follows, so \x86a
  // would be read as one escape.
  EXPECT_EQ(StringHelper::GetAllMatchs("\xE9\xBA\xBB\xE5\xB0\x86"
                                       "a",
                                       "\\w")
                ->size(),
            3u);  // Unicode letters
  // The last dot decides. A trailing dot is removed although it gives no extension, and a name
  // that starts with its one dot is left whole.
  struct {
    const char* in;
    std::optional<std::string> ex;
    const char* without;
  } names[] = {{"a.b.c", "c", "a.b"}, {"abc", std::nullopt, "abc"}, {"a.", std::nullopt, "a"}, {".lua", "lua", ".lua"}};
  for (const auto& n : names) {
    EXPECT_EQ(StringHelper::GetExName(n.in), n.ex) << n.in;
    EXPECT_EQ(StringHelper::RemoveExName(n.in), n.without) << n.in;
  }
  EXPECT_THROW(StringHelper::GetFirstMatch("x", "(unclosed"), std::invalid_argument);
  EXPECT_FALSE(
      StringHelper::GetFirstMatch("\xFF\xFE"
                                  "abc",
                                  "[0-9]"));  // invalid UTF-8 is no error
}

TEST(StringHelper, SplitReplaceAndFormat) {
  EXPECT_EQ(StringHelper::Split("a, b,c", ",\\s*"), (std::vector<std::string>{"a", "b", "c"}));
  // A group captured by the separator pattern becomes a piece of its own.
  EXPECT_EQ(StringHelper::Split("a1b", "(1)"), (std::vector<std::string>{"a", "1", "b"}));
  EXPECT_EQ(StringHelper::Split2(",a,", ","), (std::vector<std::string>{"", "a", ""}));
  // The empty pattern matches at positions 0, 1 and 2, so the text is cut before, between and
  // after its two letters.
  EXPECT_EQ(StringHelper::Split("ab", ""), (std::vector<std::string>{"", "a", "b", ""}));
  EXPECT_EQ(StringHelper::Replace("2026-01-02", "(\\d+)-(\\d+)-(\\d+)", "$3/$2/$1"), "02/01/2026");
  EXPECT_EQ(StringHelper::Replace("aaa", "a", "bb"), "bbbbbb");
  EXPECT_EQ(StringHelper::RemoveReturn("a\r\nb\rc\nd"), "abcd");
  EXPECT_EQ(StringHelper::Format("{1}{0}", {"a", "b"}), "ba");
  EXPECT_EQ(StringHelper::Format("{5}", {"a"}), "{5}");
  // Filling {0} gives "{1}-{1}", and filling {1} then replaces both places.
  EXPECT_EQ(StringHelper::Format("{0}-{1}", {"{1}", "x"}), "x-x");  // filled one after another
  EXPECT_EQ(StringHelper::Format("none", {"a"}), "none");
}

TEST(StringHelper, CodesAndArrays) {
  EXPECT_EQ(StringHelper::String2Unicode("A"), 65);
  // Two characters share one number, the first in the low 16 bits: 65 + 66 * 65536 = 4325441.
  EXPECT_EQ(StringHelper::String2Unicode("AB"), 65 + 66 * 65536);
  EXPECT_EQ(StringHelper::String2Unicode("\xE4\xB8\x80"), 0x4E00);
  EXPECT_EQ(StringHelper::String2Unicodes("A\xE4\xB8\x80"), (std::vector<int32_t>{65, 0x4E00}));
  EXPECT_EQ(StringHelper::SplitToArr<int32_t>("1,2,3", ','), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(StringHelper::SplitToArr<std::string>("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(StringHelper::SplitToArr<int32_t>("", ',').empty());
  // An empty piece is kept as a string but is no number, so it throws; a wholly empty text gives
  // an empty list instead.
  EXPECT_THROW(StringHelper::SplitToArr<int32_t>("1,2,,3", ','), std::invalid_argument);
}

}  // namespace
