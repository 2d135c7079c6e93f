// The fast engine of the ting searches: the rules of MDeck::ting and MDeck::xting walked over
// tile counts, with every solved position remembered for the rest of the call, and positions
// of one colour, small discard positions, per-colour figures and rests (see "colour by
// colour") and whole answers kept from call to call. Hands of several colours are answered
// colour by colour where the rules allow it.
//
// Why remembering is exact:
// - A position of the completion search is fully described by its tile counts and whether the
//   wildcard is still free: the deeper levels only ever see sorted decks, the wildcard itself is
//   never among their tiles, and the result is the union of what the ways find, which does not
//   depend on the order of the ways.
// - The discard search also reads and grows the set of tiles that the wildcard would pair; that
//   set changes which candidates later extractions try and which codes later results drop. The
//   ways are still walked in the rules' order (kezi, then shunzi, then duizi; candidates
//   ascending; each extraction reading the set as it stands when the extraction starts), so the
//   set grows exactly as in MDeck.
//   The set only grows, and every level drops its members from its result when it returns, so
//   the top level's answer is everything the levels found minus the final set: the levels below
//   need not drop anything. A position's search reads only the members among its own tiles
//   (candidates come from its tiles) and adds only its own tiles, so a remembered position is
//   its counts, the wildcard flag and the set's members among its tiles on entry; its outcome is
//   what it found and what it added to the set.
// - The discard search's only answer that is not among a position's tiles is the wildcard
//   (a lone tile paired with it); the levels name it by a mark that the top level replaces,
//   so a position of one colour answers alike whatever the wildcard and whatever its colour:
//   moved to the first colour, it is remembered from call to call.
// - A whole answer depends only on the hand's counts, whether the wildcard is free and (for the
//   discard search, whose levels name it in their results) the wildcard's code: the answer
//   cache's key holds exactly these.
// - Positions of three to five tiles answer the same way in any hand, so they too are kept from
//   call to call, keyed by their counts, the wildcard flag and the set's members among them.
#include <algorithm>
#include <array>
#include <bit>
#include <span>
#include <vector>

#include "board/MahTingSearch.h"

namespace MahTingSearch {
namespace {

// Search codes 11-19, 21-29, 31-39, 41-49 are tiles; they and their neighbours fit in 64 bits.
constexpr bool isTileCode(int32_t code) { return code >= 11 && code <= 49 && code % 10 != 0; }
constexpr int32_t kMaxCount = 7;  // three count bits per code

constexpr uint64_t bit(int32_t code) { return uint64_t{1} << code; }

// A position's key: three count bits per code, codes 11-31 in the low word and 32-49 in the
// high word. The high word's top bits hold what else names a remembered position.
constexpr int32_t kSplitCode = 32;
constexpr uint64_t kFreeLaiBit = uint64_t{1} << 63;
constexpr int32_t kLaiShift = 56;  // the discard search's answers: the wildcard's code

constexpr int32_t keyShift(int32_t code) { return 3 * (code < kSplitCode ? code - 11 : code - kSplitCode); }

inline size_t hash(uint64_t lo, uint64_t hi, uint64_t jzhIn) {
  uint64_t h = (lo ^ (hi * 0xC2B2AE3D27D4EB4Full) ^ (jzhIn * 0x165667B19E3779F9ull)) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(h ^ (h >> 32));
}

// A position: the counts of every code, and the same counts packed into a key that names the
// position in every call.
struct Position {
  std::array<uint8_t, 64> cnt{};
  uint64_t present = 0;
  uint64_t lo = 0, hi = 0;
  int32_t n = 0;

  void take(int32_t code, int32_t k) {
    cnt[code] = static_cast<uint8_t>(cnt[code] - k);
    if (cnt[code] == 0) present &= ~bit(code);
    (code < kSplitCode ? lo : hi) -= static_cast<uint64_t>(k) << keyShift(code);
    n -= k;
  }
  void give(int32_t code, int32_t k) {
    cnt[code] = static_cast<uint8_t>(cnt[code] + k);
    present |= bit(code);
    (code < kSplitCode ? lo : hi) += static_cast<uint64_t>(k) << keyShift(code);
    n += k;
  }
  int32_t lowest() const { return std::countr_zero(present); }
};

// Remembered positions of one call, in an open-addressed table that grows as needed and is
// emptied slot by slot at the start of the next call (a table kept from call to call would
// outgrow the caches and cost more than it saves). One table per thread keeps calls on
// different threads apart. A zero key is the empty slot: positions of no tiles are never stored.
template <class Value>
class Memo {
 public:
  struct Entry {
    uint64_t lo = 0, hi = 0;
    uint64_t jzhIn = 0;
    Value value{};
  };

