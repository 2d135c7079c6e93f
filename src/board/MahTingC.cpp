#include "board/MahTingC.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <string>

#include "board/MDeck.h"
#include "board/MahTingSearch.h"
#include "board/MahTingTool.h"
#include "platform/engine/Debug.h"

namespace MahTingSearch {
namespace {

// Codes far outside the tile range would overflow the neighbour arithmetic of the search.
constexpr int32_t kMaxCodeMagnitude = 1'000'000;

bool holds(std::span<const int32_t> v, int32_t x) { return std::find(v.begin(), v.end(), x) != v.end(); }

int32_t count(std::span<const int32_t> v, int32_t x) {
  return static_cast<int32_t>(std::count(v.begin(), v.end(), x));
}

void removeFirst(std::vector<int32_t>& v, int32_t x) {
  auto it = std::find(v.begin(), v.end(), x);
  if (it != v.end()) v.erase(it);
}

bool acceptable(std::span<const int32_t> hand, int32_t laiNum, const char* what) {
  if (hand.size() > kMaxHandTiles) {
    engine::Debug::LogWarning(std::string("MahTingC.") + what + ": a hand of " + std::to_string(hand.size()) +
                              " tiles is longer than " + std::to_string(kMaxHandTiles) + "; no result");
    return false;
  }
  auto outside = [](int32_t c) { return c > kMaxCodeMagnitude || c < -kMaxCodeMagnitude; };
  if (outside(laiNum) || std::any_of(hand.begin(), hand.end(), outside)) {
    engine::Debug::LogWarning(std::string("MahTingC.") + what + ": a tile code is out of range; no result");
    return false;
  }
  return true;
}

MDeck plainDeck(std::span<const int32_t> tiles, int32_t lai) {
  MDeck d;
  d.tile.assign(tiles.begin(), tiles.end());
  d.length = static_cast<int32_t>(d.tile.size());
  d.lai(lai);
  return d;
}

std::vector<int32_t> deckTing(std::span<const int32_t> tiles, int32_t lai, Engine engine) {
  if (engine == Engine::Fast) {
    if (auto r = fastDeckTing(tiles, lai)) return std::move(*r);
  }
  return plainDeck(tiles, lai).ting(true).tile;
}

// The tiles of a deck after MDeck::xting(true) has run on it: one wildcard taken out (and put
// back at the end when a second one remains), and sorted when an extraction step ran.
std::vector<int32_t> tilesAfterXting(std::span<const int32_t> tiles, int32_t lai) {
  std::vector<int32_t> after(tiles.begin(), tiles.end());
  if (count(after, lai) > 2) return after;
  if (lai != -1 && holds(after, lai)) {
    removeFirst(after, lai);
    if (count(after, lai) == 1) {
      after.push_back(lai);
      return after;
    }
  }
  if (after.size() >= 3) std::sort(after.begin(), after.end());
  return after;
}

struct XtingRun {
  std::vector<int32_t> found;
  std::vector<int32_t> after;
};

XtingRun deckXting(std::span<const int32_t> tiles, int32_t lai, Engine engine) {
  if (engine == Engine::Fast) {
    if (auto r = fastDeckXting(tiles, lai)) return {std::move(*r), tilesAfterXting(tiles, lai)};
  }
  MDeck d = plainDeck(tiles, lai);
  std::vector<int32_t> found = d.xting(true).tile;
  return {std::move(found), std::move(d.tile)};
}

std::vector<int32_t> searchCodes(std::span<const int32_t> hand) {
  std::vector<int32_t> tiles;
  tiles.reserve(hand.size());
  for (int32_t c : hand) tiles.push_back(c + 10);
  return tiles;
}

// Steps of ting before the timing line; searched is false when the hand was answered without a
// search.
std::vector<int32_t> tingSteps(std::span<const int32_t> hand, int32_t laiNum, Engine engine, bool& searched) {
  searched = false;
  if (!acceptable(hand, laiNum, "ting")) return {};
  const std::vector<int32_t> tiles = searchCodes(hand);
  const int32_t lai = laiNum != 0 ? laiNum + 10 : -1;
  if (count(tiles, lai) > 1) return {};
  searched = true;

  std::vector<int32_t> result;
  for (int32_t code : deckTing(tiles, lai, engine)) {
    if (code % 10 != 0) result.push_back(code - 10);
  }
  if (holds(hand, laiNum)) {
    removeFirst(result, laiNum);
  } else if (laiNum != 0 && !result.empty() && !holds(result, laiNum)) {
    result.push_back(laiNum);  // drawing the wildcard also wins
  }
  return result;
}

}  // namespace

std::vector<int32_t> ting(std::span<const int32_t> hand, int32_t laiNum, Engine engine) {
  bool searched;
  return tingSteps(hand, laiNum, engine, searched);
}

std::vector<int32_t> tingTimed(std::span<const int32_t> hand, int32_t laiNum, Engine engine) {
  const auto start = std::chrono::steady_clock::now();
  bool searched;
  std::vector<int32_t> result = tingSteps(hand, laiNum, engine, searched);
  if (!searched) return result;
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, ms).ptr;
  std::string line = "____________________________";
  line.append(buf, end);
  line += "ms time!!!";
  engine::Debug::Log(line);
  return result;
}

