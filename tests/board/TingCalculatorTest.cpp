#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "board/MahTingC.h"
#include "board/MahTingSearch.h"
#include "platform/engine/Debug.h"

using MahTingSearch::Engine;
using Codes = std::vector<int32_t>;

namespace {

enum class Op { Ting, XTing };

struct Case {
  const char* name;
  Op op;
  Codes hand;
  int32_t laiNum;
  Codes expected;
};

std::string PrintCase(const testing::TestParamInfo<Case>& info) { return info.param.name; }

const Codes kNineAndRun{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13};

Codes with(Codes base, std::initializer_list<int32_t> more) {
  base.insert(base.end(), more);
  return base;
}

const Case kCases[] = {
    {"NineGatesWaitsOnEveryTile", Op::Ting, {1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9}, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"SingleWait", Op::Ting, with(kNineAndRun, {15}), 0, {15}},
    {"WildcardNotHeldIsAlsoAWinningTile", Op::Ting, with(kNineAndRun, {15}), 27, {15, 27}},
    {"WildcardHeldTwiceGivesNothing", Op::Ting, with(kNineAndRun, {27, 27}), 27, {}},
    {"LoneWildcardGivesNothing", Op::Ting, {27}, 27, {}},
    {"TwoTileLeafAscending", Op::Ting, {1, 2}, 0, {3}},
    {"TwoTileLeafIsNotSorted", Op::Ting, {2, 1}, 0, {}},
    {"TwoTileLeafIsNotDeduplicated", Op::Ting, {3, 4}, 0, {2, 5, 2, 5}},
    {"GapCodeAcrossColoursIsDropped", Op::Ting, {9, 11}, 0, {}},
    {"FourthColourIsASuit", Op::Ting, {31, 32, 33, 35, 35, 35, 11, 11, 11, 5, 6, 7, 34}, 0, {31, 33, 34, 36}},
    // The wildcard is appended once even when it is already a winning tile.
    {"WildcardAlreadyWinningIsNotRepeated", Op::Ting, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 25, 25}, 13, {13}},
    {"CompleteHandCanDropAnyTileButThePair",
     Op::XTing,
     with(kNineAndRun, {15, 15}),
     0,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15}},
    {"SelfTestHand", Op::XTing, {1, 2, 2, 3, 5, 6, 7, 13, 14, 15, 16, 16, 16, 19}, 19, {1, 3, 5, 6, 13, 14, 16, 19}},
    {"NeverOfferATileTheWildcardWouldPair",
     Op::XTing,
     with(kNineAndRun, {15, 27}),
     27,
     {1, 2, 4, 5, 6, 7, 8, 9, 11, 12, 27}},
    {"TwoWildcardsOneGoes", Op::XTing, with(kNineAndRun, {27, 27}), 27, {27}},
    {"ThreeWildcardsGiveNothing", Op::XTing, with(kNineAndRun, {27, 27, 27}), 27, {}},
    {"TileAndWildcard", Op::XTing, {5, 27}, 27, {27}},
    {"ThreeTilesFarApart", Op::XTing, {1, 4, 7}, 0, {}},
    {"ThreeTilesOneFar", Op::XTing, {1, 2, 7}, 0, {7}},
    // Once a lone tile has been left to pair with the wildcard, it is no candidate of any later
    // extraction and drops out of every later result; each extraction's ways are searched before
    // the next extraction is made. So the order of the search shows in these answers: trying
    // every candidate, or making all extractions first, would also offer the 3 here.
    {"OrderShowsInOneColour", Op::XTing, {1, 2, 3, 4, 4, 4, 5, 5, 5, 7, 9}, 7, {1, 2, 4, 5, 7}},
    {"OrderShowsWithTwoTriplets", Op::XTing, {1, 3, 4, 5, 6, 7, 7, 7, 9, 9, 9}, 3, {3, 4, 5, 7, 9}},
    {"OrderShowsInAFullHand",
     Op::XTing,
     {21, 22, 22, 23, 23, 23, 23, 24, 24, 27, 28, 28, 28, 28},
     27,
     {22, 23, 24, 27}},
    {"OrderShowsWithAFour", Op::XTing, {22, 22, 22, 22, 25, 26, 26, 26, 27, 27, 28}, 28, {26, 27, 28}},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TingCases : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override { engine::Debug::SetConsoleEcho(false); }
};

TEST_P(TingCases, BothEnginesAndTheFacadeAgree) {
  const Case& c = GetParam();
  for (Engine engine : {Engine::Plain, Engine::Fast}) {
    const Codes got = c.op == Op::Ting ? MahTingSearch::ting(c.hand, c.laiNum, engine)
                                       : MahTingSearch::xTing(c.hand, c.laiNum, engine);
    EXPECT_EQ(got, c.expected) << (engine == Engine::Plain ? "plain" : "fast");
  }
  const Codes facade = c.op == Op::Ting ? MahTingC::ting(c.hand, c.laiNum) : MahTingC::xTing(c.hand, c.laiNum);
  EXPECT_EQ(facade, c.expected) << "facade";
}

INSTANTIATE_TEST_SUITE_P(Table, TingCases, testing::ValuesIn(kCases), PrintCase);

}  // namespace
