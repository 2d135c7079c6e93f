/*
 * Searches a hand exhaustively by peeling groups off it. ting and xting sort the tiles through the
 * extraction steps, and each step returns one remaining deck per way of taking a group. The search
 * calls itself on those decks until a few tiles are left, which name the codes directly. Results
 * travel back through combineDeck, which merges and sorts them, and removeRepeatedTile, which
 * drops duplicates. All decks of one search share a context, so a code that xting records deep in
 * one branch is also left out of later branches.
 */
#include "board/MDeck.h"

#include <algorithm>
#include <cassert>
#include <iterator>

namespace {

// The distinct codes of a sorted deck, ascending, with their counts; on the stack for every
// real hand. Extraction steps read counts here instead of scanning the tiles per candidate.
class Tally {
 public:
  // The input must be sorted, since equal codes are only merged when adjacent: 11, 11, 12 gives
  // codes 11, 12 with counts 2, 1.
  explicit Tally(const std::vector<int32_t>& sorted) {
    // The test uses the number of tiles, an upper bound on the distinct codes, so the writes below
    // stay within whichever buffer is chosen.
    if (sorted.size() > std::size(localCode_)) {
      heapCode_.resize(sorted.size());
      heapCount_.resize(sorted.size());
    }
    int32_t* code = codes();
    int32_t* count = counts();
    for (int32_t t : sorted) {
      if (size_ > 0 && code[size_ - 1] == t) {
        ++count[size_ - 1];
      } else {
        code[size_] = t;
        count[size_] = 1;
        ++size_;
      }
    }
  }
  size_t size() const { return size_; }
  int32_t code(size_t i) const { return codes()[i]; }
  int32_t count(size_t i) const { return counts()[i]; }
  // Whether the deck holds code, looking ahead of distinct index i only (code > code(i)).
  bool holdsAfter(size_t i, int32_t code) const {
    // Codes ascend, so the scan stops at the first one above the target.
    for (size_t j = i + 1; j < size_ && codes()[j] <= code; ++j) {
      if (codes()[j] == code) return true;
    }
    return false;
  }

 private:
  int32_t* codes() { return heapCode_.empty() ? localCode_ : heapCode_.data(); }
  int32_t* counts() { return heapCount_.empty() ? localCount_ : heapCount_.data(); }
  const int32_t* codes() const { return heapCode_.empty() ? localCode_ : heapCode_.data(); }
  const int32_t* counts() const { return heapCount_.empty() ? localCount_ : heapCount_.data(); }

  int32_t localCode_[32];
  int32_t localCount_[32];
  std::vector<int32_t> heapCode_, heapCount_;
  size_t size_ = 0;
};

// Marks the gap between colours: 19 + 1 = 20 ends in zero, so nothing may continue past 19 or
// below 11.
bool endsInZero(int32_t code) { return code % 10 == 0; }

// One extraction step over sorted tiles: `step(out, tally, i)` adds the ways that distinct code i
// offers, the codes tried in ascending order.
template <class Step>
MDeckExtract eachCode(const std::vector<int32_t>& sorted, Step&& step) {
  const Tally tally(sorted);
  MDeckExtract out;
  // Each step adds at most two ways per distinct code, one with the wildcard and one without, so
  // these vectors do not regrow.
  out.extracted.reserve(2 * tally.size());
  out.remained.reserve(2 * tally.size());
  for (size_t i = 0; i < tally.size(); ++i) step(out, tally, i);
  return out;
}

}  // namespace

MDeck::MDeck() : context_(std::make_shared<SearchContext>()) {}

MDeck::MDeck(std::shared_ptr<SearchContext> context) : context_(std::move(context)) {}

MDeck MDeck::derived() const { return MDeck(context_); }

// canLai is a snapshot of the tiles at this moment. Taking the wildcard tile out afterwards does
// not clear it, and the search relies on that.
void MDeck::lai(int32_t value) {
  _lai = value;
  _canLai = value != -1 && countTile(value) > 0;
}

void MDeck::sortTiles() { std::sort(tile.begin(), tile.end()); }