std::vector<int32_t> xTing(std::span<const int32_t> hand, int32_t laiNum, Engine engine) {
  if (!acceptable(hand, laiNum, "xTing")) return {};
  const std::vector<int32_t> tiles = searchCodes(hand);
  const int32_t lai = laiNum != 0 ? laiNum + 10 : -1;
  XtingRun run = deckXting(tiles, lai, engine);

  std::vector<int32_t>& found = run.found;
  if (found.size() == 1 && found[0] == laiNum + 10) {
    // Only the wildcard goes: that holds only if the hand without it is ready.
    std::vector<int32_t> rest = std::move(run.after);
    removeFirst(rest, laiNum + 10);
    if (deckTing(rest, -1, engine).empty()) found.clear();
  }

  std::vector<int32_t> result;
  result.reserve(found.size() + 1);
  for (int32_t code : found) result.push_back(code - 10);
  if (result.empty()) return result;

  std::vector<int32_t> withoutLai(hand.begin(), hand.end());
  removeFirst(withoutLai, laiNum);
  if (!tingTimed(withoutLai, laiNum, engine).empty() && !holds(result, laiNum) && holds(hand, laiNum)) {
    result.push_back(laiNum);  // the wildcard itself can go
  }
  return result;
}

}  // namespace MahTingSearch

std::vector<int32_t> MahTingC::ting(std::span<const int32_t> arr, int32_t laiNum) {
  return MahTingSearch::tingTimed(arr, laiNum, MahTingSearch::Engine::Fast);
}

std::vector<int32_t> MahTingC::ting(const std::vector<int32_t>& arr, int32_t laiNum) {
  return ting(std::span<const int32_t>(arr), laiNum);
}

std::vector<int32_t> MahTingC::xTing(std::span<const int32_t> arr, int32_t laiNum) {
  return MahTingSearch::xTing(arr, laiNum, MahTingSearch::Engine::Fast);
}

std::vector<int32_t> MahTingC::xTing(const std::vector<int32_t>& arr, int32_t laiNum) {
  return xTing(std::span<const int32_t>(arr), laiNum);
}

void MahTingC::test() {
  const std::vector<int32_t> hand{1, 2, 2, 3, 5, 6, 7, 13, 14, 15, 16, 16, 16, 19};
  const int32_t laiNum = 19;
  MahTingTool::Log("Source:" + MahTingTool::ToString2(hand));
  MahTingTool::Log("/" + std::string(54, '*') + "/");
  const std::vector<int32_t> outList = xTing(hand, laiNum);
  MahTingTool::Log("outList:" + MahTingTool::ToString2(outList));
  MahTingTool::Log("");
  for (int32_t d : outList) {
    std::vector<int32_t> rest = hand;
    MahTingTool::RemoveOne(rest, d);
    MahTingTool::Log("outItem:" + std::to_string(d));
    MahTingTool::Log("tile:" + MahTingTool::ToString2(rest));
    MahTingTool::Log("Ting:" + MahTingTool::ToString2(ting(rest, laiNum)));
    MahTingTool::Log(std::string(51, '_'));
  }
}