  void begin() {
    for (uint32_t i : used_) entries_[i].lo = entries_[i].hi = 0;
    used_.clear();
    if (entries_.empty()) entries_.resize(kInitialSize);
  }
  const Value* find(uint64_t lo, uint64_t hi, uint64_t jzhIn) const {
    const size_t mask = entries_.size() - 1;
    for (size_t i = hash(lo, hi, jzhIn) & mask;; i = (i + 1) & mask) {
      const Entry& e = entries_[i];
      if ((e.lo | e.hi) == 0) return nullptr;
      if (e.lo == lo && e.hi == hi && e.jzhIn == jzhIn) return &e.value;
    }
  }
  void store(uint64_t lo, uint64_t hi, uint64_t jzhIn, const Value& value) {
    if ((used_.size() + 1) * 2 > entries_.size()) grow();
    insert(lo, hi, jzhIn, value);
  }

 private:
  static constexpr size_t kInitialSize = 1024;

  void insert(uint64_t lo, uint64_t hi, uint64_t jzhIn, const Value& value) {
    const size_t mask = entries_.size() - 1;
    for (size_t i = hash(lo, hi, jzhIn) & mask;; i = (i + 1) & mask) {
      Entry& e = entries_[i];
      if ((e.lo | e.hi) == 0) {
        e = Entry{lo, hi, jzhIn, value};
        used_.push_back(static_cast<uint32_t>(i));
        return;
      }
      if (e.lo == lo && e.hi == hi && e.jzhIn == jzhIn) return;
    }
  }
  void grow() {
    std::vector<Entry> old;
    old.swap(entries_);
    entries_.resize(old.size() * 2);
    used_.clear();
    for (const Entry& e : old) {
      if ((e.lo | e.hi) != 0) insert(e.lo, e.hi, e.jzhIn, e.value);
    }
  }

  std::vector<Entry> entries_;
  std::vector<uint32_t> used_;
};

// Whole answers kept from call to call: a hand asked about again (the same tiles and wildcard,
// in any order) is answered without a search. Each key may sit in one pair of slots, the more
// recently used first; a new answer pushes out the pair's older one. Slots of an earlier
// generation read as empty, so forgetting everything is one step.
class AnswerCache {
 public:
  std::optional<uint64_t> find(uint64_t lo, uint64_t hi) {
    Slot* pair = &slots_[2 * (hash(lo, hi, 0) & (kPairs - 1))];
    if (holds(pair[0], lo, hi)) return pair[0].answer;
    if (holds(pair[1], lo, hi)) {
      std::swap(pair[0], pair[1]);
      return pair[0].answer;
    }
    return std::nullopt;
  }
  void store(uint64_t lo, uint64_t hi, uint64_t answer) {
    Slot* pair = &slots_[2 * (hash(lo, hi, 0) & (kPairs - 1))];
    pair[1] = pair[0];
    pair[0] = Slot{lo, hi, answer, generation_};
  }
  void clear() { ++generation_; }

 private:
  static constexpr size_t kPairs = 4096;
  struct Slot {
    uint64_t lo = 0, hi = 0, answer = 0;
    uint64_t generation = 0;
  };
  bool holds(const Slot& s, uint64_t lo, uint64_t hi) const {
    return s.lo == lo && s.hi == hi && s.generation == generation_;
  }
  std::vector<Slot> slots_ = std::vector<Slot>(2 * kPairs);
  uint64_t generation_ = 1;  // slots start at 0: empty
};

// Positions within one colour, solved in any call, kept from call to call. Such a position
// answers alike in every colour and every hand (its answer names only tiles of its colour, and
// the discard search's lone-wildcard answer is kept as a mark), so it is kept with its colour
// moved to the first: nine counts of three bits, the free-wildcard bit and, for the discard
// search, the set's members among its tiles, together with the outcome, in one word. Each key
// may sit in one pair of slots, the more recently used first.
class SuitCache {
 public:
  static constexpr int kKeyBits = 37;
  std::optional<uint64_t> find(uint64_t key) {
    uint64_t* pair = &slots_[2 * (hash(key, 0, 0) & (kPairs - 1))];
    if (holds(pair[0], key)) return pair[0] >> kKeyBits & kValueMask;
    if (holds(pair[1], key)) {
      std::swap(pair[0], pair[1]);
      return pair[0] >> kKeyBits & kValueMask;
    }
    return std::nullopt;
  }
  void store(uint64_t key, uint64_t value) {
    uint64_t* pair = &slots_[2 * (hash(key, 0, 0) & (kPairs - 1))];
    pair[1] = pair[0];
    pair[0] = kUsed | value << kKeyBits | key;
  }

 private:
  static constexpr size_t kPairs = size_t{1} << 14;
  static constexpr uint64_t kKeyMask = (uint64_t{1} << kKeyBits) - 1;
  static constexpr uint64_t kValueMask = (uint64_t{1} << 19) - 1;
  static constexpr uint64_t kUsed = uint64_t{1} << 63;
  static bool holds(uint64_t slot, uint64_t key) { return (slot & kUsed) != 0 && (slot & kKeyMask) == key; }
  std::vector<uint64_t> slots_ = std::vector<uint64_t>(2 * kPairs);
};

// Discard-search positions of three to five tiles (of one colour only when fewer than five),
// solved in any call, kept from call to call: a position's outcome is a matter of its counts,
// whether the wildcard is free and the set's members among its codes (see the top), and names
// only its own codes and the wildcard's mark. The key lists the distinct codes ascending, nine
// bits each (code, count), then one bit per code for the set and one for the wildcard; the
// outcome, one bit per code found and per code added, and the mark, shares the word.
class SmallCache {
 public:
  static uint64_t keyOf(const Position& p, bool freeLai, uint64_t jzh) {
    uint64_t k = freeLai ? uint64_t{1} << 50 : 0;
    int32_t i = 0;
    for (uint64_t m = p.present; m != 0; m &= m - 1, ++i) {
      const int32_t c = std::countr_zero(m);
      k |= static_cast<uint64_t>(c | p.cnt[c] << 6) << (9 * i) | (jzh >> c & 1) << (45 + i);
    }
    return k;
  }

