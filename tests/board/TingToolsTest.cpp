/*
 * Checks the list helpers the ting search uses and the conversion of tile codes into a colour and
 * a number. The helpers work on plain vectors of codes, some changing the list they are given and
 * others returning a new one. `CardValue` can be made from a packed code, from two separate values
 * or from an array, and the tests compare these routes with each other. Input that can't fill both
 * fields must throw.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "board/MahTingTool.h"
#include "foundation/CardValue.h"
#include "platform/engine/Debug.h"

using MahJong::CardValue;
using Codes = std::vector<int32_t>;

namespace {

TEST(TingTools, ArrayHelpers) {
  Codes a{3, 1, 3, 2};
  Codes copy = MahTingTool::clone(a);
  copy[0] = 9;
  EXPECT_EQ(a[0], 3);
  EXPECT_EQ(MahTingTool::FindAll(a, [](int32_t v) { return v > 1; }), (Codes{3, 3, 2}));
  EXPECT_TRUE(MahTingTool::Contains(a, 2));
  EXPECT_FALSE(MahTingTool::Contains(a, 7));
  // Only the first match goes: {3, 1, 3, 2} becomes {1, 3, 2}. Removing 8, which isn't there,
  // leaves the list as it was.
  MahTingTool::RemoveOne(a, 3);
  EXPECT_EQ(a, (Codes{1, 3, 2}));
  MahTingTool::RemoveOne(a, 8);
  EXPECT_EQ(a, (Codes{1, 3, 2}));
  MahTingTool::Add(a, 5);
  MahTingTool::AddRange(a, {6, 7});
  EXPECT_EQ(a, (Codes{1, 3, 2, 5, 6, 7}));
}

TEST(TingTools, ToString2PutsACommaAfterEveryElement) {
  EXPECT_EQ(MahTingTool::ToString2(Codes{1, 2}), "1,2,");
  EXPECT_EQ(MahTingTool::ToString2(Codes{}), "");
  EXPECT_EQ(MahTingTool::ToString2(Codes{-3}), "-3,");
}

TEST(TingTools, LogWritesAtDebugLevel) {
  engine::Debug::SetConsoleEcho(false);
  engine::Debug::SetMainThread();
  MahTingTool::Log("ting tools line");
  EXPECT_TRUE(engine::Debug::RecentContains("ting tools line", engine::LogType::Log));
}

TEST(TingTools, CardValueFromCodesAndArrays) {
  const CardValue none;
  EXPECT_EQ(none.m_color, 0u);
  EXPECT_EQ(none.m_number, 0u);

  const struct {
    int32_t code;
    uint32_t color, number;
  } cases[] = {{25, 3, 5}, {1, 1, 1}, {9, 1, 9}, {31, 4, 1}, {39, 4, 9}, {10, 2, 0}};
  // The colour is the tens digit plus one and the number is the units digit: 25 gives 3 and 5,
  // while 10 gives 2 and 0, so a units digit of 0 is accepted here.
  for (const auto& c : cases) {
    const CardValue v = CardValue::parse(c.code);
    EXPECT_EQ(v.m_color, c.color) << c.code;
    EXPECT_EQ(v.m_number, c.number) << c.code;
  }
  EXPECT_EQ(CardValue::parse(4u, 7u), CardValue(std::vector<int>{4, 7}));
  EXPECT_EQ(CardValue(std::vector<double>{2.0, 6.0}), CardValue::parse(2u, 6u));
  // Elements after the second are ignored, so the 99 has no effect.
  const int raw[] = {3, 8, 99};
  EXPECT_EQ(CardValue(raw), CardValue::parse(3u, 8u));
}

TEST(TingTools, CardValueRejectsShortArraysAndNegativeValues) {
  EXPECT_THROW(CardValue(std::vector<int>{3}), std::out_of_range);
  EXPECT_THROW(CardValue(std::vector<int>{-1, 2}), std::out_of_range);
  // 5e10 is above 4294967295, the largest value a 32-bit unsigned field can hold.
  EXPECT_THROW(CardValue(std::vector<double>{1.0, 5e10}), std::out_of_range);
}

}  // namespace
