#pragma once
// ChessMgr: owner of the one piece registry of the process and of its creation queue.
#include <cstdint>

#include "board/ChessPool.h"

class ChessMgr {
 public:
  // The registry; it lives for the whole process.
  static inline ChessPool Chesss;

  // Starts the piece creation queue (the last start-up steps); a second call does nothing.
  static void initilize() { started_ = true; }
  // Whether the creation queue has been started.
  static bool started() { return started_; }
  // Stops the creation queue; the registry stays (framework reset of tests and tools).
  static void Release() { started_ = false; }

  // The local player's seat.
  static void SetMainPos(int32_t pos) { Chesss.MainPos = pos; }

 private:
  static inline bool started_ = false;
};