  // On a hit, the outcome of the position p the key was made of.
  bool find(uint64_t key, uint64_t present, uint64_t& result, uint64_t& added) {
    uint64_t* pair = &slots_[2 * (hash(key, 0, 0) & (kPairs - 1))];
    for (int i = 0; i < 2; ++i) {
      if ((pair[i] & kUsed) != 0 && (pair[i] & kKeyMask) == key) {
        if (i == 1) std::swap(pair[0], pair[1]);
        const uint64_t v = pair[0] >> kKeyBits;
        result = v >> 5 & kLaiMarkBit;
        added = 0;
        int32_t j = 0;
        for (uint64_t m = present; m != 0; m &= m - 1, ++j) {
          const uint64_t b = m & (~m + 1);
          result |= (v >> j & 1) != 0 ? b : 0;
          added |= (v >> (6 + j) & 1) != 0 ? b : 0;
        }
        return true;
      }
    }
    return false;
  }
  void store(uint64_t key, uint64_t present, uint64_t result, uint64_t added) {
    uint64_t v = (result & kLaiMarkBit) << 5;
    int32_t j = 0;
    for (uint64_t m = present; m != 0; m &= m - 1, ++j) {
      const uint64_t b = m & (~m + 1);
      v |= static_cast<uint64_t>((result & b) != 0) << j | static_cast<uint64_t>((added & b) != 0) << (6 + j);
    }
    uint64_t* pair = &slots_[2 * (hash(key, 0, 0) & (kPairs - 1))];
    pair[1] = pair[0];
    pair[0] = kUsed | v << kKeyBits | key;
  }

 private:
  static constexpr uint64_t kLaiMarkBit = 1;  // XtingSearch::kLaiMark
  static constexpr int kKeyBits = 51;
  static constexpr size_t kPairs = size_t{1} << 14;
  static constexpr uint64_t kKeyMask = (uint64_t{1} << kKeyBits) - 1;
  static constexpr uint64_t kUsed = uint64_t{1} << 63;
  std::vector<uint64_t> slots_ = std::vector<uint64_t>(2 * kPairs);
};

SmallCache& xtingSmall() {
  thread_local SmallCache c;
  return c;
}

// The first code of the one colour all of a position's tiles are of, or 0 when they are of
// several colours.
int32_t oneColourBase(const Position& p) {
  const int32_t base = p.lowest() / 10 * 10 + 1;
  return (p.present >> base) >> 9 == 0 ? base : 0;
}

// The counts of a one-colour position from `base` on, three bits each.
uint64_t colourCounts(const Position& p, int32_t base) {
  uint64_t k = 0;
  for (int32_t i = 0; i < 9; ++i) k |= static_cast<uint64_t>(p.cnt[base + i]) << (3 * i);
  return k;
}

constexpr uint64_t kNine = 0x1FF;

struct XtingOutcome {
  uint64_t result = 0;
  uint64_t added = 0;    // codes this position added to the set
  bool partial = false;  // result left out codes found elsewhere in the call (see XtingSearch)
};

Memo<uint64_t>& tingMemo() {
  thread_local Memo<uint64_t> m;
  return m;
}

Memo<XtingOutcome>& xtingMemo() {
  thread_local Memo<XtingOutcome> m;
  return m;
}

SuitCache& tingSuits() {
  thread_local SuitCache c;
  return c;
}

SuitCache& xtingSuits() {
  thread_local SuitCache c;
  return c;
}

AnswerCache& tingAnswers() {
  thread_local AnswerCache c;
  return c;
}

AnswerCache& xtingAnswers() {
  thread_local AnswerCache c;
  return c;
}

// ---- colour by colour ------------------------------------------------------------------
//
// While a position holds more than a few tiles (more than four for the completion search,
// five for the discard search), the searches only take groups (runs, triplets, fours, and the
// partial runs and triplets the wildcard completes), each of one colour and allowed by that
// colour's counts alone; they find nothing until the position first comes down to those few
// tiles, and from there on the small search decides. So the answer is the union, over every
// position that can be the first to come down, of the small search's answer there. Such a
// position keeps a few tiles of each colour, each colour's rest reached by its own groups; the
// groups of different colours can be taken in any order, so the only tie between the colours,
// beside the wildcard being spent at most once, is that the step that comes down must start
// above the limit: the last group of some colour must be large enough. Each colour's ends
// (what it keeps when at most five of its tiles are left, whether it spent the wildcard, and
// its largest last group) depend on its counts alone, and are kept from call to call.
//
// The discard search reads and grows the set of codes the wildcard would pair, and the order
// of its ways matters while the wildcard is free. Once the wildcard is spent the set no longer
// grows: its members are only codes that no way may start from, which is again a matter of
// each colour alone (its members among the colour's codes are part of the colour's key).
class ColourEnds {
 public:
  // An end: bits 0-26 the counts left (three bits per code from the colour's first), bit 27
  // whether the wildcard was spent, bits 28-30 the size of the last group (0: the colour is
  // untouched), bits 32-35 the number of tiles left. Ends are ordered by tiles left.
  static constexpr int kSpentShift = 27, kLastShift = 28, kLeftShift = 32;
  static int32_t left(uint64_t e) { return static_cast<int32_t>(e >> kLeftShift & 15); }
  static int32_t last(uint64_t e) { return static_cast<int32_t>(e >> kLastShift & 7); }
  static bool spent(uint64_t e) { return (e >> kSpentShift & 1) != 0; }
  static uint32_t counts(uint64_t e) { return static_cast<uint32_t>(e & ((uint64_t{1} << 27) - 1)); }