void MDeck::combineDeck(const MDeck& source) {
  tile.insert(tile.end(), source.tile.begin(), source.tile.end());
  sortTiles();
  length = static_cast<int32_t>(tile.size());
}

MDeck MDeck::clone() const {
  MDeck d(context_);
  d.tile = tile;
  d.length = length;
  // The two wildcard fields are copied directly. Going through lai() would recount the tiles and
  // lose canLai once the wildcard tile has been taken out.
  d._lai = _lai;
  d._canLai = _canLai;
  return d;
}

// Removes one occurrence only, and leaves the deck unchanged when the code is absent.
void MDeck::removeTile(int32_t num) {
  auto it = std::find(tile.begin(), tile.end(), num);
  if (it == tile.end()) return;
  tile.erase(it);
  length = static_cast<int32_t>(tile.size());
}

void MDeck::pushTile(int32_t num) {
  tile.push_back(num);
  length = static_cast<int32_t>(tile.size());
}

int32_t MDeck::countTile(int32_t num) const { return static_cast<int32_t>(std::count(tile.begin(), tile.end(), num)); }

bool MDeck::excluded(int32_t code) const {
  const SearchContext& c = *context_;
  return c.isJzh && std::find(c.jzhTile.begin(), c.jzhTile.end(), code) != c.jzhTile.end();
}

// Keeps the input order, so a sorted deck stays sorted. canLai is worked out anew from the tiles
// that remain.
MDeck MDeck::removeRepeatedTile() const {
  MDeck d(context_);
  d.tile.reserve(tile.size());
  for (int32_t t : tile) {
    if (excluded(t)) continue;
    if (std::find(d.tile.begin(), d.tile.end(), t) != d.tile.end()) continue;
    d.tile.push_back(t);
  }
  d.length = static_cast<int32_t>(d.tile.size());
  d.lai(_lai);
  return d;
}

void MDeck::addWay(MDeckExtract& out, std::span<const int32_t> taken, bool spendLai) const {
  MDeck group(context_);
  group.tile.reserve(taken.size());
  MDeck rest = clone();
  for (int32_t t : taken) {
    group.pushTile(t);
    rest.removeTile(t);
  }
  // Setting -1 clears both the wildcard code and canLai, so deeper levels cannot spend it again,
  // and a tile of that code left in the rest counts as an ordinary one.
  if (spendLai) rest.lai(-1);
  out.extracted.push_back(std::move(group));
  out.remained.push_back(std::move(rest));
  ++out.methodCount;
}

void MDeck::addWay(MDeckExtract& out, std::initializer_list<int32_t> taken, bool spendLai) const {
  addWay(out, std::span<const int32_t>(taken.begin(), taken.size()), spendLai);
}

void MDeck::addWay(MDeckExtract& out, int32_t code, int32_t count, bool spendLai) const {
  const int32_t same[4] = {code, code, code, code};
  assert(count >= 1 && count <= 4);
  addWay(out, std::span<const int32_t>(same, static_cast<size_t>(count)), spendLai);
}

// Each step sorts the tiles, then tries the distinct codes in ascending order (minus the codes
// the wildcard would pair in this search) as candidates.
MDeckExtract MDeck::extractShunzi() {
  sortTiles();
  return eachCode(tile, [this](MDeckExtract& out, const Tally& tally, size_t i) {
    const int32_t v = tally.code(i);
    if (excluded(v)) return;
    const bool next = tally.holdsAfter(i, v + 1);
    const bool next2 = tally.holdsAfter(i, v + 2);
    if (!_canLai) {
      if (next && next2) addWay(out, {v, v + 1, v + 2}, false);
      return;
    }
    if (v == _lai) return;
    if (next && next2) addWay(out, {v, v + 1, v + 2}, false);
    // One partial run that spends the wildcard: the wildcard stands between v and v + 2, or
    // after v + 1 when v + 2 is missing.
    if (!endsInZero(v + 1) && next2) {
      addWay(out, {v, v + 2}, true);
    } else if (next) {
      addWay(out, {v, v + 1}, true);
    }
  });
}

