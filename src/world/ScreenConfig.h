#pragma once
// The screen configuration: portrait orientation at start-up, the native and the applied screen
// size, and the resolution chosen for a quality level.
#include <cstdint>

class ScreenConfig {
 public:
  static inline int32_t quality = 0;
  static inline int32_t SCREEN_WIDTH = 720;
  static inline int32_t SCREEN_HEIGHT = 1280;
  static inline int32_t REAL_SCREEN_WIDTH = 720;
  static inline int32_t REAL_SCREEN_HEIGHT = 1280;

  // Portrait orientation, automatic rotation to the two landscape sides only, and the current
  // screen size recorded as both the native and the applied size (written to the developer
  // console).
  static void initilize();
  // Applies a quality level: nothing when it is the stored one; otherwise stores it and, on
  // Android only, sets the resolution it selects, full screen. Level 1 reduces large screens
  // by the native size's class (a portrait width over 1000 and under 1200 with a height over
  // 1800 and under 2000 gives 720 x 1280; a width over 600 and under 900 with a height over
  // 1000 and under 1400 gives 540 x 960; other sizes keep the applied size); any other level
  // applies the native size.
  static void modifyScreen(int32_t level);
  static int32_t GetRealWidth() { return REAL_SCREEN_WIDTH; }
  static int32_t GetRealHeight() { return REAL_SCREEN_HEIGHT; }

  // Back to the values before start-up (framework reset of tests and tools).
  static void Reset();
};
