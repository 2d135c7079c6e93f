// The input manager: touches, taps and clicks on the UI clock, multi-touch and pinch scale, the
// mouse and wheel, keys in event order, and its handler lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/ui/Events.h"
#include "support/PlayerFixture.h"
#include "world/InputMgr.h"

using engine::InputFrame;
using engine::KeyCode;
using engine::TouchPhase;
using KivInput::MulTouchData;

namespace {

// Feeds the input manager scripted frames at exact times and compares the events it raises, in
// order. A test registers recording handlers, then describes each frame's touches, mouse or keys,
// and the fixture sets the clock, makes that input current and polls the manager. Events land as
// short texts in one shared log, while scale values and the last multi-touch list are kept apart.
// The manager is a singleton whose handlers capture the fixture, so it is released after each
// test, before the fixture goes away.
class InputMgrTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    mgr = InputMgr::Instance();
    ASSERT_NE(mgr, nullptr);
  }
  void TearDown() override {
    InputMgr::Release();
    PlayerFixture::TearDown();
  }

  // One frame of input at a given UI-clock millisecond, polled by hand (no player frame runs,
  // so nothing else reads the input and the clock reads exactly `ms`).
  void Frame(InputFrame f, int64_t ms) {
    // The clock is set before polling because the manager measures press lengths with it. Only
    // differences count: frames at 0 and 150 make a press of 150 ms.
    engine::Clock::Instance().SetWallClock(kStart + ms, 8LL * 3600 * 1000);
    // The frame must be queued before BeginFrame, which makes it the current input for both polls.
    engine::InputSimulator::Enqueue(std::move(f));
    engine::InputSimulator::BeginFrame(1.0 / 60.0);
    mgr->PollPointers();
    mgr->PollKeys();
  }

  // Every event, as "name x,y" / "name n" texts.
  void ListenAll() {
    // Builds a handler per event name. Coordinates are cut to whole numbers, so tests use whole
    // positions to keep the texts exact.
    auto touch = [this](const char* name) {
      return KivInput::OnTouchHandle([this, name](float x, float y) {
        log.push_back(std::string(name) + " " + std::to_string(static_cast<int>(x)) + "," +
                      std::to_string(static_cast<int>(y)));
      });
    };
    InputMgr::AddTouchBeginListener(touch("begin"));
    InputMgr::AddTouchMoveListener(touch("move"));
    InputMgr::AddTouchHoldListener(touch("hold"));
    InputMgr::AddTouchEndListener(touch("end"));
    InputMgr::AddClickListener(touch("click"));
    // The list is copied because later frames overwrite it; a test sees only the most recent one.
    InputMgr::AddMulTouchMoveListener(KivInput::OnMulTouchHandle([this](int32_t n, const std::vector<MulTouchData>& d) {
      log.push_back("mulmove " + std::to_string(n));
      last = d;
    }));
    InputMgr::AddMulTouchHoldListener(KivInput::OnMulTouchHandle([this](int32_t n, const std::vector<MulTouchData>& d) {
      log.push_back("mulhold " + std::to_string(n));
      last = d;
    }));
    InputMgr::AddMulTouchEndListener(KivInput::OnMulTouchEndHandle([this] { log.push_back("mulend"); }));
    // Scales stay out of the log, so a pinch test can compare event order and scale amounts
    // separately.
    InputMgr::AddScaleListener(KivInput::OnScaleHandle([this](float delta) { scales.push_back(delta); }));
    auto key = [this](const char* name) {
      return KivInput::OnKeyHandle(
          [this, name](int32_t k) { log.push_back(std::string(name) + " " + std::to_string(k)); });
    };
    InputMgr::AddKeyDownListener(key("down"));
    InputMgr::AddKeyUpListener(key("up"));
    InputMgr::AddKeyHoldListener(
        KivInput::OnKeyHoldHandle([this](int32_t k) { log.push_back("keyhold " + std::to_string(k)); }));
  }

  static constexpr int64_t kStart = 1'700'000'000'000;
  InputMgr* mgr = nullptr;
  std::vector<std::string> log;
  std::vector<float> scales;
  std::vector<MulTouchData> last;
};

