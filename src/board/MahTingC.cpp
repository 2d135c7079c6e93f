#include "board/MahTingC.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>

#include "board/MDeck.h"
#include "board/MahTingSearch.h"
#include "board/MahTingTool.h"
#include "platform/engine/Debug.h"

namespace MahTingSearch {
namespace {

// Codes far outside the tile range would overflow the neighbour arithmetic of the search.
constexpr int32_t kMaxCodeMagnitude = 1'000'000;

bool holds(std::span<const int32_t> v, int32_t x) { return std::find(v.begin(), v.end(), x) != v.end(); }

int32_t count(std::span<const int32_t> v, int32_t x) { return static_cast<int32_t>(std::count(v.begin(), v.end(), x)); }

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

MDeck plainDeck(std::span<const int32_t> codes, int32_t offset, int32_t lai) {
  MDeck d;
  d.tile.reserve(codes.size());
  for (int32_t c : codes) d.tile.push_back(c + offset);
  d.length = static_cast<int32_t>(d.tile.size());
  d.lai(lai);
  return d;
}

template <class Fn>
void forEachCode(uint64_t set, Fn fn) {
  for (; set != 0; set &= set - 1) fn(std::countr_zero(set));
}

// The answer of MDeck::ting(true) on a new deck of codes + offset with the given lai, handed to
// fn code by code.
template <class Fn>
void deckTing(std::span<const int32_t> codes, int32_t offset, int32_t lai, Engine engine, Fn fn) {
  if (engine == Engine::Fast) {
    if (auto set = fastTingSet(codes, offset, lai)) return forEachCode(*set, fn);
  }
  for (int32_t code : plainDeck(codes, offset, lai).ting(true).tile) fn(code);
}

// The tiles of a deck after MDeck::xting(true) has run on it: one wildcard taken out (and put
// back at the end when a second one remains), and sorted when an extraction step ran.
std::vector<int32_t> tilesAfterXting(std::vector<int32_t> after, int32_t lai) {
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
  std::vector<int32_t> after;  // the deck's tiles after the search; filled when found is only the wildcard
};

XtingRun deckXting(std::span<const int32_t> hand, int32_t lai, Engine engine) {
  XtingRun run;
  if (engine == Engine::Fast) {
    if (auto set = fastXtingSet(hand, 10, lai)) {
      forEachCode(*set, [&](int32_t code) { run.found.push_back(code); });
      if (run.found.size() == 1 && run.found[0] == lai) {
        std::vector<int32_t> tiles;
        tiles.reserve(hand.size());
        for (int32_t c : hand) tiles.push_back(c + 10);
        run.after = tilesAfterXting(std::move(tiles), lai);
      }
      return run;
    }
  }
  MDeck d = plainDeck(hand, 10, lai);
  run.found = d.xting(true).tile;
  run.after = std::move(d.tile);
  return run;
}

// Steps of ting before the timing line; searched is false when the hand was answered without a
// search.
std::vector<int32_t> tingSteps(std::span<const int32_t> hand, int32_t laiNum, Engine engine, bool& searched) {
  searched = false;
  if (!acceptable(hand, laiNum, "ting")) return {};
  const int32_t lai = laiNum != 0 ? laiNum + 10 : -1;
  if (count(hand, lai - 10) > 1) return {};
  searched = true;

  std::vector<int32_t> result;
  deckTing(hand, 10, lai, engine, [&](int32_t code) {
    if (code % 10 != 0) result.push_back(code - 10);
  });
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
  // The line is put together in place: no string is allocated for it on the search's path.
  static constexpr std::string_view kLead = "____________________________", kTail = "ms time!!!";
  char line[kLead.size() + 64 + kTail.size()];
  std::memcpy(line, kLead.data(), kLead.size());
  char* end = std::to_chars(line + kLead.size(), line + kLead.size() + 64, ms).ptr;
  std::memcpy(end, kTail.data(), kTail.size());
  engine::Debug::Log(std::string_view(line, static_cast<size_t>(end - line) + kTail.size()));
  return result;
}

std::vector<int32_t> xTing(std::span<const int32_t> hand, int32_t laiNum, Engine engine) {
  if (!acceptable(hand, laiNum, "xTing")) return {};
  const int32_t lai = laiNum != 0 ? laiNum + 10 : -1;
  XtingRun run = deckXting(hand, lai, engine);

  std::vector<int32_t>& found = run.found;
  if (found.size() == 1 && found[0] == laiNum + 10) {
    // Only the wildcard goes: that holds only if the hand without it is ready.
    std::vector<int32_t> rest = std::move(run.after);
    removeFirst(rest, laiNum + 10);
    bool any = false;
    deckTing(rest, 0, -1, engine, [&](int32_t) { any = true; });
    if (!any) found.clear();
  }

  std::vector<int32_t> result;
  result.reserve(found.size() + 1);
  for (int32_t code : found) result.push_back(code - 10);
  if (result.empty()) return result;

  // The wildcard itself can go when the hand without it is ready. The completion search runs
  // only when its answer can change the result.
  if (holds(hand, laiNum) && !holds(result, laiNum)) {
    std::vector<int32_t> withoutLai(hand.begin(), hand.end());
    removeFirst(withoutLai, laiNum);
    if (!tingTimed(withoutLai, laiNum, engine).empty()) result.push_back(laiNum);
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
