#pragma once
// The two searches behind MahTingC, with a choice of engine.
//
// Plain walks the decks of MDeck exactly as the rules read: every way clones its deck and every
// level sorts and de-duplicates. Fast walks the same rules over tile counts packed into
// integers, remembers the result of every position it has solved within one call, and answers
// with the same tiles in the same order; hands it cannot represent (codes that are not tiles,
// more than seven copies of a code) go to Plain. MahTingC uses Fast.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace MahTingSearch {

enum class Engine { Plain, Fast };

// Hands longer than this are not searched: the result is empty and a warning is logged. The
// longest real hand holds four concealed fours and a pair (18 tiles).
inline constexpr size_t kMaxHandTiles = 18;

// Winning tiles, without the timing line.
std::vector<int32_t> ting(std::span<const int32_t> hand, int32_t laiNum, Engine engine);
// Winning tiles with the timing line, as MahTingC::ting.
std::vector<int32_t> tingTimed(std::span<const int32_t> hand, int32_t laiNum, Engine engine);
// Discards that leave a ready hand, as MahTingC::xTing (its inner ting call writes its line).
std::vector<int32_t> xTing(std::span<const int32_t> hand, int32_t laiNum, Engine engine);

// The fast engine's answer to MDeck::ting(true) and MDeck::xting(true) on a new deck of search
// codes whose lai is set to lai (-1 for none): the same codes in the same order. Returns
// nothing when the deck is outside what the fast engine represents.
std::optional<std::vector<int32_t>> fastDeckTing(std::span<const int32_t> tiles, int32_t lai);
std::optional<std::vector<int32_t>> fastDeckXting(std::span<const int32_t> tiles, int32_t lai);

}  // namespace MahTingSearch
