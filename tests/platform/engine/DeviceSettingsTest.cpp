// Screen rotation flags, Application.isPlaying and the device id.
#include <gtest/gtest.h>

#include "platform/engine/Application.h"
#include "platform/engine/Player.h"
#include "platform/engine/Screen.h"
#include "platform/engine/SystemInfo.h"
#include "support/PlayerFixture.h"

using namespace engine;

class DeviceSettingsTest : public PlayerFixture {};

TEST_F(DeviceSettingsTest, AutorotateFlagsAreSettableAndReset) {
  EXPECT_TRUE(Screen::autorotateToPortrait());
  EXPECT_TRUE(Screen::autorotateToLandscapeLeft());
  // Auto-rotation differs from the Portrait expected after Shutdown, so the last check shows a
  // real reset and not an untouched value.
  Screen::orientation(ScreenOrientation::AutoRotation);
  Screen::autorotateToPortrait(false);
  Screen::autorotateToPortraitUpsideDown(false);
  Screen::autorotateToLandscapeRight(false);
  EXPECT_FALSE(Screen::autorotateToPortrait());
  EXPECT_FALSE(Screen::autorotateToPortraitUpsideDown());
  EXPECT_TRUE(Screen::autorotateToLandscapeLeft());
  EXPECT_FALSE(Screen::autorotateToLandscapeRight());
  // Shutdown alone must restore the defaults. The getters are read with no Boot in between, so
  // they have to work while the player is down.
  Player::Shutdown();
  EXPECT_TRUE(Screen::autorotateToPortrait());
  EXPECT_TRUE(Screen::autorotateToLandscapeRight());
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
}

TEST_F(DeviceSettingsTest, IsPlayingFollowsThePlayer) {
  EXPECT_TRUE(Application::isPlaying());
  Player::Shutdown();
  EXPECT_FALSE(Application::isPlaying());
  Player::Boot(ClockMode::Virtual);
  EXPECT_TRUE(Application::isPlaying());
}

TEST_F(DeviceSettingsTest, DeviceIdIsFixedUntilSet) {
  // Copied before the id is replaced, as the reference for the last check.
  const std::string id = SystemInfo::deviceUniqueIdentifier();
  EXPECT_EQ(id.size(), 32u);
  SystemInfo::SetDeviceUniqueIdentifier("phone-1");
  EXPECT_EQ(SystemInfo::deviceUniqueIdentifier(), "phone-1");
  // Reset drops the id that was set, and the first one must come back unchanged, so it can't be
  // drawn afresh on each read.
  Application::Reset();
  EXPECT_EQ(SystemInfo::deviceUniqueIdentifier(), id);
}