  // Called before the colours of one position are asked for: the ends handed out stay in place
  // until the next call.
  void begin() {
    if (pool_.size() > kPoolLimit) {  // start again rather than grow without end
      pool_.clear();
      ++generation_;
    }
  }

  // The ends of a colour with these counts (three bits each from its first code), no way
  // starting from the codes in `barred` (nine bits), the wildcard spent at most once when
  // `spend`.
  std::span<const uint64_t> of(uint32_t colour, uint32_t barred, bool spend) {
    const uint64_t key = colour | static_cast<uint64_t>(barred) << 27 | (spend ? uint64_t{1} << 36 : 0);
    Slot* pair = &slots_[2 * (hash(key, 0, 0) & (kPairs - 1))];
    for (int i = 0; i < 2; ++i) {
      if (pair[i].generation == generation_ && pair[i].key == key) {
        if (i == 1) std::swap(pair[0], pair[1]);
        return {pool_.data() + pair[0].offset, pair[0].size};
      }
    }
    const uint32_t offset = static_cast<uint32_t>(pool_.size());
    solve(colour, barred, spend);
    pair[1] = pair[0];
    pair[0] = Slot{key, generation_, offset, static_cast<uint32_t>(pool_.size() - offset)};
    return {pool_.data() + offset, pair[0].size};
  }

 private:
  static constexpr size_t kPairs = size_t{1} << 13;
  static constexpr size_t kPoolLimit = size_t{1} << 18;
  // A colour has fewer ends than twice the ways to keep at most five of its nine codes.
  static constexpr size_t kMostEnds = 2 * 2002;
  static constexpr int32_t kMaxLeft = 5;
  struct Slot {
    uint64_t key = 0, generation = 0;
    uint32_t offset = 0, size = 0;
  };

  static int32_t tiles(uint32_t c) {
    int32_t n = 0;
    for (; c != 0; c >>= 3) n += static_cast<int32_t>(c & 7);
    return n;
  }
  static uint32_t digit(uint32_t c, int32_t i) { return c >> (3 * i) & 7; }

  // Walks every rest of the colour once per wildcard state; records the small ones.
  void solve(uint32_t colour, uint32_t barred, bool spend) {
    // The rests of the colour, once per wildcard state, fill at most half the seen table.
    size_t rests = 2;
    for (int32_t i = 0; i < 9; ++i) rests *= digit(colour, i) + 1;
    if (seenKey_.size() < 2 * rests) {
      seenKey_.assign(std::bit_ceil(2 * rests), 0);
      seenWalk_.assign(seenKey_.size(), 0);
    }
    if (++walk_ == 0) {  // the stamps wrapped: every mark reads as old again
      std::fill(seenWalk_.begin(), seenWalk_.end(), 0);
      walk_ = 1;
    }
    ends_.clear();
    barred_ = barred;
    spend_ = spend;
    const int32_t n = tiles(colour);
    if (n <= kMaxLeft) ends_.push_back(colour | static_cast<uint64_t>(n) << kLeftShift);
    visit(colour, false);
    std::sort(ends_.begin(), ends_.end(),
              [](uint64_t a, uint64_t b) { return left(a) != left(b) ? left(a) < left(b) : a < b; });
    pool_.insert(pool_.end(), ends_.begin(), ends_.end());
  }

  // Whether the rest was walked already in this solve; marks it walked.
  bool seen(uint32_t c, bool spentLai) {
    const uint32_t key = c << 1 | (spentLai ? 1 : 0);
    const size_t mask = seenKey_.size() - 1;
    for (size_t i = hash(key, 0, 0) & mask;; i = (i + 1) & mask) {
      if (seenWalk_[i] != walk_) {
        seenWalk_[i] = walk_;
        seenKey_[i] = key;
        return false;
      }
      if (seenKey_[i] == key) return true;
    }
  }

