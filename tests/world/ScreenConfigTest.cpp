// The screen configuration: portrait start, and the resolution a quality level selects.
#include <gtest/gtest.h>

#include "platform/engine/Application.h"
#include "platform/engine/Screen.h"
#include "support/PlayerFixture.h"
#include "world/ScreenConfig.h"

namespace {

// Checks which size the screen configuration picks and when it leaves the screen alone. Start sets
// a resolution first and then initialises, because the configuration takes its native size from
// the screen. Its values are static, so TearDown resets them; otherwise they would carry over into
// the next test.
class ScreenConfigTest : public PlayerFixture {
 protected:
  void TearDown() override {
    ScreenConfig::Reset();
    PlayerFixture::TearDown();
  }
  void Start(int32_t w, int32_t h) {
    engine::Screen::SetResolution(w, h, true);
    ScreenConfig::initilize();
  }
};

TEST_F(ScreenConfigTest, StartsInPortraitRotatingOnlyToTheLandscapeSides) {
  // Starting from landscape makes sure that the portrait seen below comes from initilize.
  engine::Screen::orientation(engine::ScreenOrientation::LandscapeLeft);
  Start(1080, 1920);
  EXPECT_EQ(engine::Screen::orientation(), engine::ScreenOrientation::Portrait);
  EXPECT_TRUE(engine::Screen::autorotateToLandscapeLeft());
  EXPECT_TRUE(engine::Screen::autorotateToLandscapeRight());
  EXPECT_FALSE(engine::Screen::autorotateToPortrait());
  EXPECT_FALSE(engine::Screen::autorotateToPortraitUpsideDown());
  EXPECT_EQ(ScreenConfig::SCREEN_WIDTH, 1080);
  EXPECT_EQ(ScreenConfig::REAL_SCREEN_HEIGHT, 1920);
}

TEST_F(ScreenConfigTest, QualityOneReducesLargePortraitScreensOnAndroid) {
  // Where the size drops, the aspect stays: 1080x1920 to 720x1280 is two thirds each way, 720x1280
  // to 540x960 three quarters.
  struct Case {
    int32_t w, h, level, realW, realH;
  } cases[] = {
      {1080, 1920, 1, 720, 1280},   // the large class
      {720, 1280, 1, 540, 960},     // the middle class
      {1200, 1920, 1, 1200, 1920},  // the bounds are exclusive: unchanged
      {480, 800, 1, 480, 800},      // no class
      {1080, 1920, 2, 1080, 1920},  // any other level: the native size
  };
  for (const Case& c : cases) {
    // Without the reset, the level 1 stored by the previous case would turn the next
    // modifyScreen(1) into a no-op.
    ScreenConfig::Reset();
    engine::Application::SetPlatform(engine::Platform::Android);
    Start(c.w, c.h);
    ScreenConfig::modifyScreen(c.level);
    EXPECT_EQ(ScreenConfig::GetRealWidth(), c.realW) << c.w << "x" << c.h << " level " << c.level;
    EXPECT_EQ(ScreenConfig::GetRealHeight(), c.realH) << c.w << "x" << c.h << " level " << c.level;
    EXPECT_EQ(engine::Screen::width(), c.realW);
    EXPECT_EQ(engine::Screen::height(), c.realH);
  }
}

TEST_F(ScreenConfigTest, TheSameLevelTwiceOrAnotherPlatformChangesNothing) {
  Start(1080, 1920);
  ScreenConfig::modifyScreen(0);  // already 0
  EXPECT_EQ(ScreenConfig::GetRealWidth(), 1080);
  ScreenConfig::modifyScreen(1);  // Linux: only the level is stored
  EXPECT_EQ(ScreenConfig::quality, 1);
  EXPECT_EQ(ScreenConfig::GetRealWidth(), 1080);
  EXPECT_EQ(engine::Screen::width(), 1080);
  // Switching platform does not forget the level stored on Linux, so asking for 1 again is no
  // change and the size stays native.
  engine::Application::SetPlatform(engine::Platform::Android);
  ScreenConfig::modifyScreen(1);  // the stored level: nothing
  EXPECT_EQ(ScreenConfig::GetRealWidth(), 1080);
}

}  // namespace