MDeckExtract MDeck::extractKezi() {
  sortTiles();
  return eachCode(tile, [this](MDeckExtract& out, const Tally& tally, size_t i) {
    const int32_t v = tally.code(i);
    if (excluded(v) || v == _lai) return;
    const int32_t n = tally.count(i);
    if (!_canLai) {
      // Four equal tiles leave as one group of four; any other count from three up gives a group
      // of three.
      if (n >= 3) addWay(out, v, n == 4 ? 4 : 3, false);
      return;
    }
    // The wildcard turns two tiles into a triplet or three into a four. A count of three therefore
    // gives two ways: three tiles with the wildcard spent, and three with it kept.
    if (n >= 2) addWay(out, v, n == 3 ? 3 : 2, true);
    if (n >= 3) addWay(out, v, n == 4 ? 4 : 3, false);
  });
}

MDeckExtract MDeck::extractDuizi() {
  sortTiles();
  return eachCode(tile, [this](MDeckExtract& out, const Tally& tally, size_t i) {
    const int32_t v = tally.code(i);
    if (excluded(v)) return;
    const int32_t n = tally.count(i);
    if (n >= 2) addWay(out, v, 2, false);
    // A lone tile pairs with the wildcard, so only one tile leaves the deck.
    if (_canLai && n == 1) addWay(out, v, 1, true);
  });
}

bool MDeck::isDiffBelow2(int32_t a, int32_t b) {
  // Widened to 64 bits so the subtraction cannot overflow. The tens must match too: 19 and 21
  // differ by two but are rejected.
  const int64_t d = static_cast<int64_t>(a) - b;
  return d >= -2 && d <= 2 && a / 10 == b / 10;
}

bool MDeck::isDuizi() const { return tile[0] == tile[1]; }

// This and the tests below need two tiles in ascending order. Here the code below the pair must
// exist: 12, 13 passes, 11, 12 fails because 10 is a separator.
bool MDeck::isShangbianzhang() const { return tile[1] == tile[0] + 1 && !endsInZero(tile[0] - 1); }

bool MDeck::isXiabianzhang() const { return tile[1] == tile[0] + 1 && !endsInZero(tile[0] + 2); }

bool MDeck::isKanzhang() const { return tile[1] == tile[0] + 2; }

bool MDeck::isLiangmian() const {
  return tile[1] == tile[0] + 1 && !endsInZero(tile[0] - 1) && !endsInZero(tile[0] + 2);
}

bool MDeck::isLai(std::vector<int32_t>& tList) const {
  const int32_t t = tile[0] == _lai ? tile[1] : tile[0];
  if (!endsInZero(t - 1) && !endsInZero(t - 2)) tList.push_back(t - 2);
  if (!endsInZero(t - 1)) tList.push_back(t - 1);
  if (!endsInZero(t + 1) && !endsInZero(t + 2)) tList.push_back(t + 2);
  if (!endsInZero(t + 1)) tList.push_back(t + 1);
  tList.push_back(t);
  auto it = std::find(tList.begin(), tList.end(), _lai);
  if (it != tList.end()) tList.erase(it);
  return true;
}

