#pragma once
// What the movers need of the table's piece registry, which lies above the game world: whether a
// piece id is live, and which piece a tracked target stands for. The board installs both answers
// when its registry is linked in; until then no id is live and no target is a piece.
#include <cstdint>

class ITracker;

namespace kiv {

class TablePieceHook {
 public:
  using IsLiveFn = bool (*)(int64_t id);
  // The piece id of the table piece the target is, or 0 when it is no table piece.
  using PieceIdFn = int64_t (*)(const ITracker* target);

  static void Install(IsLiveFn isLive, PieceIdFn pieceId);
  static bool IsLive(int64_t id);
  static int64_t PieceIdOf(const ITracker* target);
};

}  // namespace kiv
