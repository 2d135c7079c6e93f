/*
 * Drives a vertical scroll view with simulated touches, wheel steps and direct handler calls, and
 * checks where its content ends up. The fixture's 400 x 500 view covers x 100 to 500 and y 100 to
 * 600 on screen, and its 2000 high content leaves 1500 of travel. Touch and Drag queue an input
 * frame and step the player once per event, so a gesture passes through the event system before
 * Y() is read. Positions set directly on the view or its scrollbar show in Y() without a step.
 */
#include "platform/ui/ScrollRect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "UiTestSupport.h"
#include "platform/engine/Input.h"
#include "platform/engine/Mathf.h"
#include "platform/engine/Player.h"
#include "platform/engine/Time.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "support/PlayerFixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

class ScrollRectTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    EventSystem::Reset();
    canvas_ = uitest::MakeCanvas();
    canvas_->gameObject()->AddComponent<GraphicRaycaster>();
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    scroll_ = MakeScroll(canvas_->transform(), 100, 100, 400, 500, 400, 2000);
    // The content is as wide as the view, so the vertical axis is the one with travel. The frame
    // stepped below lets the new objects run once before a test sends input.
    content_ = scroll_->content();
    scroll_->horizontal(false);
    StepFrames(1);
  }
  void TearDown() override {
    EventSystem::Reset();
    PlayerFixture::TearDown();
  }
  // A view of w x h at (x, y) (lower-left corner) with a content of cw x ch hung from its top-left.
  static ScrollRect* MakeScroll(Transform* parent, float x, float y, float w, float h, float cw, float ch) {
    RectTransform* view = uitest::MakeRect(parent, "scroll", w, h);
    view->anchorMin(Vector2(0, 0));
    view->anchorMax(Vector2(0, 0));
    view->pivot(Vector2(0, 0));
    view->anchoredPosition(Vector2(x, y));
    view->gameObject()->AddComponent<Image>();
    RectTransform* content = uitest::MakeRect(view, "content", cw, ch);
    content->anchorMin(Vector2(0, 1));
    content->anchorMax(Vector2(0, 1));
    content->pivot(Vector2(0, 1));
    content->anchoredPosition(Vector2(0, 0));
    auto* s = view->gameObject()->AddComponent<ScrollRect>();
    s->content(content);
    return s;
  }
  // Costs exactly one frame per call, so the distance between two calls also sets the speed that
  // inertia picks up.
  static void Touch(TouchPhase phase, float x, float y) {
    InputSimulator::Enqueue(InputFrame().Touch(0, phase, x, y));
    Player::Step();
  }
  // Press at (x, y0), move to y1 in steps of `step` pixels a frame, release there.
  void Drag(float x, float y0, float y1, float step, bool release = true) {
    // The first move uses up one step to begin the drag, so the content travels the distance less
    // that step: 400 to 200 in steps of 20 moves it 180. The step must be above zero or the loop
    // never ends, and should divide the distance, or the last move stops short of y1.
    Touch(TouchPhase::Began, x, y0);
    float dir = y1 > y0 ? 1.0f : -1.0f;
    for (float y = y0 + dir * step; dir * (y1 - y) >= 0; y += dir * step) Touch(TouchPhase::Moved, x, y);
    if (release) Touch(TouchPhase::Ended, x, y1);
  }
  // Anchor and pivot are both at the top, so this is how far the content's top stands above the
  // view's: 0 at the start, 1500 at the bottom end, negative when pulled down past the top.
  float Y() const { return content_->anchoredPosition().y; }
  Canvas* canvas_ = nullptr;
  ScrollRect* scroll_ = nullptr;
  RectTransform* content_ = nullptr;
};

TEST_F(ScrollRectTest, DragMovesContentByThePointerMovementFromTheDragStart) {
  scroll_->inertia(false);
  Touch(TouchPhase::Began, 300, 200);
  Touch(TouchPhase::Moved, 300, 215);  // begins the drag here
  Touch(TouchPhase::Moved, 300, 515);
  // Counted from 215, where the drag began, and not from the press at 200: 515 - 215 = 300.
  EXPECT_NEAR(Y(), 300, 0.01);
  Touch(TouchPhase::Ended, 300, 515);
  StepFrames(10);
  EXPECT_NEAR(Y(), 300, 0.01);
}

