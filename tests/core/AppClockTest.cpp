// The server clock: its thread waits on the engine clock, so these tests advance virtual time
// and wait for the thread to take each step.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/AppClock.h"
#include "platform/engine/Clock.h"
#include "support/PlayerFixture.h"

namespace {

class AppClockTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    AppClock::Release();
  }
  void TearDown() override {
    AppClock::Release();
    PlayerFixture::TearDown();
  }
  static engine::Clock& clock() { return engine::Clock::Instance(); }
  // Waits (in real time, bounded) until the clock thread has taken `steps` steps.
  static bool WaitForSteps(int64_t steps) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (AppClock::Instance()->stepsAdded() < steps) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::yield();
    }
    return true;
  }
};

TEST_F(AppClockTest, NothingMovesBeforeTheFirstSetting) {
  AppClock::Initilize();
  ASSERT_NE(AppClock::Instance(), nullptr);
  EXPECT_EQ(AppClock::Instance()->step(), 100);
  clock().AdvanceTimeMs(1000);
  EXPECT_EQ(AppClock::GetTime(), 0);
  EXPECT_FALSE(AppClock::Instance()->running());
}

TEST_F(AppClockTest, AdvancesOneStepPerHundredMilliseconds) {
  AppClock::Initilize();
  const int64_t T = 1700000000000;
  AppClock::InitilizeServerTime(T);
  EXPECT_TRUE(AppClock::Instance()->running());
  EXPECT_EQ(AppClock::GetTime(), T);
  for (int i = 1; i <= 10; ++i) {
    clock().AdvanceTimeMs(100);
    ASSERT_TRUE(WaitForSteps(i));
    EXPECT_EQ(AppClock::GetTime(), T + 100 * i);
  }
  // Less than a step adds nothing; the rest of the step completes it.
  clock().AdvanceTimeMs(60);
  clock().AdvanceTimeMs(39);
  EXPECT_EQ(AppClock::GetTime(), T + 1000);
  clock().AdvanceTimeMs(1);
  ASSERT_TRUE(WaitForSteps(11));
  EXPECT_EQ(AppClock::GetTime(), T + 1100);
}

TEST_F(AppClockTest, ALateWakeUpTakesTheMissedSteps) {
  AppClock::Initilize();
  AppClock::InitilizeServerTime(5000);
  clock().AdvanceTimeMs(1000);
  ASSERT_TRUE(WaitForSteps(10));
  EXPECT_EQ(AppClock::GetTime(), 6000);
}

TEST_F(AppClockTest, ALaterSettingReplacesTheValueOnTheSameThread) {
  AppClock::Initilize();
  AppClock::InitilizeServerTime(1000);
  clock().AdvanceTimeMs(300);
  ASSERT_TRUE(WaitForSteps(3));
  AppClock::InitilizeServerTime(50000);
  EXPECT_EQ(AppClock::GetTime(), 50000);
  clock().AdvanceTimeMs(100);
  ASSERT_TRUE(WaitForSteps(4));
  // One thread: one step of 100 lands on the new value.
  EXPECT_EQ(AppClock::GetTime(), 50100);
  EXPECT_EQ(AppClock::Instance()->stepsAdded(), 4);
}

TEST_F(AppClockTest, SettingsWhileTheThreadRunsAreNeverLost) {
  AppClock::Initilize();
  AppClock::InitilizeServerTime(0);
  std::atomic<bool> done{false};
  std::thread advancer([&] {
    for (int i = 0; i < 200; ++i) clock().AdvanceTimeMs(100);
    done = true;
  });
  int64_t lastSet = 0;
  for (int i = 0; i < 200; ++i) {
    lastSet = 1000000 * (i + 1);
    AppClock::Instance()->setServerTime(lastSet);
    EXPECT_GE(AppClock::GetTime(), lastSet);
  }
  advancer.join();
  ASSERT_TRUE(WaitForSteps(200));
  int64_t now = AppClock::GetTime();
  EXPECT_GE(now, lastSet);
  EXPECT_EQ((now - lastSet) % 100, 0);
  EXPECT_LE(now - lastSet, 200 * 100);
}

TEST_F(AppClockTest, AfterReleaseThereIsNoClock) {
  AppClock::Initilize();
  AppClock::InitilizeServerTime(777);
  clock().AdvanceTimeMs(100);
  ASSERT_TRUE(WaitForSteps(1));
  AppClock::Release();
  EXPECT_EQ(AppClock::Instance(), nullptr);
  EXPECT_EQ(AppClock::GetTime(), 0);
  AppClock::InitilizeServerTime(999);  // nothing to set
  clock().AdvanceTimeMs(500);
  EXPECT_EQ(AppClock::GetTime(), 0);
  AppClock::Release();  // a second release is harmless
  AppClock::Initilize();
  EXPECT_EQ(AppClock::GetTime(), 0);
  EXPECT_FALSE(AppClock::Instance()->running());
}

}  // namespace
