// The deck search's own contract and the facade's logging and input guards.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "board/MDeck.h"
#include "board/MahTingC.h"
#include "board/MahTingSearch.h"
#include "platform/engine/Debug.h"

using engine::Debug;
using engine::LogType;
using Codes = std::vector<int32_t>;

namespace {

// The tiles go in before the wildcard is set, because lai() looks at that moment whether the deck
// holds it. Callers pass -1 for no wildcard.
MDeck deckOf(const Codes& tiles, int32_t lai) {
  MDeck d;
  for (int32_t t : tiles) d.pushTile(t);
  d.lai(lai);
  return d;
}

// Collects log lines in order while it lives. The handler holds this, so it is removed in the
// destructor and the object must not be copied or moved.
class LogCapture {
 public:
  LogCapture() {
    Debug::SetConsoleEcho(false);
    Debug::SetMainThread();
    id_ = Debug::AddLogHandler([this](const std::string& m, const std::string&, LogType t) {
      lines_.push_back({m, t});
    });
  }
  ~LogCapture() { Debug::RemoveLogHandler(id_); }
  std::vector<std::string> messages(LogType type) const {
    std::vector<std::string> out;
    for (const auto& [m, t] : lines_) {
      if (t == type) out.push_back(m);
    }
    return out;
  }
  // Counts lines made up of exactly 28 underscores, a number and the closing words. The number may
  // be in exponent form, and since the whole line must match, the rules of 51 underscores are not
  // counted.
  size_t timingLines() const {
    static const std::regex timing("^_{28}[0-9.e+-]+ms time!!!$");
    size_t n = 0;
    for (const auto& m : messages(LogType::Log)) n += std::regex_match(m, timing) ? 1 : 0;
    return n;
  }