  void visit(uint32_t c, bool spentLai) {
    if (seen(c, spentLai)) return;
    for (int32_t i = 0; i < 9; ++i) {
      const uint32_t k = digit(c, i);
      if (k == 0 || (barred_ >> i & 1) != 0) continue;
      const uint32_t w = uint32_t{1} << (3 * i);
      const bool next = i <= 7 && digit(c, i + 1) > 0;
      const bool next2 = i <= 6 && digit(c, i + 2) > 0;
      if (next && next2) step(c - w - (w << 3) - (w << 6), 3, spentLai);
      if (k >= 3) step(c - (k == 4 ? 4 : 3) * w, k == 4 ? 4 : 3, spentLai);
      if (spentLai || !spend_) continue;
      if (k >= 2) step(c - (k == 3 ? 3 : 2) * w, k == 3 ? 3 : 2, true);
      if (next2) {
        step(c - w - (w << 6), 2, true);
      } else if (next) {
        step(c - w - (w << 3), 2, true);
      }
    }
  }

  void step(uint32_t rest, int32_t group, bool spentLai) {
    const int32_t n = tiles(rest);
    if (n <= kMaxLeft) {
      const uint64_t end = rest | (spentLai ? uint64_t{1} << kSpentShift : 0) | static_cast<uint64_t>(n) << kLeftShift;
      const uint64_t mask = ~(uint64_t{7} << kLastShift);
      auto it = std::find_if(ends_.begin(), ends_.end(), [&](uint64_t e) { return (e & mask) == end; });
      if (it == ends_.end()) {
        ends_.push_back(end | static_cast<uint64_t>(group) << kLastShift);
      } else if (last(*it) < group) {
        *it = end | static_cast<uint64_t>(group) << kLastShift;
      }
    }
    visit(rest, spentLai);
  }

  std::vector<Slot> slots_ = std::vector<Slot>(2 * kPairs);
  std::vector<uint64_t> pool_ = [] {
    std::vector<uint64_t> v;
    v.reserve(kPoolLimit + 4 * kMostEnds);  // never moves while a position's colours are asked for
    return v;
  }();
  std::vector<uint64_t> ends_;
  std::vector<uint32_t> seenKey_;
  std::vector<uint32_t> seenWalk_;
  uint32_t walk_ = 0;
  uint32_t barred_ = 0;
  bool spend_ = false;
  uint64_t generation_ = 1;
};

ColourEnds& colourEnds() {
  thread_local ColourEnds c;
  return c;
}

// The union of small(q, wildcard still free, stop) over every position q that can be the first
// of at most `limit` tiles, as above; spend says whether a colour may spend the wildcard, barred
// holds the codes no way may start from. Setting stop ends the walk (its result then means
// nothing).
template <class Small>
uint64_t byColour(const Position& p, int32_t limit, bool spend, uint64_t barred, Small&& small) {
  std::span<const uint64_t> ends[4];
  int32_t base[4];
  int32_t colours = 0;
  colourEnds().begin();
  for (int32_t b = 11; b <= 41; b += 10) {
    if (((p.present >> b) & kNine) == 0) continue;
    base[colours] = b;
    ends[colours] =
        colourEnds().of(static_cast<uint32_t>(colourCounts(p, b)), static_cast<uint32_t>(barred >> b & kNine), spend);
    if (ends[colours].empty()) return 0;
    ++colours;
  }
  // The fewest tiles the colours from i on keep.
  int32_t least[5] = {};
  for (int32_t i = colours - 1; i >= 0; --i) least[i] = least[i + 1] + ColourEnds::left(ends[i].front());
  if (least[0] > limit) return 0;

  Position q;
  uint64_t acc = 0;
  bool stop = false;
  auto walk = [&](auto& self, int32_t i, bool spentLai, int32_t largestLast) -> void {
    if (i == colours) {
      if (q.n > 0 && q.n + largestLast > limit) acc |= small(q, spend && !spentLai, stop);
      return;
    }
    for (uint64_t e : ends[i]) {
      if (stop) return;
      if (q.n + ColourEnds::left(e) + least[i + 1] > limit) break;
      const bool s = ColourEnds::spent(e);
      if (s && spentLai) continue;
      const uint32_t c = ColourEnds::counts(e);
      for (int32_t d = 0; d < 9; ++d) {
        if (const int32_t k = static_cast<int32_t>(c >> (3 * d) & 7)) q.give(base[i] + d, k);
      }
      self(self, i + 1, spentLai || s, std::max(largestLast, ColourEnds::last(e)));
      for (int32_t d = 0; d < 9; ++d) {
        if (const int32_t k = static_cast<int32_t>(c >> (3 * d) & 7)) q.take(base[i] + d, k);
      }
    }
  };
  walk(walk, 0, false, 0);
  return acc;
}

// ---- completion search -------------------------------------------------------------------

uint64_t tingLeafOne(int32_t t, bool freeLai) {
  uint64_t r = bit(t);
  if (freeLai) {
    if (t % 10 == 1) {
      r |= bit(t + 1) | bit(t + 2);
    } else if (t % 10 == 9) {
      r |= bit(t - 1) | bit(t - 2);
    } else {
      r |= bit(t - 1) | bit(t + 1);
      if ((t - 2) % 10 != 0) r |= bit(t - 2);
      if ((t + 2) % 10 != 0) r |= bit(t + 2);
    }
  }
  return r;
}

uint64_t tingLeafTwo(int32_t a, int32_t b) {  // a <= b
  uint64_t r = 0;
  if (a == b) r |= bit(a);
  if (b == a + 1) {
    if ((a - 1) % 10 != 0) r |= bit(a - 1);
    if ((a + 2) % 10 != 0) r |= bit(a + 2);
  }
  if (b == a + 2) r |= bit(a + 1);
  return r;
}

class TingSearch {
 public:
  TingSearch(Position& p, Memo<uint64_t>& m, SuitCache& suits) : p_(p), memo_(m), suits_(suits) {}

