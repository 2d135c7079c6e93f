#pragma once
// The two searches behind MahTingC, with a choice of engine.
//
// Plain walks the decks of MDeck exactly as the rules read: every way clones its deck and every
// level sorts and de-duplicates. Fast walks the same rules over tile counts packed into
// integers, remembers the result of every position it has solved within one call (positions
// of one colour, small positions, what each colour's groups can leave, and whole answers, from
// call to call), answers hands of several colours colour by colour where the rules allow, and
// answers with the same tiles in the same order; hands it cannot represent (codes that are not
// tiles, more than seven copies of a code) go to Plain. MahTingC uses Fast.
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

// The fast engine's answer to MDeck::ting(true) and MDeck::xting(true) on a new deck of the
// codes plus offset whose lai is set to lai (-1 for none), as a set: bit c stands for search
// code c, and the deck's answer is the set's codes in ascending order. Returns nothing when the
// deck is outside what the fast engine represents, or is small enough that the order of its
// tiles shows in the answer; the plain deck search answers those.
std::optional<uint64_t> fastTingSet(std::span<const int32_t> codes, int32_t offset, int32_t lai);
std::optional<uint64_t> fastXtingSet(std::span<const int32_t> codes, int32_t offset, int32_t lai);

// Drops the answers this thread's fast engine keeps from call to call (the next call of every
// hand searches again; what it keeps of single colours and small positions, which holds for
// every hand, stays).
void forgetAnswers();

}  // namespace MahTingSearch