 private:
  int32_t id_ = 0;
  std::vector<std::pair<std::string, LogType>> lines_;
};

TEST(TingDeck, SettingTheWildcardTellsWhetherTheDeckHoldsIt) {
  MDeck d = deckOf({15, 37}, 37);
  EXPECT_EQ(d.lai(), 37);
  EXPECT_TRUE(d.canLai());
  // Each call looks again: 38 is not among 15 and 37, so the flag drops. The length of 2 at the
  // end shows that setting a wildcard takes no tile out.
  d.lai(38);
  EXPECT_FALSE(d.canLai());
  d.lai(-1);
  EXPECT_FALSE(d.canLai());
  EXPECT_EQ(d.length, 2);
}

// The top call takes the wildcard out of the tiles but keeps it free: a lone 5 with the wildcard
// waits on its run neighbours and on itself, in the leaf's own order.
TEST(TingDeck, TheWildcardStaysFreeAfterTheTopCallTakesItOut) {
  MDeck d = deckOf({15, 37}, 37);
  const MDeck r = d.ting();
  EXPECT_EQ(r.tile, (Codes{14, 16, 13, 17, 15}));
  // ting() changes the deck it is called on: the 37 is gone, yet canLai() stays true.
  EXPECT_EQ(d.tile, (Codes{15}));
  EXPECT_TRUE(d.canLai());

  // 11 is the lowest of its colour, so of the pattern n - 1, n + 1, n - 2, n + 2, n only 12, 13
  // and 11 are left.
  MDeck edge = deckOf({11, 37}, 37);
  EXPECT_EQ(edge.ting().tile, (Codes{12, 13, 11}));
}

TEST(TingDeck, ExtractionSortsAndOffersEachCandidateInOrder) {
  MDeck d = deckOf({13, 11, 12, 12, 14}, -1);
  // Sorts the deck itself, not a copy. The second 12 gives no further way, so five tiles yield two
  // runs, starting at 11 and at 12.
  const MDeckExtract runs = d.extractShunzi();
  EXPECT_EQ(d.tile, (Codes{11, 12, 12, 13, 14}));
  ASSERT_EQ(runs.methodCount, 2);
  EXPECT_EQ(runs.extracted[0].tile, (Codes{11, 12, 13}));
  EXPECT_EQ(runs.remained[0].tile, (Codes{12, 14}));
  EXPECT_EQ(runs.extracted[1].tile, (Codes{12, 13, 14}));
  EXPECT_EQ(runs.remained[1].tile, (Codes{11, 12}));

  // With the wildcard free, a partial run spends it; v with v + 2 is preferred over v with v + 1.
  MDeck w = deckOf({11, 12, 13, 27}, 27);
  // Removing the tile leaves canLai() true, the same state the top call of ting() works in.
  w.removeTile(27);
  const MDeckExtract partial = w.extractShunzi();
  ASSERT_EQ(partial.methodCount, 3);  // 11-12-13, 11+13, then 12+13
  EXPECT_EQ(partial.extracted[1].tile, (Codes{11, 13}));
  // The way that spent the wildcard has none left, neither the flag nor the code, so a later step
  // cannot spend it twice.
  EXPECT_FALSE(partial.remained[1].canLai());
  EXPECT_EQ(partial.remained[1].lai(), -1);
  EXPECT_TRUE(partial.remained[0].canLai());
  EXPECT_EQ(partial.extracted[2].tile, (Codes{12, 13}));
}

TEST(TingDeck, KeziTakesAllOfAFourAndDuiziPairsALoneTileWithTheWildcard) {
  MDeck four = deckOf({21, 21, 21, 21}, -1);
  const MDeckExtract k = four.extractKezi();
  // The fourth tile goes along with the triplet; no way is offered that leaves one 21 behind.
  ASSERT_EQ(k.methodCount, 1);
  EXPECT_TRUE(k.remained[0].tile.empty());

  MDeck w = deckOf({21, 21, 21, 33, 45}, 45);
  w.removeTile(45);
  const MDeckExtract kw = w.extractKezi();
  // Both ways concern the 21s. The lone 33 is no candidate, as one wildcard would make it only a
  // pair.
  ASSERT_EQ(kw.methodCount, 2);
  EXPECT_EQ(kw.extracted[0].tile.size(), 3u);  // all three with the wildcard
  EXPECT_FALSE(kw.remained[0].canLai());
  EXPECT_EQ(kw.extracted[1].tile.size(), 3u);  // the plain triplet keeps it
  EXPECT_TRUE(kw.remained[1].canLai());

  // extractKezi left w as it was, wildcard included, so the pairs start from the same tiles.
  const MDeckExtract pairs = w.extractDuizi();
  ASSERT_EQ(pairs.methodCount, 2);  // 21 21, then 33 with the wildcard
  // The extracted deck lists real tiles only; the wildcard that completes the pair is not in it.
  EXPECT_EQ(pairs.extracted[1].tile, (Codes{33}));
}

TEST(TingDeck, HelpersCopyCountAndDeduplicate) {
  MDeck d = deckOf({15, 12, 15, 12, 19}, 12);
  EXPECT_EQ(d.countTile(15), 2);
  // Takes out the first match only, so the second 15 stays where it is; removing the absent 44
  // changes nothing.
  d.removeTile(15);
  EXPECT_EQ(d.tile, (Codes{12, 15, 12, 19}));
  d.removeTile(44);
  EXPECT_EQ(d.length, 4);
  EXPECT_EQ(d.removeRepeatedTile().tile, (Codes{12, 15, 19}));
  const MDeck c = d.clone();
  EXPECT_EQ(c.tile, d.tile);
  EXPECT_EQ(c.lai(), 12);
  EXPECT_TRUE(c.canLai());
  MDeck acc;
  acc.combineDeck(deckOf({19, 11}, -1));
  acc.combineDeck(deckOf({15}, -1));
  // The combined tiles come out in ascending order, whatever the order they were added in.
  EXPECT_EQ(acc.tile, (Codes{11, 15, 19}));
  EXPECT_EQ(acc.length, 3);
}

// Searches keep their state to themselves, so searches on several threads at once answer as a
// lone search does.
TEST(TingDeck, ConcurrentSearchesDoNotShareState) {
  Debug::SetConsoleEcho(false);
  const std::vector<std::pair<Codes, int32_t>> hands = {
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15, 27}, 27},
      {{1, 2, 2, 3, 5, 6, 7, 13, 14, 15, 16, 16, 16, 19}, 19},
      {{2, 3, 4, 4, 5, 6, 6, 7, 8, 22, 23, 25, 25, 31}, 31},
      {{11, 11, 12, 13, 14, 15, 16, 17, 18, 19, 19, 19, 25, 3}, 3},
  };
  for (auto engine : {MahTingSearch::Engine::Plain, MahTingSearch::Engine::Fast}) {
    std::vector<Codes> expected;
    // Each answer is worked out on this thread before any worker starts, to serve as the
    // reference.
    for (const auto& [h, lai] : hands) expected.push_back(MahTingSearch::xTing(h, lai, engine));
    std::vector<std::thread> threads;
    // One slot per thread, so the counters need no lock; the checks themselves run after the join.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 300; ++i) {
          // The offset by t keeps the threads on different hands at the same step, so shared state
          // would show up as a wrong answer.
          const size_t k = static_cast<size_t>((i + t) % 4);
          if (MahTingSearch::xTing(hands[k].first, hands[k].second, engine) != expected[k])
            ++wrong[static_cast<size_t>(t)];
        }
      });
    }
    for (auto& th : threads) th.join();
    // Whatever the workers logged is delivered here and does not turn up in a later test.
    Debug::PumpPending();
    for (int w : wrong) EXPECT_EQ(w, 0);
  }
}