using Strings = std::vector<std::string>;

TEST_F(InputMgrTest, TheManagerLivesOnItsPersistentObjectUntilRelease) {
  engine::GameObject* go = engine::GameObject::Find("_KivInput");
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->GetComponent<InputMgr>(), mgr);
  EXPECT_EQ(InputMgr::Instance(), mgr);
  // Release clears the current manager at once, but its object only disappears once a frame has
  // run.
  InputMgr::Release();
  EXPECT_EQ(InputMgr::Current(), nullptr);
  StepFrames(1);
  EXPECT_EQ(engine::GameObject::Find("_KivInput"), nullptr);
  // A later registration makes a fresh manager with empty lists.
  InputMgr::AddClickListener(KivInput::OnTouchHandle([](float, float) {}));
  // The old pointer must not be used after the release, so the fixture's member is pointed at the
  // new manager.
  mgr = InputMgr::Current();
  ASSERT_NE(mgr, nullptr);
  EXPECT_EQ(mgr->clickHandle.size(), 1u);
}

// The time between touch and lift, with the events it should raise. The cases at 199 and 200 ms
// pin the limit: a tap must be strictly shorter than 200 ms to click.
struct TapCase {
  int64_t ms;
  Strings events;
};

class InputMgrTapTest : public InputMgrTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(InputMgrTapTest, APhoneTapClicksAfterTheEndOnlyWhenShorterThanTheGap) {
  engine::Application::SetPlatform(engine::Platform::Android);
  ListenAll();
  Frame(InputFrame().Touch(0, TouchPhase::Began, 10, 20), 0);
  Frame(InputFrame().Touch(0, TouchPhase::Ended, 10, 20), GetParam().ms);
  // A frame without touches follows the lift, so the end of the whole gesture is in the log before
  // it is compared.
  Frame(InputFrame(), GetParam().ms + 20);
  EXPECT_EQ(log, GetParam().events);
  // The pointer position outlives the touch: it stays at the last point although no finger is
  // down.
  EXPECT_EQ(InputMgr::MouseX(), 10.0f);
  EXPECT_EQ(InputMgr::MouseY(), 20.0f);
  EXPECT_EQ(InputMgr::MulTouchLen(), 0);
}

INSTANTIATE_TEST_SUITE_P(Taps, InputMgrTapTest,
                         ::testing::Values(TapCase{150, {"begin 10,20", "end 10,20", "click 10,20", "mulend"}},
                                           TapCase{199, {"begin 10,20", "end 10,20", "click 10,20", "mulend"}},
                                           TapCase{200, {"begin 10,20", "end 10,20", "mulend"}},
                                           TapCase{900, {"begin 10,20", "end 10,20", "mulend"}}));

// A cancelled touch raises neither an end nor a click, only the end of the multi-touch gesture.
// The two empty frames after it show that this end is not raised again.
TEST_F(InputMgrTest, AOneFingerGestureMovesHoldsAndEndsMultiTouchOnce) {
  engine::Application::SetPlatform(engine::Platform::Android);
  ListenAll();
  Frame(InputFrame().Touch(0, TouchPhase::Began, 1, 1), 0);
  Frame(InputFrame().Touch(0, TouchPhase::Moved, 5, 6), 10);
  Frame(InputFrame(), 20);  // the finger rests
  Frame(InputFrame().Touch(0, TouchPhase::Canceled, 5, 6), 30);
  Frame(InputFrame(), 40);
  Frame(InputFrame(), 50);
  EXPECT_EQ(log, (Strings{"begin 1,1", "move 5,6", "hold 5,6", "mulend"}));
}

