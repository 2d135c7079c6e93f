// The remembering search must answer exactly as the exhaustive deck search: same tiles, same
// order, for ting and xTing, with and without a wildcard.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "board/MDeck.h"
#include "board/MahTingSearch.h"
#include "platform/engine/Debug.h"

using MahTingSearch::Engine;
using Codes = std::vector<int32_t>;

namespace {

class Dealer {
 public:
  explicit Dealer(uint32_t seed) : rng_(seed) {}

  int32_t pick(int32_t n) { return static_cast<int32_t>(rng_() % static_cast<uint32_t>(n)); }
  int32_t tile(int32_t firstColour = 0, int32_t colours = 4) {
    return (firstColour + pick(colours)) * 10 + 1 + pick(9);
  }

  // Hands of every kind the searches meet: random tiles, hands of one or two colours (the
  // deepest searches), and hands built from groups and a pair with a few tiles changed.
  Codes hand(size_t size) {
    Codes h;
    int32_t count[40] = {};
    auto put = [&](int32_t t) {
      if (h.size() >= size || t < 1 || t > 39 || t % 10 == 0 || count[t] >= 4) return;
      ++count[t];
      h.push_back(t);
    };
    // One- and two-colour hands are the costly ones for the plain search; a few hundred of each
    // size are plenty.
    const int32_t kind = pick(100);
    const int32_t colour = pick(4);
    if (kind < 64) {
      while (h.size() < size) put(tile());
    } else if (kind < 66) {
      while (h.size() < size) put(tile(colour, 1));
    } else if (kind < 70) {
      while (h.size() < size) put(tile(colour % 3, 2));
    } else {
      for (int guard = 0; h.size() < size && guard < 64; ++guard) {
        const int32_t t = tile();
        switch (pick(4)) {
          case 0: put(t), put(t), put(t); break;
          case 1: put(t), put(t); break;
          default: {
            const int32_t s = t % 10 > 7 ? t - 2 : t;
            put(s), put(s + 1), put(s + 2);
          }
        }
      }
      for (int32_t k = pick(3); k > 0 && !h.empty(); --k) {
        const size_t at = static_cast<size_t>(pick(static_cast<int32_t>(h.size())));
        --count[h[at]];
        h.erase(h.begin() + static_cast<ptrdiff_t>(at));
      }
      while (h.size() < size) put(tile());
    }
    std::shuffle(h.begin(), h.end(), rng_);
    return h;
  }

  int32_t laiFor(const Codes& h) {
    switch (pick(6)) {
      case 0:
      case 1: return 0;
      case 2:
      case 3: return h[static_cast<size_t>(pick(static_cast<int32_t>(h.size())))];  // held
      default: return tile();
    }
  }

  // Concealed hands shrink by three with every meld, so 3k + 1 and 3k + 2 tiles are all real
  // sizes; a few hands of any size up to 14 cover the rest.
  size_t size() {
    const int32_t r = pick(20);
    if (r < 3) return static_cast<size_t>(13 + pick(2));
    if (r < 16) return static_cast<size_t>(3 * pick(4) + 1 + pick(2));
    return static_cast<size_t>(1 + pick(14));
  }

