#pragma once
// ChessMgr: owner of the one piece registry of the process.
#include <cstdint>

#include "board/ChessPool.h"

class ChessMgr {
 public:
  // The registry; it lives for the whole process.
  static inline ChessPool Chesss;

  // The local player's seat.
  static void SetMainPos(int32_t pos) { Chesss.MainPos = pos; }
};
