#include "board/MDeck.h"

#include <algorithm>

namespace {

bool endsInZero(int32_t code) { return code % 10 == 0; }

}  // namespace

MDeck::MDeck() : context_(std::make_shared<SearchContext>()) {}

MDeck::MDeck(std::shared_ptr<SearchContext> context) : context_(std::move(context)) {}

MDeck MDeck::derived() const { return MDeck(context_); }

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
  d._lai = _lai;
  d._canLai = _canLai;
  return d;
}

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

int32_t MDeck::countTile(int32_t num) const {
  return static_cast<int32_t>(std::count(tile.begin(), tile.end(), num));
}

bool MDeck::excluded(int32_t code) const {
  const SearchContext& c = *context_;
  return c.isJzh && std::find(c.jzhTile.begin(), c.jzhTile.end(), code) != c.jzhTile.end();
}

MDeck MDeck::removeRepeatedTile() const {
  MDeck d(context_);
  for (int32_t t : tile) {
    if (excluded(t)) continue;
    if (std::find(d.tile.begin(), d.tile.end(), t) != d.tile.end()) continue;
    d.tile.push_back(t);
  }
  d.length = static_cast<int32_t>(d.tile.size());
  d.lai(_lai);
  return d;
}

void MDeck::addWay(MDeckExtract& out, std::initializer_list<int32_t> taken, bool spendLai) const {
  MDeck group(context_);
  MDeck rest = clone();
  for (int32_t t : taken) {
    group.pushTile(t);
    rest.removeTile(t);
  }
  if (spendLai) rest.lai(-1);
  out.extracted.push_back(std::move(group));
  out.remained.push_back(std::move(rest));
  ++out.methodCount;
}

void MDeck::addWay(MDeckExtract& out, int32_t code, int32_t count, bool spendLai) const {
  MDeck group(context_);
  MDeck rest = clone();
  for (int32_t i = 0; i < count; ++i) {
    group.pushTile(code);
    rest.removeTile(code);
  }
  if (spendLai) rest.lai(-1);
  out.extracted.push_back(std::move(group));
  out.remained.push_back(std::move(rest));
  ++out.methodCount;
}

MDeckExtract MDeck::extractShunzi() {
  sortTiles();
  MDeckExtract out;
  const MDeck candidates = removeRepeatedTile();
  for (int32_t v : candidates.tile) {
    const bool next = countTile(v + 1) > 0;
    const bool next2 = countTile(v + 2) > 0;
    if (!_canLai) {
      if (next && next2) addWay(out, {v, v + 1, v + 2}, false);
      continue;
    }
    if (v == _lai) continue;
    if (next && next2) addWay(out, {v, v + 1, v + 2}, false);
    // One partial run that spends the wildcard: the wildcard stands between v and v + 2, or
    // after v + 1 when v + 2 is missing.
    if (!endsInZero(v + 1) && next2) {
      addWay(out, {v, v + 2}, true);
    } else if (next) {
      addWay(out, {v, v + 1}, true);
    }
  }
  return out;
}

MDeckExtract MDeck::extractKezi() {
  sortTiles();
  MDeckExtract out;
  const MDeck candidates = removeRepeatedTile();
  for (int32_t v : candidates.tile) {
    if (v == _lai) continue;
    const int32_t n = countTile(v);
    if (!_canLai) {
      if (n >= 3) addWay(out, v, n == 4 ? 4 : 3, false);
      continue;
    }
    if (n >= 2) addWay(out, v, n == 3 ? 3 : 2, true);
    if (n >= 3) addWay(out, v, n == 4 ? 4 : 3, false);
  }
  return out;
}

MDeckExtract MDeck::extractDuizi() {
  sortTiles();
  MDeckExtract out;
  const MDeck candidates = removeRepeatedTile();
  for (int32_t v : candidates.tile) {
    const int32_t n = countTile(v);
    if (n >= 2) addWay(out, v, 2, false);
    if (_canLai && n == 1) addWay(out, v, 1, true);
  }
  return out;
}

bool MDeck::isDiffBelow2(int32_t a, int32_t b) {
  const int64_t d = static_cast<int64_t>(a) - b;
  return d >= -2 && d <= 2 && a / 10 == b / 10;
}

bool MDeck::isDuizi() const { return tile[0] == tile[1]; }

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
  context_->reset();
  if (_lai != -1 && removeLai) removeTile(_lai);  // canLai keeps its value: the wildcard stays free

  const size_t n = tile.size();
  MDeck acc = derived();
  if (n >= 3) {
    const MDeckExtract shunzi = extractShunzi();
    for (const MDeck& rest : shunzi.remained) acc.combineDeck(MDeck(rest).ting(false));
    const MDeckExtract kezi = extractKezi();
    for (const MDeck& rest : kezi.remained) acc.combineDeck(MDeck(rest).ting(false));
    if (n <= 4) {
      const MDeckExtract duizi = extractDuizi();
      for (const MDeck& rest : duizi.remained) acc.combineDeck(MDeck(rest).ting(false));
    }
    return acc.removeRepeatedTile();
  }
  if (n == 2) {
    // The leaf keeps the tiles as they stand and is neither sorted nor de-duplicated here.
    const int32_t a = tile[0];
    if (isDuizi()) acc.pushTile(a);
    if (isShangbianzhang()) acc.pushTile(a - 1);
    if (isXiabianzhang()) acc.pushTile(a + 2);
    if (isKanzhang()) acc.pushTile(a + 1);
    if (isLiangmian()) {
      acc.pushTile(a - 1);
      acc.pushTile(a + 2);
    }
    return acc;
  }
  if (n == 1) {
    const int32_t t = tile[0];
    if (t == _lai) return acc;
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
  auto searchAll = [&acc](const MDeckExtract& ways) {
    for (const MDeck& rest : ways.remained) acc.combineDeck(MDeck(rest).xting(false));
  };
  if (n == 2) {
    acc.pushTile(tile[0]);
    acc.pushTile(tile[1]);
  } else if (n == 1) {
    if (!_canLai) return acc;
    context_->isJzh = true;
    context_->jzhTile.push_back(tile[0]);
    if (tile[0] != _lai) acc.pushTile(_lai);
    return acc;
  } else if (n == 3) {
    const MDeckExtract duizi = extractDuizi();
    searchAll(duizi);
    if (duizi.extracted.empty()) {
      const int32_t a = tile[0], b = tile[1], c = tile[2];
      if (isDiffBelow2(a, b)) acc.pushTile(c);
      if (isDiffBelow2(a, c)) acc.pushTile(b);
      if (isDiffBelow2(b, c)) acc.pushTile(a);
    }
  } else if (n == 4 || n == 5) {
    searchAll(extractKezi());
    searchAll(extractShunzi());
    searchAll(extractDuizi());
  } else if (n >= 6) {
    searchAll(extractKezi());
    searchAll(extractShunzi());
  }
  return acc.removeRepeatedTile();
}