 private:
  std::mt19937 rng_;
};

std::string show(const Codes& hand, int32_t laiNum) {
  std::string s;
  for (int32_t c : hand) s += std::to_string(c) + ",";
  return s + " lai " + std::to_string(laiNum);
}

TEST(TingFastSearch, AnswersAsThePlainSearchOnRandomHands) {
  engine::Debug::SetConsoleEcho(false);
  Dealer dealer(20240611u);
  constexpr int kHands = 100'000;
  int mismatches = 0;
  int answeredFast = 0;
  for (int i = 0; i < kHands && mismatches < 10; ++i) {
    const Codes hand = dealer.hand(dealer.size());
    const int32_t laiNum = dealer.laiFor(hand);
    const Codes tingPlain = MahTingSearch::ting(hand, laiNum, Engine::Plain);
    const Codes tingFast = MahTingSearch::ting(hand, laiNum, Engine::Fast);
    const Codes xPlain = MahTingSearch::xTing(hand, laiNum, Engine::Plain);
    const Codes xFast = MahTingSearch::xTing(hand, laiNum, Engine::Fast);
    if (tingPlain != tingFast || xPlain != xFast) {
      ++mismatches;
      ADD_FAILURE() << "hand " << show(hand, laiNum) << " ting " << testing::PrintToString(tingPlain) << " vs "
                    << testing::PrintToString(tingFast) << ", xTing " << testing::PrintToString(xPlain) << " vs "
                    << testing::PrintToString(xFast);
    }
    const int32_t lai = laiNum != 0 ? laiNum + 10 : -1;
    if (MahTingSearch::fastTingSet(hand, 10, lai) || MahTingSearch::fastXtingSet(hand, 10, lai)) ++answeredFast;
    if (i % 4096 == 0) engine::Debug::ClearRecent();
  }
  // The comparison means something only if the fast engine did the work on most hands (the
  // smallest hands and those holding two wildcards are always answered by the deck search).
  EXPECT_GT(answeredFast, kHands * 2 / 3);
}

// Hands that reach the fast engine's limits fall back to the plain search and still answer.
TEST(TingFastSearch, HandsOutsideThePackedFormStillAnswer) {
  engine::Debug::SetConsoleEcho(false);
  const struct {
    Codes hand;
    int32_t laiNum;
  } cases[] = {
      {{0, 0, 1, 2, 3}, 0},                   // a code ending in 0 is not a tile
      {{1, 1, 1, 1, 1, 1, 1, 1, 2, 3}, 0},    // eight of a kind
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 11}, 40},  // wildcard that is not a tile
      {{-5, 1, 2, 3}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MahTingSearch::ting(c.hand, c.laiNum, Engine::Fast),
              MahTingSearch::ting(c.hand, c.laiNum, Engine::Plain));
    EXPECT_EQ(MahTingSearch::xTing(c.hand, c.laiNum, Engine::Fast),
              MahTingSearch::xTing(c.hand, c.laiNum, Engine::Plain));
    EXPECT_FALSE(MahTingSearch::fastTingSet(c.hand, 10, c.laiNum != 0 ? c.laiNum + 10 : -1).has_value());
  }
}

// Whatever codes scripts pass, both engines answer alike and neither misbehaves (run under the
// sanitizers in CI): codes ending in 0, negative codes, codes past the fourth colour, empty and
// oversized hands.
TEST(TingFastSearch, ArbitraryCodesAnswerAlike) {
  engine::Debug::SetConsoleEcho(false);
  std::mt19937 rng(77u);
  auto pick = [&rng](int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(rng() % static_cast<uint32_t>(hi - lo + 1));
  };
  for (int i = 0; i < 3000; ++i) {
    Codes hand(static_cast<size_t>(pick(0, 20)));
    for (int32_t& c : hand) c = pick(-25, 55);
    const int32_t laiNum = pick(0, 2) == 0 ? 0 : pick(-25, 55);
    ASSERT_EQ(MahTingSearch::ting(hand, laiNum, Engine::Fast), MahTingSearch::ting(hand, laiNum, Engine::Plain))
        << show(hand, laiNum);
    ASSERT_EQ(MahTingSearch::xTing(hand, laiNum, Engine::Fast), MahTingSearch::xTing(hand, laiNum, Engine::Plain))
        << show(hand, laiNum);
    if (i % 512 == 0) engine::Debug::ClearRecent();
  }
}

// Answers are kept from call to call: a hand asked again, with its tiles in another order,
// after other hands have pushed it out of the cache or while it is still there, answers as the
// deck search does; so do the same tiles with another wildcard.
TEST(TingFastSearch, HandsAskedAgainAnswerAlike) {
  engine::Debug::SetConsoleEcho(false);
  Dealer dealer(99173u);
  std::mt19937 shuffler(5u);
  struct Asked {
    Codes hand;
    int32_t laiNum;
    Codes ting, xTing;
  };
  std::vector<Asked> asked;
  for (int i = 0; i < 300; ++i) {
    const Codes hand = i % 3 != 0 ? asked.back().hand : dealer.hand(static_cast<size_t>(13 + i % 2));
    const int32_t laiNum = dealer.laiFor(hand);
    asked.push_back({hand, laiNum, MahTingSearch::ting(hand, laiNum, Engine::Plain),
                     MahTingSearch::xTing(hand, laiNum, Engine::Plain)});
  }
  for (int pass = 0; pass < 4; ++pass) {
    if (pass == 2) {
      for (int i = 0; i < 20'000; ++i) {  // more hands than the cache holds
        const Codes other = dealer.hand(13);
        MahTingSearch::ting(other, 0, Engine::Fast);
        MahTingSearch::xTing(other, 0, Engine::Fast);
      }
    }
    for (Asked& a : asked) {
      std::shuffle(a.hand.begin(), a.hand.end(), shuffler);
      ASSERT_EQ(MahTingSearch::ting(a.hand, a.laiNum, Engine::Fast), a.ting) << show(a.hand, a.laiNum);
      ASSERT_EQ(MahTingSearch::xTing(a.hand, a.laiNum, Engine::Fast), a.xTing) << show(a.hand, a.laiNum);
    }
    engine::Debug::ClearRecent();
  }
}

}  // namespace

