// Script functions handed to the timer service as its handler types.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/DelegateLua.h"
#include "core/TimerMgr.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Player.h"
#include "platform/lua/State.h"
#include "support/PlayerFixture.h"

using namespace KivTimer;

namespace {

// Owns one script state per test and binds a few timer functions to it, so that script functions
// arrive as the service's handler types.
class TimerLuaTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    TimerMgr::Release();
    state = std::make_unique<lua::State>();
    // The binder is a local helper; what it binds stays in the state after it is gone.
    lua::Binder b(*state);
    b.fn("Timer.SetCountDown",
         [](double s, CompleteHandler done, EveryHandler every) { return TimerMgr::SetCountDown(s, done, every); });
    b.fn("Timer.SetFixTimer", [](FixFrameHandle h) { return TimerMgr::SetFixTimer(h); });
    b.fn("Timer.RemoveFixTimer", [](FixFrameHandle h) { TimerMgr::RemoveFixTimer(h); });
    b.fn("Timer.FixCount", [] { return TimerMgr::Instance()->framePool().Count(); });
  }
  // The service goes first because its handlers wrap functions that live in the state.
  void TearDown() override {
    TimerMgr::Release();
    state.reset();
    PlayerFixture::TearDown();
  }
  std::unique_ptr<lua::State> state;
};

TEST_F(TimerLuaTest, ScriptFunctionsAsTimerHandlers) {
  state->DoString(R"(
    done, left, frames = {}, {}, 0
    id = Timer.SetCountDown(2.5, function(i) done[#done + 1] = i end,
                            function(i, t) left[#left + 1] = t end)
    Timer.SetFixTimer(function(dt) frames = frames + 1 end)
  )");
  // Thirty frames make 3 s, past the 2.5 s deadline. The beats at 1 s and 2 s have 1.5 s and 0.5 s
  // left, reported as 1 and 0, and the completion comes before a third beat.
  for (int i = 0; i < 30; ++i) engine::Player::Step(0.1);
  auto done = state->Get<std::vector<int32_t>>("done");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0], state->Get<int32_t>("id"));
  EXPECT_EQ(state->Get<std::vector<int32_t>>("left"), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(state->Get<int32_t>("frames"), 30);
}

TEST_F(TimerLuaTest, AnotherHandoverOfTheSameFunctionIsAnotherHandler) {
  state->DoString(R"(
    f = function(dt) end
    Timer.SetFixTimer(f)
    Timer.RemoveFixTimer(f)
    count = Timer.FixCount()
  )");
  // The removal names a new wrapper of the function, not the registered handler.
  EXPECT_EQ(state->Get<int32_t>("count"), 1);
}

// Closing the state does not unregister the handler. The timer still calls it at its deadline, and
// the failed call ends up in the log instead of stopping the frame.
TEST_F(TimerLuaTest, AClosedStateIsAFailingHandler) {
  state->DoString("Timer.SetCountDown(0.1, function(i) end)");
  state->Close();
  engine::Player::Step(0.2);
  EXPECT_TRUE(engine::Debug::RecentContains("CheckComplete error=", engine::LogType::Error));
}

}  // namespace
