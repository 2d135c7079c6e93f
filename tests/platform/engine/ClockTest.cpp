/*
 * Drives the engine's virtual clock by hand and checks what reads it: frame times, fixed steps,
 * the wall clock and waits on other threads. StepFrames and Player::Step move time by whole
 * frames, while the clock's own advance calls move it without a frame. The expected values are
 * exact or nearly so because time moves only when a test asks. The last test covers the screen
 * defaults and setters instead.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stop_token>
#include <thread>

#include "platform/engine/Application.h"
#include "platform/engine/Clock.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"
#include "support/PlayerFixture.h"

using namespace engine;

namespace {

class ClockTest : public PlayerFixture {
 protected:
  Clock& clock = Clock::Instance();
};

TEST_F(ClockTest, SteppingAFrameAdvancesTheVirtualClockByTheFrameDuration) {
  EXPECT_TRUE(clock.isVirtual());
  StepFrames(60);
  EXPECT_NEAR(clock.Now(), 1.0, 1e-6);
  EXPECT_NEAR(Time::realtimeSinceStartupAsDouble(), 1.0, 1e-6);
  EXPECT_NEAR(Time::timeAsDouble(), 1.0, 1e-6);
  EXPECT_EQ(Time::frameCount(), 60);
  Application::SetTargetFrameRate(30);
  StepFrames(1);
  EXPECT_NEAR(Time::unscaledDeltaTime(), 1.0 / 30, 1e-6);
  // An explicit step overrides the target frame rate: the frame lasts 0.25 s, not 1/30 s.
  Player::Step(0.25);
  EXPECT_NEAR(Time::deltaTime(), 0.25, 1e-6);
  Player::Step(2.0);  // a long frame is capped for game time but not for real time
  EXPECT_NEAR(Time::deltaTime(), Time::maximumDeltaTime(), 1e-6);
  EXPECT_NEAR(Time::unscaledDeltaTime(), 2.0, 1e-6);
  Time::timeScale(0);
  Player::Step(0.1);
  EXPECT_EQ(Time::deltaTime(), 0.0f);
}

TEST_F(ClockTest, FixedStepsCatchUpWithGameTimeWithinACap) {
  class Fixed : public Behaviour {
   public:
    int steps = 0;
    float dt = 0;
    void FixedUpdate() override {
      ++steps;
      // Inside FixedUpdate deltaTime must report the fixed step of 0.02 s, not the length of the
      // frame that triggered it.
      dt = Time::deltaTime();
    }
  };
  auto* f = GameObject::Create("f")->AddComponent<Fixed>();
  AdvanceSeconds(1.0);
  EXPECT_EQ(f->steps, 50);  // 0.02 s each
  EXPECT_FLOAT_EQ(f->dt, 0.02f);
  f->steps = 0;
  Player::Step(10.0);  // capped: no more than fit in the longest frame
  // Uncapped, 10 s would need 500 steps; 16 or 17 steps of 0.02 s cover only 0.32 to 0.34 s.
  EXPECT_LE(f->steps, 17);
  EXPECT_GE(f->steps, 16);
}

TEST_F(ClockTest, WallClockIsSetAndAdvancedOnItsOwn) {
  clock.SetWallClock(1700000000000, 8 * 3600 * 1000);
  EXPECT_EQ(clock.LocalWallClockMs(), 1700000000000);
  EXPECT_EQ(clock.UtcWallClockMs(), 1700000000000 - 8 * 3600 * 1000);
  clock.AdvanceWallClock(5000);
  EXPECT_EQ(clock.LocalWallClockMs(), 1700000005000);
  EXPECT_EQ(clock.Now(), 0.0);  // time since start-up did not move
  StepFrames(60);
  EXPECT_EQ(clock.LocalWallClockMs(), 1700000006000);  // frames move the wall clock too
  // The UTC instant stays put when the offset changes, so local time drops by the former eight
  // hours.
  clock.SetUtcOffsetMs(0);
  EXPECT_EQ(clock.LocalWallClockMs(), 1700000006000 - 8 * 3600 * 1000);
}

TEST_F(ClockTest, WorkersWaitOnTheClockAndWakeWhenTimeIsAdvanced) {
  std::atomic<int> woke{0};
  std::thread worker([&] {
    if (clock.WaitUntil(0.5)) woke = 1;  // an absolute deadline: no race with the advances below
  });
  // 200 ms leaves the 0.5 s deadline unmet; the next 300 ms reach it exactly, which is enough to
  // wake the worker.
  clock.AdvanceTimeMs(200);
  EXPECT_EQ(woke.load(), 0);
  clock.AdvanceTimeMs(300);
  worker.join();
  EXPECT_EQ(woke.load(), 1);

  // A predicate ends the wait early; Notify makes it re-check.
  std::atomic<bool> flag{false};
  std::atomic<bool> result{false};
  std::thread w2([&] { result = clock.WaitFor(1000000, {}, [&] { return flag.load(); }); });
  // The flag must be set before Notify, or the re-check could still see false and the join would
  // hang, as nothing advances time here.
  flag = true;
  clock.Notify();
  w2.join();
  EXPECT_TRUE(result.load());

  // A stop request ends the wait with false.
  std::atomic<int> stopped{-1};
  // The start value -1 tells a worker that never stored its answer from one whose wait returned
  // false.
  std::jthread w3([&](std::stop_token st) { stopped = clock.WaitFor(1000000, st) ? 1 : 0; });
  w3.request_stop();
  w3.join();
  EXPECT_EQ(stopped.load(), 0);
}

TEST_F(ClockTest, ScreenDefaultsArePortraitAndSettable) {
  EXPECT_EQ(Screen::width(), 720);
  EXPECT_EQ(Screen::height(), 1280);
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
  Screen::sleepTimeout(SleepTimeout::NeverSleep);
  EXPECT_EQ(Screen::sleepTimeout(), -1);
  Screen::SetResolution(1080, 1920);
  Screen::width(-5);  // ignored
  EXPECT_EQ(Screen::width(), 1080);
}

}  // namespace