TEST_F(ScrollRectTest, ElasticOvershootIsDampedAndSpringsBack) {
  scroll_->inertia(false);
  Touch(TouchPhase::Began, 300, 400);
  Touch(TouchPhase::Moved, 300, 390);  // drag begins at 390
  Touch(TouchPhase::Moved, 300, 290);  // 100 past the start
  // The raw pull of 100 past the top is damped to about 49.5: 1 - 1 / 1.11 is 0.0991, times the
  // view height of 500. The second check pins the number, so a change inside RubberDelta itself
  // cannot slip through.
  EXPECT_NEAR(Y(), -ScrollRect::RubberDelta(100, 500), 0.01);
  EXPECT_NEAR(Y(), -(1 - 1 / 1.11) * 500, 0.05);
  Touch(TouchPhase::Ended, 300, 290);
  // Inertia is off, yet the spring still has to bring the content back after the release.
  AdvanceSeconds(2.0);
  EXPECT_NEAR(Y(), 0, 0.5);
}

TEST_F(ScrollRectTest, ClampedNeverLeavesTheViewUnrestrictedDoes) {
  scroll_->inertia(false);
  scroll_->movementType(ScrollRect::MovementType::Clamped);
  Drag(300, 400, 200, 20);
  EXPECT_NEAR(Y(), 0, 0.01);
  scroll_->movementType(ScrollRect::MovementType::Unrestricted);
  Drag(300, 400, 200, 20);  // the drag begins at the first step, 20 pixels down
  EXPECT_NEAR(Y(), -180, 0.01);
  // Without limits there is no end to return to, so the content must stay 180 below the top after
  // the release.
  StepFrames(30);
  EXPECT_NEAR(Y(), -180, 0.01);
}

TEST_F(ScrollRectTest, InertiaCarriesTheContentAndDecelerates) {
  Drag(300, 150, 450, 30);
  float atRelease = Y();
  EXPECT_GT(scroll_->velocity().y, 100);
  StepFrames(5);
  EXPECT_GT(Y(), atRelease);
  float v1 = scroll_->velocity().y;
  StepFrames(5);
  EXPECT_LT(scroll_->velocity().y, v1);
  AdvanceSeconds(10);
  // Exact zero is intended: decay by a factor alone would only approach it, so this relies on the
  // cut-off for very low speeds.
  EXPECT_EQ(scroll_->velocity().y, 0);
  scroll_->inertia(false);
  Drag(300, 150, 450, 30);
  float still = Y();
  StepFrames(5);
  EXPECT_FLOAT_EQ(Y(), still);
}

TEST_F(ScrollRectTest, NormalisedPositionScrollbarAndValueChanged) {
  auto* barGo = uitest::MakeRect(canvas_->transform(), "bar", 20, 500)->gameObject();
  auto* bar = barGo->AddComponent<Scrollbar>();
  bar->direction(Scrollbar::Direction::BottomToTop);
  scroll_->verticalScrollbar(bar);
  std::vector<Vector2> changes;
  // Added after the setup frame, so the list holds just the changes this test makes.
  scroll_->onValueChanged().AddListener([&](Vector2 v) { changes.push_back(v); });

  EXPECT_FLOAT_EQ(scroll_->verticalNormalizedPosition(), 1);
  // 1 is the top and 0 the bottom, so the offset is (1 - value) * 1500: 0 gives 1500 and 0.5 gives
  // 750.
  scroll_->verticalNormalizedPosition(0);
  EXPECT_NEAR(Y(), 1500, 0.01);
  scroll_->verticalNormalizedPosition(0.5f);
  EXPECT_NEAR(Y(), 750, 0.01);
  StepFrames(1);
  // Two positions were set before this frame, but one notice arrives, carrying the last of them.
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_NEAR(changes[0].y, 0.5, 1e-4);
  // The handle shows the visible share of the content, 500 / 2000.
  EXPECT_NEAR(bar->size(), 0.25, 1e-4);
  EXPECT_NEAR(bar->value(), 0.5, 1e-4);
  StepFrames(1);
  EXPECT_EQ(changes.size(), 1u);  // nothing moved

  bar->value(1.0f);  // the bar moves the content
  EXPECT_NEAR(Y(), 0, 0.01);
  scroll_->verticalScrollbar(nullptr);
  bar->value(0.0f);
  EXPECT_NEAR(Y(), 0, 0.01);
}

TEST_F(ScrollRectTest, ContentSmallerThanTheViewReadsZeroOrOne) {
  // A short content counts as view-sized around its pivot (the top here).
  content_->sizeDelta(Vector2(400, 300));
  // Padded to 500, the content matches the view exactly and leaves no travel to divide by. The
  // value then just tells the side: 0 when flush or moved up, 1 when moved down.
  EXPECT_FLOAT_EQ(scroll_->verticalNormalizedPosition(), 0);
  content_->anchoredPosition(Vector2(0, 50));
  EXPECT_FLOAT_EQ(scroll_->verticalNormalizedPosition(), 0);
  content_->anchoredPosition(Vector2(0, -50));
  EXPECT_FLOAT_EQ(scroll_->verticalNormalizedPosition(), 1);
}

