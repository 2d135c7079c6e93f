// The smoothed frame time: the mean of the last eight frames' delta times, steady under a
// steady frame rate and moved only an eighth by one slow frame; back to 0 after a reset.
#include <gtest/gtest.h>

#include "platform/engine/Player.h"
#include "platform/engine/Time.h"
#include "support/PlayerFixture.h"

using engine::Player;
using engine::Time;

class TimeTest : public PlayerFixture {};

TEST_F(TimeTest, SmoothDeltaTimeIsTheMeanOfTheLastEightFrames) {
  EXPECT_EQ(Time::smoothDeltaTime(), 0.0f) << "no frame yet";
  Player::Step(0.02);
  EXPECT_NEAR(Time::smoothDeltaTime(), 0.02f, 1e-6) << "the frames so far, before eight have run";
  Player::Step(0.04);
  EXPECT_NEAR(Time::smoothDeltaTime(), 0.03f, 1e-6);
  for (int i = 0; i < 8; ++i) Player::Step(0.02);
  EXPECT_NEAR(Time::smoothDeltaTime(), 0.02f, 1e-6) << "older frames drop out";
  Player::Step(0.1);
  EXPECT_NEAR(Time::smoothDeltaTime(), (7 * 0.02f + 0.1f) / 8.0f, 1e-6) << "one slow frame counts an eighth";
  EXPECT_NEAR(Time::deltaTime(), 0.1f, 1e-6);
}

TEST_F(TimeTest, SmoothDeltaTimeFollowsTheScaledFrameTime) {
  Time::timeScale(0.5f);
  for (int i = 0; i < 8; ++i) Player::Step(0.02);
  EXPECT_NEAR(Time::smoothDeltaTime(), 0.01f, 1e-6);
  Time::maximumDeltaTime(0.05f);
  for (int i = 0; i < 8; ++i) Player::Step(1.0);
  EXPECT_NEAR(Time::smoothDeltaTime(), 0.025f, 1e-6) << "capped, then scaled, like deltaTime";
  Time::Reset();
  EXPECT_EQ(Time::smoothDeltaTime(), 0.0f);
}