  uint64_t run(bool freeLai) {
    const int32_t n = p_.n;
    if (n == 0) return 0;
    if (n == 1) return tingLeafOne(p_.lowest(), freeLai);
    if (n == 2) {
      const int32_t a = p_.lowest();
      const int32_t b = p_.cnt[a] == 2 ? a : std::countr_zero(p_.present & ~bit(a));
      return tingLeafTwo(a, b);
    }
    const uint64_t hi = p_.hi | (freeLai ? kFreeLaiBit : 0);
    const bool remember = n >= 5;
    const int32_t base = remember ? oneColourBase(p_) : 0;
    uint64_t suitKey = 0;
    if (base != 0) {
      suitKey = colourCounts(p_, base) | (freeLai ? uint64_t{1} << 27 : 0);
      if (auto r = suits_.find(suitKey)) return *r << base;
    } else if (remember) {
      if (const uint64_t* r = memo_.find(p_.lo, hi, 0)) return *r;
    }
    uint64_t acc = 0;
    for (uint64_t m = p_.present; m != 0; m &= m - 1) {
      const int32_t v = std::countr_zero(m);
      const bool next = p_.cnt[v + 1] > 0;
      const bool next2 = p_.cnt[v + 2] > 0;
      const int32_t c = p_.cnt[v];
      // runs
      if (next && next2) acc |= run3(v, freeLai);
      if (freeLai) {
        if ((v + 1) % 10 != 0 && next2) {
          acc |= run2(v, v + 2);
        } else if (next) {
          acc |= run2(v, v + 1);
        }
      }
      // triplets and fours
      if (!freeLai) {
        if (c >= 3) acc |= same(v, c == 4 ? 4 : 3, false);
      } else {
        if (c >= 2) acc |= same(v, c == 3 ? 3 : 2, false);
        if (c >= 3) acc |= same(v, c == 4 ? 4 : 3, true);
      }
      // pairs, only in the last small positions
      if (n <= 4) {
        if (c >= 2) acc |= same(v, 2, freeLai);
        if (freeLai && c == 1) acc |= same(v, 1, false);
      }
    }
    if (base != 0) {
      suits_.store(suitKey, acc >> base & kNine);
    } else if (remember) {
      memo_.store(p_.lo, hi, 0, acc);
    }
    return acc;
  }

 private:
  uint64_t run3(int32_t v, bool freeLai) {
    p_.take(v, 1), p_.take(v + 1, 1), p_.take(v + 2, 1);
    const uint64_t r = run(freeLai);
    p_.give(v, 1), p_.give(v + 1, 1), p_.give(v + 2, 1);
    return r;
  }
  uint64_t run2(int32_t a, int32_t b) {
    p_.take(a, 1), p_.take(b, 1);
    const uint64_t r = run(false);
    p_.give(a, 1), p_.give(b, 1);
    return r;
  }
  uint64_t same(int32_t v, int32_t k, bool freeLai) {
    p_.take(v, k);
    const uint64_t r = run(freeLai);
    p_.give(v, k);
    return r;
  }

  Position& p_;
  Memo<uint64_t>& memo_;
  SuitCache& suits_;
};

// ---- discard search ----------------------------------------------------------------------

class XtingSearch {
 public:
  // What a level finds names the wildcard by this mark; the caller puts the wildcard's code
  // in its place (no tile has code 0).
  static constexpr uint64_t kLaiMark = 1;

  XtingSearch(Position& p, Memo<XtingOutcome>& m, SuitCache& suits) : p_(p), memo_(m), suits_(suits) {}

  // Everything the levels found so far in this call, beside what they return.
  uint64_t found() const { return found_; }

  // What one level finds, before the set's members are dropped; jzh is the set of codes that
  // the wildcard would pair, read and grown as the rules do.
  //
  // A level whose wildcard is spent finds only codes among its tiles and leaves the set as it
  // is. When every one of its codes was found already in this call, or is in the set (and so
  // dropped at the end), it cannot change the answer and is not searched (only positions of
  // several colours and more than five tiles are skipped, so the positions kept from call to
  // call are rarely affected): the levels above it then return less than all they would find,
  // the rest being in found(), and are marked partial; the call's answer is what the top level
  // returns together with found(). Partial outcomes are remembered for the rest of the call
  // only.
  uint64_t run(bool freeLai, uint64_t& jzh) {
    const bool partialAbove = partial_;
    partial_ = false;
    const uint64_t r = solve(freeLai, jzh);
    found_ |= r;
    partial_ |= partialAbove;
    return r;
  }