namespace {

// Positions of one colour are kept from hand to hand with their colour moved to the first:
// hands of one colour (every colour, with and without a wildcard, held or not, of it or of
// another colour) answer as the deck search does, whatever hands came before.
TEST(TingFastSearch, OneColourHandsAnswerAlikeInEveryColour) {
  engine::Debug::SetConsoleEcho(false);
  std::mt19937 rng(4242u);
  auto pick = [&rng](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
  for (int i = 0; i < 3000; ++i) {
    const int32_t colour = pick(4) * 10;
    const size_t size = static_cast<size_t>(10 + pick(5));
    Codes hand;
    int32_t count[50] = {};
    while (hand.size() < size) {
      const int32_t t = colour + 1 + pick(9);
      if (count[t] < 4) ++count[t], hand.push_back(t);
    }
    int32_t laiNum = 0;
    switch (pick(4)) {
      case 0: break;
      case 1: laiNum = hand[static_cast<size_t>(pick(static_cast<int32_t>(hand.size())))]; break;
      case 2: laiNum = colour + 1 + pick(9); break;
      default: laiNum = pick(4) * 10 + 1 + pick(9); break;
    }
    ASSERT_EQ(MahTingSearch::ting(hand, laiNum, Engine::Fast), MahTingSearch::ting(hand, laiNum, Engine::Plain))
        << show(hand, laiNum);
    ASSERT_EQ(MahTingSearch::xTing(hand, laiNum, Engine::Fast), MahTingSearch::xTing(hand, laiNum, Engine::Plain))
        << show(hand, laiNum);
    if (i % 512 == 0) engine::Debug::ClearRecent();
  }
}

}  // namespace

namespace {

// The deck search's answer as a set of search codes, for comparing with the fast engine's sets.
uint64_t asSet(const std::vector<int32_t>& codes) {
  uint64_t s = 0;
  for (int32_t c : codes) s |= uint64_t{1} << c;
  return s;
}

MDeck deckOf(const Codes& hand, int32_t lai) {
  MDeck d;
  for (int32_t c : hand) d.tile.push_back(c + 10);
  d.length = static_cast<int32_t>(d.tile.size());
  d.lai(lai);
  return d;
}

// Hands of two to four colours (the fourth colour, the honours, is a suit to the search) are
// answered colour by colour: each colour's small rests are kept from call to call, and the
// discard search with a free wildcard goes colour by colour until a rest leaves a lone tile for
// the wildcard. Built from groups and a pair with tiles changed, so most are ready or nearly,
// each holding the wildcard zero to four times; answered alike by the fast engine (its sets,
// junk codes between colours included) and the deck search, with the kept answers dropped
// between some calls and kept between others.
TEST(TingFastSearch, MixedColourHandsWithWildcardsAnswerAsTheDeckSearch) {
  engine::Debug::SetConsoleEcho(false);
  std::mt19937 rng(31337u);
  auto pick = [&rng](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
  int answeredFast = 0;
  constexpr int kHands = 10'000;
  for (int i = 0; i < kHands; ++i) {
    const int32_t colours = 2 + pick(3);
    int32_t first = pick(5 - colours);
    auto tile = [&] { return (first + pick(colours)) * 10 + 1 + pick(9); };
    const int32_t laiNum = pick(5) == 0 ? 0 : tile();
    const int32_t r = pick(10);  // mostly not held or held once; two to four now and then
    const int32_t held = laiNum == 0 || r < 4 ? 0 : r < 8 ? 1 : r == 8 ? 2 : 3 + pick(2);
    const size_t size = static_cast<size_t>(std::max<int32_t>(held + 3, 4 + pick(11)));
    Codes hand;
    int32_t count[50] = {};
    auto put = [&](int32_t t) {
      if (hand.size() >= size || t < 1 || t > 49 || t % 10 == 0 || count[t] >= 4) return;
      ++count[t];
      hand.push_back(t);
    };
    for (int32_t k = 0; k < held; ++k) put(laiNum);
    for (int guard = 0; hand.size() < size && guard < 32; ++guard) {
      const int32_t t = tile();
      switch (pick(5)) {
        case 0: put(t), put(t), put(t); break;
        case 1: put(t), put(t); break;
        case 2: put(t); break;
        default: {
          const int32_t s = t % 10 > 7 ? t - 2 : t;
          put(s), put(s + 1), put(s + 2);
        }
      }
    }
    while (hand.size() < size) put(tile());
    std::shuffle(hand.begin(), hand.end(), rng);
    if (i % 3 == 0) MahTingSearch::forgetAnswers();

    const int32_t lai = laiNum != 0 ? laiNum + 10 : -1;
    if (auto fast = MahTingSearch::fastTingSet(hand, 10, lai)) {
      ++answeredFast;
      ASSERT_EQ(*fast, asSet(deckOf(hand, lai).ting(true).tile)) << "ting set " << show(hand, laiNum);
    }
    if (auto fast = MahTingSearch::fastXtingSet(hand, 10, lai)) {
      ASSERT_EQ(*fast, asSet(deckOf(hand, lai).xting(true).tile)) << "xting set " << show(hand, laiNum);
    }
    ASSERT_EQ(MahTingSearch::ting(hand, laiNum, Engine::Fast), MahTingSearch::ting(hand, laiNum, Engine::Plain))
        << show(hand, laiNum);
    ASSERT_EQ(MahTingSearch::xTing(hand, laiNum, Engine::Fast), MahTingSearch::xTing(hand, laiNum, Engine::Plain))
        << show(hand, laiNum);
    if (i % 512 == 0) engine::Debug::ClearRecent();
  }
  // Most hands must be the fast engine's own work (two wildcards or more go to the deck).
  EXPECT_GT(answeredFast, kHands * 2 / 3);
}

// Hands picked for the colour-by-colour ways: a lone tile left on each side of a colour edge
// (the two-tile rest between colours names the gap code), complete hands with the wildcard held
// (a lone tile is left for it, so the whole discard search runs), honours runs, rests that
// come down only through a four, and colours that never come down.
TEST(TingFastSearch, PickedMixedColourHandsAnswerAsTheDeckSearch) {
  engine::Debug::SetConsoleEcho(false);
  const struct {
    Codes hand;
    int32_t laiNum;
  } cases[] = {
      {{1, 2, 3, 9, 11, 12, 13, 14}, 0},
      {{1, 2, 3, 9, 11, 12, 13, 14}, 9},
      {{1, 2, 3, 14, 15, 16, 31, 32, 33, 35, 35, 37, 38}, 0},
      {{1, 2, 3, 14, 15, 16, 31, 32, 33, 35, 35, 37, 38}, 36},
      {{1, 2, 3, 14, 15, 16, 31, 32, 33, 35, 35, 37, 38, 38}, 38},
      {{11, 12, 13, 14, 15, 16, 23, 23, 23, 24, 25, 26, 37, 38}, 38},
      {{3, 6, 7, 8, 14, 15, 16, 17, 18, 19, 31, 37, 38, 39}, 3},
      {{2, 2, 2, 4, 5, 6, 7, 8, 9, 13, 14, 15, 32, 37}, 37},
      {{5, 5, 5, 5, 6, 7, 21, 22, 23, 39, 39, 39, 39}, 0},
      {{5, 5, 5, 5, 6, 7, 21, 22, 23, 39, 39, 39, 39}, 21},
      {{1, 4, 7, 11, 14, 17, 21, 24, 27, 31, 34, 37, 39}, 0},
      {{1, 4, 7, 11, 14, 17, 21, 24, 27, 31, 34, 37, 39}, 34},
      {{1, 1, 2, 2, 3, 3, 31, 31, 32, 32, 33, 33, 35, 35}, 0},
      {{1, 1, 2, 2, 3, 3, 31, 31, 32, 32, 33, 33, 35, 35}, 35},
      {{19, 19, 21, 21, 29, 31, 39, 39, 39, 9, 9, 9, 1, 1}, 1},
  };
  for (int pass = 0; pass < 2; ++pass) {  // cold, then with the kept answers and colour rests
    if (pass == 0) MahTingSearch::forgetAnswers();
    for (const auto& c : cases) {
      const int32_t lai = c.laiNum != 0 ? c.laiNum + 10 : -1;
      if (auto fast = MahTingSearch::fastTingSet(c.hand, 10, lai)) {
        EXPECT_EQ(*fast, asSet(deckOf(c.hand, lai).ting(true).tile)) << "ting set " << show(c.hand, c.laiNum);
      }
      if (auto fast = MahTingSearch::fastXtingSet(c.hand, 10, lai)) {
        EXPECT_EQ(*fast, asSet(deckOf(c.hand, lai).xting(true).tile)) << "xting set " << show(c.hand, c.laiNum);
      }
      EXPECT_EQ(MahTingSearch::ting(c.hand, c.laiNum, Engine::Fast),
                MahTingSearch::ting(c.hand, c.laiNum, Engine::Plain))
          << show(c.hand, c.laiNum);
      EXPECT_EQ(MahTingSearch::xTing(c.hand, c.laiNum, Engine::Fast),
                MahTingSearch::xTing(c.hand, c.laiNum, Engine::Plain))
          << show(c.hand, c.laiNum);
    }
  }
}

// Hands of two to four groups in one to three colours, a few loose tiles and the wildcard held
// once: for most of them a lone tile is left for the wildcard, so the whole discard search runs,
// and it meets positions kept from call to call (of one colour, of a few tiles) with other codes
// barred (the codes the wildcard would pair) than in the hands that solved them. Every hand
// answers as the deck search.
TEST(TingFastSearch, NearlyCompleteHandsHoldingTheWildcardAnswerAsTheDeckSearch) {
  engine::Debug::SetConsoleEcho(false);
  std::mt19937 rng(5);
  auto pick = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
  for (int i = 0; i < 20000; ++i) {
    Codes hand;
    int32_t count[40] = {};
    auto put = [&](int32_t t) {
      if (t < 1 || t > 39 || t % 10 == 0 || count[t] >= 4) return false;
      ++count[t];
      hand.push_back(t);
      return true;
    };
    const int32_t colours = 1 + pick(3);
    const int32_t firsts[3] = {pick(4) * 10, pick(4) * 10, pick(4) * 10};
    auto tile = [&] { return firsts[pick(colours)] + 1 + pick(9); };
    bool ok = true;
    for (int32_t g = 2 + pick(3); g > 0 && ok; --g) {
      const int32_t t = tile();
      if (pick(3) == 0) {
        ok = put(t) && put(t) && put(t);
      } else {
        const int32_t s = t % 10 > 7 ? t - (t % 10 - 7) : t;
        ok = put(s) && put(s + 1) && put(s + 2);
      }
    }
    for (int32_t e = pick(3); e >= 0; --e) put(tile());
    const int32_t laiNum = tile();
    if (!ok || count[laiNum] > 0) continue;
    put(laiNum);
    std::shuffle(hand.begin(), hand.end(), rng);
    if (i % 7 == 0) MahTingSearch::forgetAnswers();

    if (auto fast = MahTingSearch::fastXtingSet(hand, 10, laiNum + 10)) {
      ASSERT_EQ(*fast, asSet(deckOf(hand, laiNum + 10).xting(true).tile)) << "xting set " << show(hand, laiNum);
    }
    MahTingSearch::forgetAnswers();
    ASSERT_EQ(MahTingSearch::xTing(hand, laiNum, Engine::Fast), MahTingSearch::xTing(hand, laiNum, Engine::Plain))
        << show(hand, laiNum);
    if (i % 512 == 0) engine::Debug::ClearRecent();
  }
}

// A hand of one colour per tile group with one honours pair: hand-worked answers. The waits are
// the two-sided wait of the honours; with the wildcard not held, drawing it also wins.
TEST(TingFastSearch, MixedColourWaitsAreHandWorked) {
  engine::Debug::SetConsoleEcho(false);
  const Codes hand{1, 2, 3, 14, 15, 16, 31, 32, 33, 35, 35, 37, 38};
  EXPECT_EQ(MahTingSearch::ting(hand, 0, Engine::Fast), (Codes{36, 39}));
  EXPECT_EQ(MahTingSearch::ting(hand, 5, Engine::Fast), (Codes{36, 39, 5}));
  MahTingSearch::forgetAnswers();
  EXPECT_EQ(MahTingSearch::ting(hand, 0, Engine::Fast), (Codes{36, 39}));
}

}  // namespace