MDeck MDeck::ting(bool removeLai) {
  // Clears codes recorded by an earlier xting on this deck, which the extraction steps would
  // otherwise skip.
  context_->reset();
  if (_lai != -1 && removeLai) removeTile(_lai);  // canLai keeps its value: the wildcard stays free

  const size_t n = tile.size();
  MDeck acc = derived();
  acc.tile.reserve(8);
  if (n >= 3) {
    MDeckExtract shunzi = extractShunzi();
    for (MDeck& rest : shunzi.remained) acc.combineDeck(rest.ting(false));
    MDeckExtract kezi = extractKezi();
    for (MDeck& rest : kezi.remained) acc.combineDeck(rest.ting(false));
    // Pairs wait until three or four tiles are left. From four, a pair leaves two tiles. From
    // three with a free wildcard, it leaves one tile and the wildcard, or two tiles if the
    // wildcard is spent.
    if (n <= 4) {
      MDeckExtract duizi = extractDuizi();
      for (MDeck& rest : duizi.remained) acc.combineDeck(rest.ting(false));
    }
    // Different orders of taking the same groups reach the same leaves, so duplicates are normal
    // here.
    return acc.removeRepeatedTile();
  }
  if (n == 2) {
    // The leaf keeps the tiles as they stand and is neither sorted nor de-duplicated here.
    const int32_t a = tile[0];
    if (isDuizi()) acc.pushTile(a);
    if (isShangbianzhang()) acc.pushTile(a - 1);
    if (isXiabianzhang()) acc.pushTile(a + 2);
    if (isKanzhang()) acc.pushTile(a + 1);
    // Overlaps the two tests above: 12, 13 yields 11, 14, 11, 14, and the caller's
    // removeRepeatedTile reduces this to 11, 14.
    if (isLiangmian()) {
      acc.pushTile(a - 1);
      acc.pushTile(a + 2);
    }
    return acc;
  }
  if (n == 1) {
    const int32_t t = tile[0];
    if (t == _lai) return acc;
    // For 15 this adds 14, 16, 13, 17 and then 15 itself; for 12 it adds 11, 13, 14 and 12, since
    // 10 is a separator. Without the wildcard only the pair with t remains.
    if (_canLai) {
      // The wildcard and the new tile complete a run or a triplet with t.
      if (t % 10 == 1) {
        acc.pushTile(t + 1);
        acc.pushTile(t + 2);
      } else if (t % 10 == 9) {
        acc.pushTile(t - 1);
        acc.pushTile(t - 2);
      } else {
        acc.pushTile(t - 1);
        acc.pushTile(t + 1);
        if (!endsInZero(t - 2)) acc.pushTile(t - 2);
        if (!endsInZero(t + 2)) acc.pushTile(t + 2);
      }
    }
    acc.pushTile(t);
    return acc;
  }
  return acc;
}

MDeck MDeck::xting(bool refresh) {
  // Recursive calls pass false, because a reset here would forget the codes recorded by sibling
  // branches.
  if (refresh) context_->reset();
  MDeck acc = derived();
  if (countTile(_lai) > 2) return acc;
  if (_lai != -1 && countTile(_lai) > 0) {
    removeTile(_lai);
    if (countTile(_lai) == 1) {
      // Two wildcards: one of them goes. The removed one is put back without being counted.
      tile.push_back(_lai);
      acc.pushTile(_lai);
      return acc;
    }
  }

  const size_t n = tile.size();
  auto searchAll = [&acc](MDeckExtract&& ways) {
    for (MDeck& rest : ways.remained) acc.combineDeck(rest.xting(false));
  };
  // All groups are out, so either leftover tile may go while the other waits for its pair.
  if (n == 2) {
    acc.pushTile(tile[0]);
    acc.pushTile(tile[1]);
  } else if (n == 1) {
    if (!_canLai) return acc;
    // The last tile would pair with the free wildcard. Its code is recorded for the whole search,
    // so later extractions skip it and removeRepeatedTile filters it from results already
    // collected further up.
    context_->isJzh = true;
    context_->jzhTile.push_back(tile[0]);
    if (tile[0] != _lai) acc.pushTile(_lai);
    return acc;
  } else if (n == 3) {
    MDeckExtract duizi = extractDuizi();
    // Read before the ways are moved into searchAll.
    const bool noWay = duizi.extracted.empty();
    searchAll(std::move(duizi));
    if (noWay) {
      // extractDuizi has sorted the tiles. With 11, 12, 15 only the first two are close enough to
      // form a run, so 15 is the discard.
      const int32_t a = tile[0], b = tile[1], c = tile[2];
      if (isDiffBelow2(a, b)) acc.pushTile(c);
      if (isDiffBelow2(a, c)) acc.pushTile(b);
      if (isDiffBelow2(b, c)) acc.pushTile(a);
    }
  } else if (n == 4 || n == 5) {
    searchAll(extractKezi());
    searchAll(extractShunzi());
    // Pairs are tried only at four or five tiles here; larger hands must give up triplets and runs
    // first.
    searchAll(extractDuizi());
  } else if (n >= 6) {
    searchAll(extractKezi());
    searchAll(extractShunzi());
  }
  return acc.removeRepeatedTile();
}