// With the mouse the click comes before the end, the reverse of a touch. The first press lasts 150
// ms and clicks even though the pointer moved by one; the second lasts exactly 200 ms and does
// not.
TEST_F(InputMgrTest, AMouseClickComesBetweenBeginAndEnd) {
  ListenAll();
  Frame(InputFrame().MouseMove(30, 40).MouseDown(0), 0);
  // The button is still down and nothing moved, which counts as a hold.
  Frame(InputFrame(), 50);
  Frame(InputFrame().MouseMove(31, 40), 100);
  Frame(InputFrame().MouseUp(0), 150);
  Frame(InputFrame().MouseDown(0), 1000);
  Frame(InputFrame().MouseUp(0), 1200);
  EXPECT_EQ(log, (Strings{"begin 30,40", "hold 30,40", "move 31,40", "click 31,40", "end 31,40", "begin 31,40",
                          "end 31,40"}));
  EXPECT_EQ(mgr->_lastX, 31.0f);
}

// The platform is left as the fixture has it. Once the touches are gone and the gesture has ended,
// the mouse is read again, which the last begin shows.
TEST_F(InputMgrTest, ADesktopPlayerReadsTouchesItIsGiven) {
  ListenAll();
  Frame(InputFrame().Touch(0, TouchPhase::Began, 10, 20), 0);
  Frame(InputFrame().Touch(0, TouchPhase::Ended, 10, 20), 100);
  Frame(InputFrame(), 120);
  Frame(InputFrame().MouseMove(5, 5).MouseDown(0), 130);
  EXPECT_EQ(log, (Strings{"begin 10,20", "end 10,20", "click 10,20", "mulend", "begin 5,5"}));
}

TEST_F(InputMgrTest, TheWheelScalesByItsOwnValue) {
  ListenAll();
  Frame(InputFrame().Scroll(0, 0.1f), 0);
  // A frame without wheel movement raises no further scale, and scaleValue keeps the last amount
  // instead of falling back to 0.
  Frame(InputFrame(), 10);
  ASSERT_EQ(scales.size(), 1u);
  EXPECT_FLOAT_EQ(scales[0], 0.1f);
  EXPECT_FLOAT_EQ(mgr->scaleValue, 0.1f);
}

// The second finger goes from x = 200 to this position while the first stays at 100. The scale is
// the change in finger distance divided by 50: for 300 it is (200 - 100) / 50 = 2, for 150 it is
// (50 - 100) / 50 = -1.
struct PinchCase {
  float to;
  float delta;
};

class InputMgrPinchTest : public InputMgrTest, public ::testing::WithParamInterface<PinchCase> {};

TEST_P(InputMgrPinchTest, FingersMovingApartScaleUpAndTogetherScaleDown) {
  engine::Application::SetPlatform(engine::Platform::Android);
  ListenAll();
  Frame(InputFrame().Touch(0, TouchPhase::Began, 100, 100).Touch(1, TouchPhase::Began, 200, 100), 0);
  // Only the second finger is given; the first stays down from the frame before. One moving finger
  // is enough to make the event a move and not a hold.
  Frame(InputFrame().Touch(1, TouchPhase::Moved, GetParam().to, 100), 20);
  // One scale from two frames: the first has no earlier distance to compare with.
  ASSERT_EQ(scales.size(), 1u);
  EXPECT_FLOAT_EQ(scales[0], GetParam().delta);
  EXPECT_EQ(log, (Strings{"mulhold 2", "mulmove 2"}));
  EXPECT_EQ(InputMgr::MulTouchLen(), 2);
}

INSTANTIATE_TEST_SUITE_P(Pinches, InputMgrPinchTest, ::testing::Values(PinchCase{300, 2.0f}, PinchCase{150, -1.0f}));

