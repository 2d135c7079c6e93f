#pragma once
// Frame time as game code reads it. The player updates it once per frame from the Clock.
#include <cstdint>

namespace engine {

class Time {
 public:
  // Seconds the last frame took, scaled by timeScale and capped by maximumDeltaTime; during
  // FixedUpdate, fixedDeltaTime.
  static float deltaTime();
  static float unscaledDeltaTime();
  // The mean of the last eight frames' deltaTime (of the frames so far, before eight have run):
  // a frame time that one slow frame does not throw off.
  static float smoothDeltaTime();
  // Game time at the start of this frame (scaled), and unscaled.
  static float time();
  static double timeAsDouble();
  static float unscaledTime();
  static float fixedTime();
  // Seconds since start-up from the clock, also between frames.
  static float realtimeSinceStartup();
  static double realtimeSinceStartupAsDouble();
  static float timeSinceLevelLoad();
  static int32_t frameCount();

  static float fixedDeltaTime();
  static void fixedDeltaTime(float seconds);  // ignored unless > 0
  static float maximumDeltaTime();
  static void maximumDeltaTime(float seconds);
  static float timeScale();
  static void timeScale(float scale);  // negative reads as 0
  static bool inFixedTimeStep();

  // Back to the start-up values; used between tests.
  static void Reset();
};

}  // namespace engine
