/*
 * Keeps two screen sizes in static state: the native one and the one applied. initilize has to
 * record the native size before modifyScreen is used, because both the size classes and the return
 * to full size are worked out from it.
 */
#include "world/ScreenConfig.h"

#include <string>

#include "foundation/DebugTool.h"
#include "platform/engine/Application.h"
#include "platform/engine/Screen.h"
#include "world/GameUtil.h"

void ScreenConfig::initilize() {
  engine::Screen::orientation(engine::ScreenOrientation::Portrait);
  engine::Screen::autorotateToLandscapeLeft(true);
  engine::Screen::autorotateToLandscapeRight(true);
  engine::Screen::autorotateToPortrait(false);
  engine::Screen::autorotateToPortraitUpsideDown(false);
  SCREEN_WIDTH = REAL_SCREEN_WIDTH = engine::Screen::width();
  SCREEN_HEIGHT = REAL_SCREEN_HEIGHT = engine::Screen::height();
  KivUtils::DebugTool::LogString("SCREEN_WIDTH - " + std::to_string(SCREEN_WIDTH) + " SCREEN_HEIGHT - " +
                                 std::to_string(SCREEN_HEIGHT));
}

void ScreenConfig::modifyScreen(int32_t level) {
  // The stored level starts at 0, so a first call with 0 changes nothing.
  if (level == quality) return;
  quality = level;
  if (engine::Application::platform() != engine::Platform::Android) return;
  if (level == 1) {
    // The app starts in portrait, so the size recorded then has the short side as width.
    const int32_t w = SCREEN_WIDTH, h = SCREEN_HEIGHT;
    // A 1080 x 1920 screen becomes 720 x 1280, and a 720 x 1280 screen becomes 540 x 960. The
    // bounds are exclusive, so a width of exactly 1200 matches neither class.
    if (w > 1000 && w < 1200 && h > 1800 && h < 2000) {
      REAL_SCREEN_WIDTH = 720;
      REAL_SCREEN_HEIGHT = 1280;
    } else if (w > 600 && w < 900 && h > 1000 && h < 1400) {
      REAL_SCREEN_WIDTH = 540;
      REAL_SCREEN_HEIGHT = 960;
    }
  } else {
    REAL_SCREEN_WIDTH = SCREEN_WIDTH;
    REAL_SCREEN_HEIGHT = SCREEN_HEIGHT;
  }
  engine::Screen::SetResolution(REAL_SCREEN_WIDTH, REAL_SCREEN_HEIGHT, true);
  GameUtil::RefreshScenePrefix();
}

void ScreenConfig::Reset() {
  quality = 0;
  SCREEN_WIDTH = REAL_SCREEN_WIDTH = 720;
  SCREEN_HEIGHT = REAL_SCREEN_HEIGHT = 1280;
  GameUtil::ResetScenePrefix();
}