TEST_F(InputMgrTest, EndedTouchesAreSkippedAndIdsAreArrayPositions) {
  engine::Application::SetPlatform(engine::Platform::Android);
  ListenAll();
  Frame(InputFrame()
            .Touch(0, TouchPhase::Began, 0, 0)
            .Touch(1, TouchPhase::Began, 10, 0)
            .Touch(2, TouchPhase::Began, 20, 0),
        0);
  // Drops the hold raised by the three new touches, so only the second frame is compared.
  log.clear();
  Frame(InputFrame()
            .Touch(0, TouchPhase::Ended, 0, 0)
            .Touch(1, TouchPhase::Moved, 11, 0)
            .Touch(2, TouchPhase::Moved, 21, 0),
        10);
  EXPECT_EQ(log, (Strings{"mulmove 2"}));
  ASSERT_EQ(last.size(), 2u);
  // The ids are not renumbered when the first finger drops out: the remaining two keep 1 and 2.
  EXPECT_EQ(last[0].id, 1);
  EXPECT_EQ(last[1].id, 2);
  EXPECT_EQ(last[1].x, 21.0f);
}

TEST_F(InputMgrTest, TwoTouchesOfWhichOneEndedRaiseNothing) {
  engine::Application::SetPlatform(engine::Platform::Android);
  Frame(InputFrame().Touch(0, TouchPhase::Began, 0, 0).Touch(1, TouchPhase::Began, 10, 0), 0);
  // Registered after the first frame on purpose, since two fresh touches raise a hold that is of
  // no interest here.
  ListenAll();
  Frame(InputFrame().Touch(0, TouchPhase::Ended, 0, 0).Touch(1, TouchPhase::Moved, 12, 0), 10);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(scales.empty());
  // Two touches are reported, so this is not treated as a single finger, yet only one is live, too
  // few for a multi-touch event. The length counts just the live one.
  EXPECT_EQ(InputMgr::MulTouchLen(), 1);
}

TEST_F(InputMgrTest, AMovingFirstMultiTouchFrameHasNoScaleAndANewPinchStartsAfresh) {
  engine::Application::SetPlatform(engine::Platform::Android);
  ListenAll();
  // The first multi-touch frame already moves: there is no previous list.
  Frame(InputFrame().Touch(0, TouchPhase::Moved, 0, 0).Touch(1, TouchPhase::Moved, 100, 0), 0);
  EXPECT_TRUE(scales.empty());
  // The distance grows from 100 to 150, a scale of 1.
  Frame(InputFrame().Touch(1, TouchPhase::Moved, 150, 0), 10);
  ASSERT_EQ(scales.size(), 1u);
  // The touches vanish without an ended frame (input reset on focus loss): the gesture ends,
  // and the next pinch measures from its own frames only (far apart from the last one, which
  // would otherwise read as a jump).
  engine::Input::Reset();
  // The manager needs a poll without touches to notice that they are gone; this is where it
  // empties its list.
  Frame(InputFrame(), 20);
  EXPECT_TRUE(mgr->mulDatas.empty());
  Frame(InputFrame().Touch(0, TouchPhase::Moved, 0, 0).Touch(1, TouchPhase::Moved, 600, 0), 40);
  // Still one scale. Measured against the old distance of 150, the new 600 would have given (600 -
  // 150) / 50 = 9.
  EXPECT_EQ(scales.size(), 1u);
  EXPECT_EQ(std::count(log.begin(), log.end(), "mulend"), 1);
}

// Held keys are kept in the order they were pressed, and a frame with any key event reports a hold
// for the first of them. So pressing B still reports A, releasing A moves the report on to B, and
// releasing B leaves nothing to report.
TEST_F(InputMgrTest, KeyHoldReportsTheFirstHeldKeyInOrder) {
  ListenAll();
  const int a = static_cast<int>(KeyCode::A), b = static_cast<int>(KeyCode::B);
  Frame(InputFrame().KeyDown(KeyCode::A), 0);
  Frame(InputFrame().KeyDown(KeyCode::B), 10);
  Frame(InputFrame().KeyRepeat(KeyCode::A), 20);
  Frame(InputFrame(), 30);  // no key event: nothing, not even hold
  Frame(InputFrame().KeyUp(KeyCode::A), 40);
  Frame(InputFrame().KeyUp(KeyCode::B), 50);
  const std::string A = std::to_string(a), B = std::to_string(b);
  EXPECT_EQ(log, (Strings{"down " + A, "keyhold " + A, "down " + B, "keyhold " + A, "keyhold " + A, "up " + A,
                          "keyhold " + B, "up " + B}));
  EXPECT_TRUE(mgr->curKeys.empty());
  // curKey keeps the last key after its release, so curKeys is what tells whether a key is down.
  EXPECT_EQ(mgr->curKey, b);
}