TEST_F(ScrollRectTest, WheelScrollsBySensitivityAlongTheOnlyAxis) {
  scroll_->scrollSensitivity(10);
  InputSimulator::Enqueue(InputFrame().MouseMove(300, 300).Scroll(0, -3));
  Player::Step();
  // Wheel down is negative and moves the content up: -3 * 10 becomes +30. The sideways step below
  // keeps its sign, so -2 * 10 takes the offset from 30 to 10.
  EXPECT_NEAR(Y(), 30, 0.01);
  // A sideways wheel on a vertical-only list scrolls vertically.
  InputSimulator::Enqueue(InputFrame().Scroll(-2, 0));
  Player::Step();
  EXPECT_NEAR(Y(), 10, 0.5);
}

TEST_F(ScrollRectTest, AWheelStepPastTheEndSpringsBackThreeTimesSlowerInItsFrame) {
  scroll_->scrollSensitivity(10);
  InputSimulator::Enqueue(InputFrame().MouseMove(300, 300).Scroll(0, 3));
  Player::Step();
  float speed = 0;
  // The wheel puts the content at -30, past the top, and the spring already acts in that same
  // frame. Computed after the step so that it uses that frame's delta time.
  float expected =
      Mathf::SmoothDamp(-30.0f, 0.0f, speed, 3 * scroll_->elasticity(), Mathf::Infinity, Time::unscaledDeltaTime());
  EXPECT_NEAR(Y(), expected, 1e-3);
  // The frames after take the plain smoothing time.
  float y = Y();
  // Position and speed are taken before the step because the spring continues from both.
  // SmoothDamp also overwrites the speed passed to it, so it works on this copy.
  float v = scroll_->velocity().y;
  Player::Step();
  expected = Mathf::SmoothDamp(y, 0.0f, v, scroll_->elasticity(), Mathf::Infinity, Time::unscaledDeltaTime());
  EXPECT_NEAR(Y(), expected, 1e-3);
}

TEST_F(ScrollRectTest, NestedScrollRectsTheInnerOneTakesItsDrags) {
  scroll_->inertia(false);
  ScrollRect* inner = MakeScroll(content_, 0, 0, 400, 200, 1200, 200);
  inner->content()->anchorMin(Vector2(0, 1));
  inner->vertical(false);
  inner->inertia(false);
  RectTransform* innerRt = inner->rectTransform();
  innerRt->anchorMin(Vector2(0, 1));
  innerRt->anchorMax(Vector2(0, 1));
  innerRt->pivot(Vector2(0, 1));
  innerRt->anchoredPosition(Vector2(0, 0));  // the top 200 of the view: y 400 to 600 on screen
  StepFrames(1);
  Touch(TouchPhase::Began, 400, 500);
  Touch(TouchPhase::Moved, 380, 500);
  Touch(TouchPhase::Moved, 280, 520);
  Touch(TouchPhase::Ended, 280, 520);
  // The drag begins at x 380 and ends at 280, hence -100. The 20 of upward movement is not handed
  // to the outer view, which stays at 0.
  EXPECT_NEAR(inner->content()->anchoredPosition().x, -100, 0.01);
  EXPECT_NEAR(Y(), 0, 0.01);
  // Below the inner list the outer one drags.
  Drag(300, 150, 350, 20);
  // Begins at 170 after the first step and ends at 350, so 180.
  EXPECT_NEAR(Y(), 180, 0.01);
}

TEST_F(ScrollRectTest, HandlersCanBeCalledFromOutsideAndIgnoreOtherButtons) {
  scroll_->inertia(false);
  PointerEventData e;
  e.position = Vector2(300, 300);
  e.button = PointerEventData::Right;
  scroll_->OnBeginDrag(e);
  e.position = Vector2(300, 400);
  scroll_->OnDrag(e);
  // The right button must not even begin a drag, or this move of 100 would show.
  EXPECT_FLOAT_EQ(Y(), 0);
  e.button = PointerEventData::Left;
  e.position = Vector2(300, 300);
  scroll_->OnBeginDrag(e);
  e.position = Vector2(300, 420);
  scroll_->OnDrag(e);
  // Called directly, the drag starts at the position given to OnBeginDrag with no step lost: 420 -
  // 300 = 120.
  EXPECT_NEAR(Y(), 120, 0.01);
  scroll_->OnEndDrag(e);
  EXPECT_FALSE(scroll_->dragging());
}

}  // namespace