TEST(TingFacade, TingWritesOneTimingLinePerSearch) {
  LogCapture log;
  MahTingC::ting(Codes{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15}, 0);
  EXPECT_EQ(log.timingLines(), 1u);
  MahTingC::ting(Codes{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 27, 27}, 27);  // answered without a search
  EXPECT_EQ(log.timingLines(), 1u);
  // xTing asks ting whether the hand without its wildcard is ready when that can add the
  // wildcard to its result.
  EXPECT_EQ(MahTingC::xTing(Codes{1, 2, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15, 17, 27}, 27), (Codes{1, 2, 15, 17}));
  // One line more than before, from the inner ting call. The hand without its 27 is not ready, so
  // 27 is missing from the result.
  EXPECT_EQ(log.timingLines(), 2u);
  // Not when the result already holds the wildcard, nor when the hand does not hold it.
  MahTingC::xTing(Codes{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15, 27}, 27);
  MahTingC::xTing(Codes{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15, 15}, 0);
  EXPECT_EQ(log.timingLines(), 2u);
}

TEST(TingFacade, ArrayAndListFormsAgreeAndLeaveTheHandAlone) {
  Debug::SetConsoleEcho(false);
  const int32_t hand[] = {31, 32, 33, 35, 35, 35, 11, 11, 11, 5, 6, 7, 34};
  const Codes list(std::begin(hand), std::end(hand));
  EXPECT_EQ(MahTingC::ting(std::span<const int32_t>(hand), 0), (Codes{31, 33, 34, 36}));
  EXPECT_EQ(MahTingC::ting(list, 0), (Codes{31, 33, 34, 36}));
  // The hand starts with 31 and ends with 34, so a sort done in place would show here.
  EXPECT_EQ(list, Codes(std::begin(hand), std::end(hand)));
  const int32_t fourteen[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15, 15};
  EXPECT_EQ(MahTingC::xTing(std::span<const int32_t>(fourteen), 0),
            MahTingC::xTing(Codes(std::begin(fourteen), std::end(fourteen)), 0));
}

TEST(TingFacade, OversizedHandsAndWildCodesGiveNothingWithAWarning) {
  LogCapture log;
  const Codes huge(19, 5);
  EXPECT_TRUE(MahTingC::ting(huge, 0).empty());
  EXPECT_TRUE(MahTingC::xTing(huge, 0).empty());
  EXPECT_TRUE(MahTingC::ting(Codes{1, 2, 2147483647}, 0).empty());
  // The lowest int32_t is written as a subtraction because 2147483648 does not fit an int.
  EXPECT_TRUE(MahTingC::xTing(Codes{1, 2, 3, 5, 5}, -2147483647 - 1).empty());
  // One warning for each of the four calls, and no timing line, since the guards answer before a
  // search starts.
  EXPECT_EQ(log.messages(LogType::Warning).size(), 4u);
  EXPECT_EQ(log.timingLines(), 0u);
}

TEST(TingFacade, SelfTestWritesTheWorkedExample) {
  LogCapture log;
  MahTingC().test();
  const std::vector<std::string> lines = log.messages(LogType::Log);
  // An assertion, because the next lines index into the list.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Source:1,2,2,3,5,6,7,13,14,15,16,16,16,19,");
  EXPECT_EQ(lines[1], "/" + std::string(54, '*') + "/");
  // The xTing result follows its inner timing line.
  const auto outList = std::find(lines.begin(), lines.end(), "outList:1,3,5,6,13,14,16,19,");
  ASSERT_NE(outList, lines.end());
  EXPECT_EQ(*(outList + 1), "");
  size_t items = 0, rules = 0;
  for (const auto& l : lines) {
    // rfind with position 0 is a starts-with test, and the bool adds 1 for a match.
    items += l.rfind("outItem:", 0) == 0;
    rules += l == std::string(51, '_');
  }
  // One block for each of the eight tiles in outList, each with its own rule.
  EXPECT_EQ(items, 8u);
  EXPECT_EQ(rules, 8u);
  const auto first = std::find(lines.begin(), lines.end(), "outItem:1");
  ASSERT_NE(first, lines.end());
  // The source hand less the one 1 that was dropped: 14 tiles become 13, ready for ting.
  EXPECT_EQ(*(first + 1), "tile:2,2,3,5,6,7,13,14,15,16,16,16,19,");
  EXPECT_EQ((first + 2)->rfind("____________________________", 0), 0u);  // the ting call's timing line
  EXPECT_EQ((first + 3)->rfind("Ting:", 0), 0u);
}

}  // namespace