TEST_F(InputMgrTest, HandlerListsAppendAndRemoveTheLastEqualOne) {
  std::vector<int> calls;
  // Copies of one handler compare equal, which is what lets a listener be removed later; a handler
  // made from another lambda matches nothing.
  KivInput::OnKeyHandle one([&](int32_t) { calls.push_back(1); });
  KivInput::OnKeyHandle two([&](int32_t) { calls.push_back(2); });
  InputMgr::AddKeyDownListener(one);
  InputMgr::AddKeyDownListener(two);
  // The same handler may be listed twice and is then called twice.
  InputMgr::AddKeyDownListener(one);
  InputMgr::RemoveKeyDownListener(KivInput::OnKeyHandle([](int32_t) {}));  // not there: ignored
  mgr->keyDownHandle.Raise("key down", 0);
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 1}));
  calls.clear();
  InputMgr::RemoveKeyDownListener(one);
  mgr->keyDownHandle.Raise("key down", 0);
  // The order 1, 2 shows that the later copy went; dropping the first would have left 2, 1.
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  calls.clear();
  InputMgr::RemoveKeyDownListener(one);
  InputMgr::RemoveKeyDownListener(two);
  mgr->keyDownHandle.Raise("key down", 0);
  EXPECT_TRUE(calls.empty());
}

TEST_F(InputMgrTest, AFailingHandlerIsLoggedAndTheRestOfTheListAndTheFrameGoOn) {
  engine::Application::SetPlatform(engine::Platform::Android);
  std::vector<std::string> seen;
  // The throwing handler is registered first, so the next one in its list, and the click raised
  // after the end, only run if the exception is caught around each call.
  InputMgr::AddTouchEndListener(KivInput::OnTouchHandle([](float, float) { throw std::runtime_error("broken"); }));
  InputMgr::AddTouchEndListener(KivInput::OnTouchHandle([&](float, float) { seen.push_back("end"); }));
  InputMgr::AddClickListener(KivInput::OnTouchHandle([&](float, float) { seen.push_back("click"); }));
  // Clears earlier messages, so the match below can only come from this tap.
  engine::Debug::ClearRecent();
  Frame(InputFrame().Touch(0, TouchPhase::Began, 1, 1), 0);
  Frame(InputFrame().Touch(0, TouchPhase::Ended, 1, 1), 50);
  EXPECT_EQ(seen, (Strings{"end", "click"}));
  EXPECT_TRUE(engine::Debug::RecentContains("touch end handler failed: broken", engine::LogType::Error));
}

TEST_F(InputMgrTest, ActiveInputSetsTheDragThresholdOfTheEventSystem) {
  InputMgr::ActiveInput(true);  // no event system: nothing happens
  EXPECT_FALSE(InputMgr::IsClickUI());
  auto* go = engine::GameObject::Create("EventSystem");
  auto* es = go->AddComponent<engine::ui::EventSystem>();
  StepFrames(1);
  InputMgr::ActiveInput(false);
  // Inactive input sets the threshold to 0 and active input to 5, so the order of the two calls
  // shows that both values are written.
  EXPECT_EQ(es->pixelDragThreshold(), 0);
  InputMgr::ActiveInput(true);
  EXPECT_EQ(es->pixelDragThreshold(), 5);
  EXPECT_FALSE(InputMgr::IsClickUI());
}

}  // namespace
