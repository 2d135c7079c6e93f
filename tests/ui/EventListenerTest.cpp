/*
 * Feeds scripted touches and mouse input to pointer listeners on a canvas and checks which
 * callbacks run, how often and in what order. A test builds boxes, fetches listeners through the
 * static Get functions and sets their callbacks. It queues an input frame, and the next
 * Player::Step takes it, so input has to be queued before the step that should see it. The fixture
 * registers a recorder with the static call manager, and tests read from it how many script calls
 * with id 18 were sent. Positions and step lengths are chosen against the 200 x 200 boxes, the
 * click gap and the long-press threshold.
 */
#include "ui/EventListener.h"

#include <gtest/gtest.h>

#include "LoopListTestSupport.h"
#include "core/KivLuaCall.h"
#include "core/LuaCallCmd.h"
#include "platform/engine/Time.h"
#include "platform/tween/Tween.h"
#include "support/LuaCallRecorder.h"
#include "ui/RaycastFilters.h"

using namespace engine;
using namespace KivUI;

namespace {

class EventListenerTest : public looptest::LoopListFixture {
 protected:
  void SetUp() override {
    LoopListFixture::SetUp();
    calls_ = std::make_shared<mjtest::LuaCallRecorder>();
    // The registration is static and outlives a fixture object, so it is released both before a
    // new recorder is registered and after the test. Otherwise calls could be counted by the
    // recorder of another test.
    KivLuaCallMgr::Release();
    KivLuaCallMgr::Register(calls_);
  }
  void TearDown() override {
    KivLuaCallMgr::Release();
    LoopListFixture::TearDown();
  }
  // A 200 x 200 button-like object at (x, y) with an image.
  GameObject* Box(const char* name, float x, float y, Transform* parent = nullptr) {
    RectTransform* rt = looptest::Rect(parent != nullptr ? parent : canvas_->transform(), name, Vector2(200, 200));
    // With anchors and pivot at the lower left corner, (x, y) is that corner itself. A box at
    // (100, 100) therefore covers 100 to 300 on both axes, and a touch at (150, 150) lands inside
    // it.
    rt->anchorMin(Vector2(0, 0));
    rt->anchorMax(Vector2(0, 0));
    rt->pivot(Vector2(0, 0));
    rt->anchoredPosition(Vector2(x, y));
    // The image is what the pointer hits. The test of invisible hit areas builds its object
    // without this helper, because it must have no image.
    rt->gameObject()->AddComponent<ui::Image>();
    return rt->gameObject();
  }
  // A tap whose release comes `seconds` after the press.
  static void Tap(float x, float y, double seconds = 1.0 / 60) {
    // Press and release go into separate frames. The length of the second step sets the time
    // between them, so the click happens `seconds` after the press.
    InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Began, x, y));
    Player::Step();
    InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Ended, x, y));
    Player::Step(seconds);
  }
  // Counts the recorded script calls with id 18, the ones a press or click on a listener sends.
  int Calls18() const { return calls_->Count(18); }
  std::shared_ptr<mjtest::LuaCallRecorder> calls_;
};

TEST_F(EventListenerTest, ClickGapDropsClicksCloserThanTheCooldown) {
  GameObject* go = Box("btn", 100, 100);
  // The second argument is read back as intValue in the callback. No cooldown is set here, so the
  // default gap of 400 ms applies until setCooldown below.
  auto* l = EventListener::Get(go, 7, 1.5f, "payload");
  int clicks = 0;
  l->onClick = [&](EventListener* who) {
    EXPECT_EQ(who->intValue, 7);
    ++clicks;
  };
  StepFrames(1);
  Tap(150, 150);
  EXPECT_EQ(clicks, 1);
  // Press 0.2 s later, release 0.199 s after that: 399 ms after the accepted click.
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Began, 150, 150));
  Player::Step(0.2);
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Ended, 150, 150));
  Player::Step(0.199);
  EXPECT_EQ(clicks, 1);
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Began, 150, 150));
  Player::Step(0.2);
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Ended, 150, 150));
  Player::Step(0.2);  // 400 ms after the first accepted click (the second was dropped)
  EXPECT_EQ(clicks, 2);
  // A gap of zero accepts clicks that are only frames apart, so both taps count and the total goes
  // from 2 to 4.
  l->setCooldown(0);
  Tap(150, 150);
  Tap(150, 150);
  EXPECT_EQ(clicks, 4);
  // Five presses were made and one click was dropped. With only onClick set, the script call
  // follows the accepted clicks, so the count is 4 and not 5.
  EXPECT_EQ(Calls18(), 4);
}

