#pragma once
// The screen as the app sees it: size (portrait 720x1280 by default), density, orientation and
// the sleep time-out and the automatic-rotation flags. All settable, since the player is headless.
#include <cstdint>

namespace engine {

enum class ScreenOrientation {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 3,
  LandscapeRight = 4,
  AutoRotation = 5,
};

class SleepTimeout {
 public:
  static constexpr int32_t NeverSleep = -1;
  static constexpr int32_t SystemSetting = -2;
};

class Screen {
 public:
  static int32_t width();
  static void width(int32_t value);
  static int32_t height();
  static void height(int32_t value);
  static void SetResolution(int32_t width, int32_t height, bool fullScreen = true);
  static bool fullScreen();
  static float dpi();
  static void dpi(float value);
  static ScreenOrientation orientation();
  static void orientation(ScreenOrientation value);
  static int32_t sleepTimeout();
  static void sleepTimeout(int32_t value);
  // Which orientations the screen may turn to while `orientation` is AutoRotation; all allowed
  // by default.
  static bool autorotateToPortrait();
  static void autorotateToPortrait(bool value);
  static bool autorotateToPortraitUpsideDown();
  static void autorotateToPortraitUpsideDown(bool value);
  static bool autorotateToLandscapeLeft();
  static void autorotateToLandscapeLeft(bool value);
  static bool autorotateToLandscapeRight();
  static void autorotateToLandscapeRight(bool value);

  static void Reset();
};

}  // namespace engine