 private:
  uint64_t solve(bool freeLai, uint64_t& jzh) {
    const int32_t n = p_.n;
    if (n == 0) return 0;
    if (n == 1) {
      if (!freeLai) return 0;
      jzh |= bit(p_.lowest());
      return kLaiMark;
    }
    if (n == 2) return p_.present;
    const int32_t base = n >= 5 ? oneColourBase(p_) : 0;
    if (!freeLai && n >= 6 && base == 0 && (p_.present & ~(found_ | jzh)) == 0) {
      partial_ = true;
      return 0;
    }
    const uint64_t hi = p_.hi | (freeLai ? kFreeLaiBit : 0);
    const uint64_t jzhIn = jzh;
    const uint64_t jzhKey = jzh & p_.present;
    const bool few = n <= 5 && base == 0;
    const bool remember = n >= 6 && base == 0;
    uint64_t suitKey = 0;
    uint64_t smallKey = 0;
    if (few) {
      smallKey = SmallCache::keyOf(p_, freeLai, jzh);
      uint64_t result, added;
      if (small_.find(smallKey, p_.present, result, added)) {
        jzh |= added;
        return result;
      }
    } else if (base != 0) {
      suitKey = colourCounts(p_, base) | (freeLai ? uint64_t{1} << 27 : 0) | (jzhKey >> base & kNine) << 28;
      if (auto o = suits_.find(suitKey)) {
        jzh |= (*o >> 10 & kNine) << base;
        return (*o & kNine) << base | (*o >> 9 & 1) * kLaiMark;
      }
    } else if (remember) {
      if (const XtingOutcome* o = memo_.find(p_.lo, hi, jzhKey)) {
        jzh |= o->added;
        partial_ |= o->partial;
        return o->result;
      }
    }
    uint64_t acc = 0;
    if (n == 3) {
      const bool anyWay = pairs(freeLai, jzh, acc);
      if (!anyWay) {
        int32_t t[3];
        int32_t k = 0;
        for (uint64_t m = p_.present; m != 0; m &= m - 1) {
          const int32_t v = std::countr_zero(m);
          for (int32_t i = 0; i < p_.cnt[v]; ++i) t[k++] = v;
        }
        if (near(t[0], t[1])) acc |= bit(t[2]);
        if (near(t[0], t[2])) acc |= bit(t[1]);
        if (near(t[1], t[2])) acc |= bit(t[0]);
      }
    } else {
      triplets(freeLai, jzh, acc);
      runs(freeLai, jzh, acc);
      if (n <= 5) pairs(freeLai, jzh, acc);
    }
    if (remember) {
      memo_.store(p_.lo, hi, jzhKey, XtingOutcome{acc, jzh & ~jzhIn, partial_});
    } else if (partial_) {
      // kept from call to call only when whole
    } else if (few) {
      small_.store(smallKey, p_.present, acc, jzh & ~jzhIn);
    } else if (base != 0) {
      const uint64_t added = jzh & ~jzhIn;
      suits_.store(suitKey, (acc >> base & kNine) | (acc & kLaiMark) << 9 | (added >> base & kNine) << 10);
    }
    return acc;
  }

  static bool near(int32_t a, int32_t b) { return a - b <= 2 && b - a <= 2 && a / 10 == b / 10; }

  void triplets(bool freeLai, uint64_t& jzh, uint64_t& acc) {
    for (uint64_t m = p_.present & ~jzh; m != 0; m &= m - 1) {
      const int32_t v = std::countr_zero(m);
      const int32_t c = p_.cnt[v];
      if (!freeLai) {
        if (c >= 3) acc |= same(v, c == 4 ? 4 : 3, false, jzh);
      } else {
        if (c >= 2) acc |= same(v, c == 3 ? 3 : 2, false, jzh);
        if (c >= 3) acc |= same(v, c == 4 ? 4 : 3, true, jzh);
      }
    }
  }

  void runs(bool freeLai, uint64_t& jzh, uint64_t& acc) {
    // The candidates are fixed before any way is searched; each way leaves the counts as they
    // were, so a candidate's ways read them as they stood at the start.
    for (uint64_t m = p_.present & ~jzh; m != 0; m &= m - 1) {
      const int32_t v = std::countr_zero(m);
      const bool next = p_.cnt[v + 1] > 0;
      const bool next2 = p_.cnt[v + 2] > 0;
      if (next && next2) {
        p_.take(v, 1), p_.take(v + 1, 1), p_.take(v + 2, 1);
        acc |= run(freeLai, jzh);
        p_.give(v, 1), p_.give(v + 1, 1), p_.give(v + 2, 1);
      }
      if (freeLai) {  // a partial run that spends the wildcard
        const int32_t b = (v + 1) % 10 != 0 && next2 ? v + 2 : next ? v + 1 : 0;
        if (b != 0) {
          p_.take(v, 1), p_.take(b, 1);
          acc |= run(false, jzh);
          p_.give(v, 1), p_.give(b, 1);
        }
      }
    }
  }