TEST_F(EventListenerTest, SecondaryButtonDoesNothingAndAClickWithoutCallbackStoresTheEvent) {
  GameObject* go = Box("btn", 100, 100);
  auto* l = EventListener::Get(go);
  StepFrames(1);
  Tap(120, 130);
  // The event is kept even though no callback is set, so code that polls eventData still sees the
  // last click.
  ASSERT_TRUE(l->eventData.has_value());
  EXPECT_FLOAT_EQ(l->eventData->position.x, 120);
  EXPECT_EQ(Calls18(), 0);  // no onClick: no script call
  // (180, 180) is inside the same box, so only the button number can make the listener ignore it.
  // Had the click been taken, the stored x would read 180 instead of 120.
  InputSimulator::Enqueue(InputFrame().MouseMove(180, 180).MouseDown(1));
  Player::Step();
  InputSimulator::Enqueue(InputFrame().MouseUp(1));
  Player::Step();
  EXPECT_FLOAT_EQ(l->eventData->position.x, 120);  // the previous event stays
}

TEST_F(EventListenerTest, PressAndClickWithBothCallbacksSendTheScriptCallOnce) {
  GameObject* go = Box("btn", 100, 100);
  auto* l = EventListener::Get(go);
  int downs = 0, ups = 0, clicks = 0;
  l->onDown = [&](ui::PointerEventData&) { ++downs; };
  l->onUp = [&](ui::PointerEventData&) { ++ups; };
  l->onClick = [&](EventListener*) { ++clicks; };
  StepFrames(1);
  Tap(150, 150);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(clicks, 1);
  // The press has already sent the call, so the click that follows must not send it again. Without
  // that rule one tap would count 2.
  EXPECT_EQ(Calls18(), 1);
  // A press that is dragged away still sent it once.
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Began, 150, 150));
  Player::Step();
  // (600, 900) is outside the box, which ends at 300, so this release makes no click. The total
  // still goes from 1 to 2, which shows that the press alone sends the call.
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Ended, 600, 900));
  Player::Step();
  EXPECT_EQ(Calls18(), 2);
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventListenerTest, PressAnimationScalesEachAxisAndReturns) {
  GameObject* go = Box("btn", 100, 100);
  // One positive, one negative and one zero axis cover the three cases. A positive axis loses 0.2
  // and the others gain it: 1 gives 0.8, -1 gives -0.8 and 0 gives 0.2. A mirrored object thus
  // shrinks without flipping.
  go->transform()->localScale(Vector3(1, -1, 0));
  auto* l = EventListener::Get(go);
  l->enableClickAni(true);
  EXPECT_NEAR(l->clickScale.x, 0.8, 1e-5);
  EXPECT_NEAR(l->clickScale.y, -0.8, 1e-5);
  EXPECT_NEAR(l->clickScale.z, 0.2, 1e-5);
  go->transform()->localScale(Vector3(1, 1, 1));
  l->enableClickAni(true);
  StepFrames(1);
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Began, 150, 150));
  Player::Step();
  // Gives the press animation time to settle before the scale is read. The same wait follows the
  // release.
  AdvanceSeconds(0.3);
  EXPECT_NEAR(go->transform()->localScale().x, 0.8, 1e-3);
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Ended, 150, 150));
  Player::Step();
  AdvanceSeconds(0.3);
  EXPECT_NEAR(go->transform()->localScale().x, 1.0, 1e-3);
  // Dispose puts the scale back at once and empties the listener.
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Began, 150, 150));
  Player::Step();
  // Called one frame into the press, with no time allowed for an animation back. The scale can
  // only be right on the next line if Dispose sets it directly.
  l->Dispose();
  EXPECT_NEAR(go->transform()->localScale().x, 1.0, 1e-4);
  EXPECT_FALSE(l->onClick);
  // The gap is in milliseconds, and 400 is the default that the first test measures with releases
  // after 399 and 400 ms.
  EXPECT_FLOAT_EQ(l->CLICK_GAP_TIME, 400);
  // Ends the touch that is still held, and delivers a release to a listener whose callbacks are
  // already empty.
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Ended, 150, 150));
  Player::Step();
}

// The flag decides what Get does with an existing listener: a disposed one is enabled again and
// its flag cleared, while one that was merely disabled is left as it is. Were the flag shared,
// disposing a would also make Get revive b.
TEST_F(EventListenerTest, DisposedFlagBelongsToItsListener) {
  auto* a = EventListener::Get(Box("a", 0, 0));
  auto* b = EventListener::Get(Box("b", 300, 0));
  a->Dispose();
  // Both listeners are switched off by hand, so a later enabled state can only come from Get.
  a->enabled(false);
  b->enabled(false);
  EXPECT_TRUE(a->m_isDispose);
  EXPECT_FALSE(b->m_isDispose);
  EventListener::Get(b->gameObject());
  EXPECT_FALSE(b->enabled());  // b was never disposed
  EXPECT_EQ(EventListener::Get(a->gameObject()), a);
  EXPECT_TRUE(a->enabled());
  EXPECT_FALSE(a->m_isDispose);
}

