// The remembering search must answer exactly as the exhaustive deck search: same tiles, same
// order, for ting and xTing, with and without a wildcard.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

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