  // Returns whether any way was found.
  bool pairs(bool freeLai, uint64_t& jzh, uint64_t& acc) {
    bool any = false;  // candidates fixed at the start, counts restored after each way
    for (uint64_t m = p_.present & ~jzh; m != 0; m &= m - 1) {
      const int32_t v = std::countr_zero(m);
      const int32_t c = p_.cnt[v];
      if (c >= 2) {
        any = true;
        acc |= same(v, 2, freeLai, jzh);
      } else if (freeLai && c == 1) {
        any = true;
        acc |= same(v, 1, false, jzh);
      }
    }
    return any;
  }

  uint64_t same(int32_t v, int32_t k, bool freeLai, uint64_t& jzh) {
    p_.take(v, k);
    const uint64_t r = run(freeLai, jzh);
    p_.give(v, k);
    return r;
  }

  Position& p_;
  Memo<XtingOutcome>& memo_;
  SuitCache& suits_;
  SmallCache& small_ = xtingSmall();
  uint64_t found_ = 0;
  bool partial_ = false;
};

// Loads the codes (plus offset) into a position; false when they are not all tile codes or a
// code repeats more often than the packed counts hold.
bool load(std::span<const int32_t> codes, int32_t offset, Position& p) {
  for (int32_t c : codes) {
    if (c < 11 - offset || c > 49 - offset) return false;
    const int32_t t = c + offset;
    if (!isTileCode(t) || p.cnt[t] == kMaxCount) return false;
    p.give(t, 1);
  }
  return true;
}

}  // namespace

std::optional<uint64_t> fastTingSet(std::span<const int32_t> codes, int32_t offset, int32_t lai) {
  if (lai != -1 && !isTileCode(lai)) return std::nullopt;
  Position p;
  if (!load(codes, offset, p)) return std::nullopt;
  const bool freeLai = lai != -1 && p.cnt[lai] > 0;
  if (freeLai) p.take(lai, 1);
  // Small decks keep the order of their tiles in the result; a second wildcard stays a tile.
  if (p.n < 3 || (lai != -1 && p.cnt[lai] > 0)) return std::nullopt;
  const uint64_t hi = p.hi | (freeLai ? kFreeLaiBit : 0);
  AnswerCache& answers = tingAnswers();
  if (auto known = answers.find(p.lo, hi)) return known;
  Memo<uint64_t>& m = tingMemo();
  m.begin();
  uint64_t found;
  if (p.n > 4 && p.n <= static_cast<int32_t>(kMaxHandTiles) && oneColourBase(p) == 0) {
    found =
        byColour(p, 4, freeLai, 0, [&](Position& q, bool f, bool&) { return TingSearch(q, m, tingSuits()).run(f); });
  } else {
    found = TingSearch(p, m, tingSuits()).run(freeLai);
  }
  answers.store(p.lo, hi, found);
  return found;
}

std::optional<uint64_t> fastXtingSet(std::span<const int32_t> codes, int32_t offset, int32_t lai) {
  if (lai != -1 && !isTileCode(lai)) return std::nullopt;
  Position p;
  if (!load(codes, offset, p)) return std::nullopt;
  if (lai != -1 && p.cnt[lai] > 1) return std::nullopt;  // answered at once by the deck itself
  const bool freeLai = lai != -1 && p.cnt[lai] > 0;
  if (freeLai) p.take(lai, 1);
  if (p.n <= 3) return std::nullopt;  // small decks keep the order of their tiles
  const uint64_t hi = p.hi | (freeLai ? kFreeLaiBit : 0) | (static_cast<uint64_t>(lai + 1) << kLaiShift);
  AnswerCache& answers = xtingAnswers();
  if (auto known = answers.find(p.lo, hi)) return known;
  Memo<XtingOutcome>& m = xtingMemo();
  m.begin();
  uint64_t jzh = 0;
  uint64_t found = 0;
  bool searched = false;
  if (p.n > 5 && p.n <= static_cast<int32_t>(kMaxHandTiles) && oneColourBase(p) == 0) {
    // Colour by colour while the set stays empty: always without a free wildcard; with one, as
    // long as no position that comes down leaves a lone tile for it. Until some search adds
    // to the set it bars nothing, so a walk in which no small search adds to it is the
    // search's own walk; otherwise the whole search runs.
    uint64_t paired = 0;
    found = byColour(p, 5, freeLai, 0, [&](Position& q, bool f, bool& stop) {
      uint64_t set = 0;
      const uint64_t r = XtingSearch(q, m, xtingSuits()).run(f, set);
      paired |= set;
      stop = paired != 0;
      return r;
    });
    searched = paired == 0;
  }
  if (!searched) {
    XtingSearch search(p, m, xtingSuits());
    found = search.run(freeLai, jzh) | search.found();
  }
  if ((found & XtingSearch::kLaiMark) != 0) found = (found & ~XtingSearch::kLaiMark) | bit(lai);
  found &= ~jzh;
  answers.store(p.lo, hi, found);
  return found;
}

void forgetAnswers() {
  tingAnswers().clear();
  xtingAnswers().clear();
}

}  // namespace MahTingSearch