// The hold is checked on every tenth frame only, so the callback comes some frames after the
// threshold. Once it has run, the release reports onLongPressEnd and no click.
TEST_F(EventListenerTest, LongPressFiresOnceWithThePressEventAndSwallowsTheClick) {
  GameObject* go = Box("hold", 100, 100);
  auto* l = LongPressEventListener::Get(go);
  int longs = 0, ends = 0, clicks = 0;
  int firedFrame = -1;
  Vector2 where;
  l->onLongPress = [&](ui::PointerEventData& e) {
    ++longs;
    where = e.position;
    firedFrame = Time::frameCount();
  };
  l->onLongPressEnd = [&](ui::PointerEventData&) { ++ends; };
  l->onClick = [&](LongPressEventListener*) { ++clicks; };
  StepFrames(1);
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Began, 160, 170));
  Player::Step();
  // Time and frame number are read after the step that handled the press, so the differences below
  // count from the press frame itself.
  float pressedAt = Time::time();
  int pressFrame = Time::frameCount();
  AdvanceSeconds(0.55);
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Ended, 160, 170));
  Player::Step();
  EXPECT_EQ(longs, 1);
  EXPECT_EQ(firedFrame % 10, 0);
  // The first frame in ten after 0.3 s of holding (at 60 frames a second: 18 frames).
  EXPECT_GT(firedFrame - pressFrame, 18);
  // More than 18 frames means 19 at the earliest. The next frame divisible by ten is at most 9
  // later, so 28 is the latest.
  EXPECT_LE(firedFrame - pressFrame, 28);
  EXPECT_FLOAT_EQ(where.x, 160);  // before any click: the press's own event
  EXPECT_FLOAT_EQ(where.y, 170);
  EXPECT_GT(Time::time() - pressedAt, 0.3f);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(ends, 1);
  // A short tap clicks.
  Tap(150, 150);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(longs, 1);
}

TEST_F(EventListenerTest, LeavingBeforeTheThresholdCancelsTheLongPress) {
  GameObject* go = Box("hold", 100, 100);
  auto* l = LongPressEventListener::Get(go);
  int longs = 0;
  l->onLongPress = [&](ui::PointerEventData&) { ++longs; };
  StepFrames(1);
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Began, 150, 150));
  Player::Step();
  // The finger stays down but leaves the box, which must drop the pending hold even though no
  // release has come.
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Moved, 600, 900));  // off the object
  Player::Step();
  // 0.6 s is 36 frames, beyond the latest possible firing at 28. A count of zero therefore means
  // cancelled and not merely too early.
  AdvanceSeconds(0.6);
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Ended, 600, 900));
  Player::Step();
  EXPECT_EQ(longs, 0);
}

TEST_F(EventListenerTest, PressMovesAreMeasuredFromThePressPoint) {
  GameObject* go = Box("hold", 0, 0);
  // The gesture runs along y = 300, which a 200 x 200 box would not contain. At 700 x 700 the
  // press and all the moves stay on the object.
  go->GetComponent<RectTransform>()->sizeDelta(Vector2(700, 700));
  auto* l = LongPressEventListener::Get(go);
  std::vector<float> moves;
  int drags = 0;
  l->onLongPressMove = [&](ui::PointerEventData& e) { moves.push_back(e.position.x); };
  l->onDrag = [&](ui::PointerEventData&) { ++drags; };
  // Measured from the press at 100, the moves are 20, 40, 60, 70 and 30 away, so two exceed 50.
  // Measured from the previous position they would be 20, 20, 20, 10 and 40, and none would be
  // reported.
  l->setPressMoveDistance(50);
  StepFrames(1);
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Began, 100, 300));
  Player::Step();
  for (float x : {120.f, 140.f, 160.f, 170.f, 130.f}) {
    InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Moved, x, 300));
    Player::Step();
  }
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Ended, 130, 300));
  Player::Step();
  // 120 and 140 are within 50 of the press point; 160 and 170 are not; 130 is again within.
  std::vector<float> want = {160, 170};
  EXPECT_EQ(moves, want);
  EXPECT_EQ(drags, 5);  // the drag begins at 120 (past the threshold of 10)
}

