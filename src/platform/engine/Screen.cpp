/*
 * Keeps the screen's settings in one static record that the Screen getters read and the setters
 * write, with no display behind it. Width and height ignore values that are not positive, and
 * density ignores negative ones; the other setters store what they are given. Nothing is derived
 * from another setting, so changing the orientation does not swap width and height.
 */
#include "platform/engine/Screen.h"

namespace engine {
namespace {
struct ScreenState {
  int32_t width = 720;
  int32_t height = 1280;
  bool fullScreen = true;
  float dpi = 320.0f;
  ScreenOrientation orientation = ScreenOrientation::Portrait;
  int32_t sleepTimeout = SleepTimeout::SystemSetting;
  bool toPortrait = true;
  bool toPortraitUpsideDown = true;
  bool toLandscapeLeft = true;
  bool toLandscapeRight = true;
};
ScreenState& S() {
  static ScreenState state;
  return state;
}
}  // namespace

int32_t Screen::width() { return S().width; }
void Screen::width(int32_t value) {
  if (value > 0) S().width = value;
}
int32_t Screen::height() { return S().height; }
void Screen::height(int32_t value) {
  if (value > 0) S().height = value;
}
void Screen::SetResolution(int32_t width, int32_t height, bool fullScreen) {
  // Each size is checked on its own: SetResolution(0, 800, true) keeps the old width, sets the
  // height to 800 and still turns full screen on.
  Screen::width(width);
  Screen::height(height);
  S().fullScreen = fullScreen;
}
bool Screen::fullScreen() { return S().fullScreen; }
float Screen::dpi() { return S().dpi; }
void Screen::dpi(float value) {
  // The comparison also rejects NaN, while zero is accepted.
  if (value >= 0.0f) S().dpi = value;
}
ScreenOrientation Screen::orientation() { return S().orientation; }
void Screen::orientation(ScreenOrientation value) { S().orientation = value; }
int32_t Screen::sleepTimeout() { return S().sleepTimeout; }
void Screen::sleepTimeout(int32_t value) { S().sleepTimeout = value; }
bool Screen::autorotateToPortrait() { return S().toPortrait; }
void Screen::autorotateToPortrait(bool value) { S().toPortrait = value; }
bool Screen::autorotateToPortraitUpsideDown() { return S().toPortraitUpsideDown; }
void Screen::autorotateToPortraitUpsideDown(bool value) { S().toPortraitUpsideDown = value; }
bool Screen::autorotateToLandscapeLeft() { return S().toLandscapeLeft; }
void Screen::autorotateToLandscapeLeft(bool value) { S().toLandscapeLeft = value; }
bool Screen::autorotateToLandscapeRight() { return S().toLandscapeRight; }
void Screen::autorotateToLandscapeRight(bool value) { S().toLandscapeRight = value; }
void Screen::Reset() { S() = ScreenState{}; }

}  // namespace engine
