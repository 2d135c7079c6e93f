// The ting calculator seen from scripts: reached by name through the reflection module only,
// with the same answers as the C++ calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/LuaBindings.h"
#include "board/MahTingC.h"
#include "platform/engine/Debug.h"
#include "platform/lua/State.h"

namespace {

using Codes = std::vector<int32_t>;

// Each test gets a new fixture object and so a new Lua state, which keeps script globals set by
// one test out of the next. The tests talk to the calculator through two globals: `Ting`, the
// class table found by name, and `Both`, which returns the waits first and the discards second.
class TingLuaTest : public testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetConsoleEcho(false);
    // The log is emptied before each test so that the search for a warning in the bad-hands test
    // can't match a line left by an earlier one.
    engine::Debug::ClearRecent();
    lua::Binder b(state);
    RegisterBoardBindings(b);
    state.DoString(R"(
      local reflection = require "reflection"
      Ting = reflection.find("MahTingC")
      function Both(hand, lai) return Ting.ting(hand, lai), Ting.xTing(hand, lai) end
    )");
  }
  lua::State state;
};

struct Hand {
  Codes tiles;
  int32_t lai;
};

// A `lai` of 0 means no wildcard. The others cover a wildcard that isn't held (27 in the second
// hand), held once (19) and held twice (27, 27), with a two-tile hand and an empty one at the end.
const Hand kHands[] = {
    {{1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9}, 0},
    {{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15}, 27},
    {{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 27, 27}, 27},
    {{1, 2, 2, 3, 5, 6, 7, 13, 14, 15, 16, 16, 16, 19}, 19},
    {{31, 32, 33, 35, 35, 35, 11, 11, 11, 5, 6, 7, 34}, 0},
    {{21, 22, 22, 23, 23, 23, 23, 24, 24, 27, 28, 28, 28, 28}, 27},
    {{3, 4}, 0},
    {{}, 0},
};

TEST_F(TingLuaTest, ScriptsGetTheAnswersOfTheCppCalls) {
  for (const Hand& h : kHands) {
    state.Set("hand", h.tiles);
    state.Set("lai", h.lai);
    state.DoString("wins, discards = Both(hand, lai)");
    // The C++ call supplies the expected value, so this checks that tiles, wildcard and result
    // order survive the trip through Lua, not that the answers themselves are right.
    EXPECT_EQ(state.Get<Codes>("wins"), MahTingC::ting(h.tiles, h.lai)) << testing::PrintToString(h.tiles);
    EXPECT_EQ(state.Get<Codes>("discards"), MahTingC::xTing(h.tiles, h.lai)) << testing::PrintToString(h.tiles);
  }
  // A literal hand written in the script itself, and the hand table left as it was.
  state.DoString(R"(
    local hand = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15}
    literal = Ting.ting(hand, 0)
    untouched = #hand == 13 and hand[13] == 15
  )");
  // Worked by hand: 1 to 9 make three runs and 11, 12, 13 a fourth, which leaves 15 alone, so only
  // a second 15 completes the hand.
  EXPECT_EQ(state.Get<Codes>("literal"), (Codes{15}));
  EXPECT_TRUE(state.Get<bool>("untouched"));
}

TEST_F(TingLuaTest, OnlyTheRegisteredNameIsReachable) {
  state.DoString(R"(
    local reflection = require "reflection"
    global = MahTingC
    deck, why = reflection.find("MDeck")
    tool = reflection.find("MahTingTool")
    cased = reflection.find("mahtingc")
    obj = reflection.find("MahTingC").New()
  )");
  EXPECT_EQ(state.Global("global").type(), LUA_TNIL) << "not a global";
  EXPECT_EQ(state.Global("deck").type(), LUA_TNIL);
  // A failed lookup doesn't raise an error: `find` returns nil and then the reason, which the
  // script caught in `why`.
  EXPECT_EQ(state.Get<std::string>("why"), "class 'MDeck' is not registered");
  EXPECT_EQ(state.Global("tool").type(), LUA_TNIL);
  EXPECT_EQ(state.Global("cased").type(), LUA_TNIL) << "names are exact";
  EXPECT_NE(state.Global("obj").type(), LUA_TNIL) << "the instance for the self-test";
}

TEST_F(TingLuaTest, BadHandsGiveAScriptErrorOrNoResult) {
  state.DoString(R"(
    okText, errText = pcall(Ting.ting, {1, "two", 3}, 0)
    okNil = pcall(Ting.ting, nil, 0)
    okLai = pcall(Ting.xTing, {1, 2, 3})
    range = Ting.ting({1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 2000000000}, 0)
  )");
  EXPECT_FALSE(state.Get<bool>("okText"));
  EXPECT_FALSE(state.Get<std::string>("errText").empty());
  EXPECT_FALSE(state.Get<bool>("okNil"));
  EXPECT_FALSE(state.Get<bool>("okLai")) << "the wildcard argument is required";
  // A number too large for a tile isn't a script error, unlike the text element above: the call
  // returns an empty list and leaves a warning in the log.
  EXPECT_TRUE(state.Get<Codes>("range").empty());
  EXPECT_TRUE(engine::Debug::RecentContains("out of range", engine::LogType::Warning));
}

}  // namespace