TEST_F(EventListenerTest, DragListenerReportsBeginDragEndAndDrop) {
  GameObject* src = Box("src", 0, 0);
  GameObject* dst = Box("dst", 400, 0);
  auto* from = DragEventListener::Get(src, 1);
  auto* to = DragEventListener::Get(dst, 2);
  std::vector<std::string> log;
  from->onBeginDrag = [&](ui::PointerEventData&) { log.push_back("begin"); };
  from->onDrag = [&](ui::PointerEventData&) { log.push_back("drag"); };
  from->onEndDrag = [&](ui::PointerEventData&) { log.push_back("end"); };
  to->onDrop = [&](ui::PointerEventData& e) {
    log.push_back("drop");
    // The drop comes before the end of the drag, while the event still names the dragged object. A
    // drop handler can therefore find out what was dropped on it.
    EXPECT_EQ(e.pointerDrag.get(), src);
  };
  StepFrames(1);
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Began, 100, 100));
  Player::Step();
  // x = 300 lies in the gap between src (0 to 200) and dst (400 to 600). This first move is past
  // the drag threshold and reports both begin and drag.
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Moved, 300, 100));
  Player::Step();
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Moved, 500, 100));
  Player::Step();
  InputSimulator::Enqueue(InputFrame().Touch(0, TouchPhase::Ended, 500, 100));
  Player::Step();
  std::vector<std::string> want = {"begin", "drag", "drag", "drop", "end"};
  EXPECT_EQ(log, want);
}

TEST_F(EventListenerTest, IgnoreRaycastLetsThePointerThroughAndReleaseKeepsAnOwnComponent) {
  GameObject* back = Box("back", 100, 100);
  // Created later at the same place, front lies over back and takes the clicks unless something
  // lets them through.
  GameObject* front = Box("front", 100, 100);
  int backClicks = 0, frontClicks = 0;
  EventListener::Get(back)->onClick = [&](EventListener*) { ++backClicks; };
  EventListener::Get(front)->onClick = [&](EventListener*) { ++frontClicks; };
  auto* ignore = IgnoreRaycast::Get(front);
  // isAdd records that Get had to add the component, which is what allows Release to remove it
  // again.
  EXPECT_TRUE(ignore->isAdd);
  StepFrames(1);
  Tap(150, 150);
  EXPECT_EQ(backClicks, 1);
  EXPECT_EQ(frontClicks, 0);
  ignore->Release();
  // A frame passes before the next tap so that the removal has taken effect.
  StepFrames(1);
  Tap(150, 150, 1.0);
  EXPECT_EQ(frontClicks, 1);
  // A component the object already had stays.
  auto* own = front->AddComponent<IgnoreRaycast>();
  // Get returns the component already there instead of adding a second one, so Release has nothing
  // of its own to remove.
  EXPECT_EQ(IgnoreRaycast::Get(front), own);
  own->Release();
  StepFrames(1);
  EXPECT_TRUE(IsAlive(own));
}

TEST_F(EventListenerTest, InvisibleHitAreasCatchClicksAndCanDragAndClickAddsAGroup) {
  RectTransform* rt = looptest::Rect(canvas_->transform(), "area", Vector2(200, 200));
  rt->anchorMin(Vector2(0, 0));
  rt->anchorMax(Vector2(0, 0));
  rt->pivot(Vector2(0, 0));
  // The object has no image, so this component alone makes it reachable for the pointer.
  auto* hit = CustomRaycast::Get(rt->gameObject());
  int clicks = 0;
  EventListener::Get(rt->gameObject())->onClick = [&](EventListener*) { ++clicks; };
  StepFrames(1);
  Tap(50, 50);
  EXPECT_EQ(clicks, 1);
  // Builds the mesh now, so that zero vertices means nothing is drawn and not that the mesh was
  // still waiting to be built.
  hit->UpdateGeometryNow();
  EXPECT_EQ(hit->mesh().currentVertCount(), 0);
  auto* nd = GameObject::Create("nd")->AddComponent<NoDrawingRayCast>();
  nd->UpdateGeometryNow();
  EXPECT_EQ(nd->mesh().currentVertCount(), 0);

  GameObject* panel = Box("panel", 400, 400);
  auto* cdc = CanDragAndClick::Get(panel);
  EXPECT_NE(panel->GetComponent<CanvasGroup>(), nullptr);
  // Get added the canvas group that the panel lacked. Release leaves it in place, so other code
  // may go on using the group.
  cdc->Release();
  StepFrames(1);
  EXPECT_NE(panel->GetComponent<CanvasGroup>(), nullptr);  // the group stays
}

}  // namespace
