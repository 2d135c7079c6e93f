#include "ui/LoopScrollRect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "LoopListTestSupport.h"
#include "platform/engine/Mathf.h"
#include "platform/engine/Time.h"
#include "ui/KivLoopScrollRect.h"

using namespace engine;
using Ext::UI::LoopGrid::LoopHorizontalScrollRect;
using Ext::UI::LoopGrid::LoopVerticalScrollRect;

namespace {

class LoopScrollRectTest : public looptest::LoopListFixture {
 protected:
  // Every shown index is within the data and appears once.
  void ExpectDistinctWithin(int32_t count) {
    std::vector<int32_t> shown = Shown();
    std::set<int32_t> seen;
    for (int32_t i : shown) {
      EXPECT_GE(i, 0);
      EXPECT_LT(i, count);
      EXPECT_TRUE(seen.insert(i).second) << "index " << i << " twice";
    }
  }
  // Consecutive indices from `first`.
  void ExpectRun(int32_t first) {
    std::vector<int32_t> shown = Shown();
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], first + static_cast<int32_t>(i)) << i;
  }
};

TEST_F(LoopScrollRectTest, FreshListFillsTheViewAndAnnouncesObjectsBeforeRendering) {
  auto* list = MakeList<LoopVerticalScrollRect>(true);
  list->InitLoopRect();
  Track(list);
  list->SetItemCount(100);
  EXPECT_TRUE(Shown().empty());  // the count alone shows nothing
  list->ReFill(0);
  StepFrames(10);
  // The first item makes the pool create two objects before the first render.
  ASSERT_GE(instances_.size(), 2u);
  EXPECT_EQ(renders_.front(), 0);
  ExpectRun(0);
  // The view (500) plus the threshold (100) at the far end.
  EXPECT_GE(content_->childCount(), 5);
  EXPECT_LE(content_->childCount(), 7);
  EXPECT_TRUE(list->IsFullFill());
  EXPECT_EQ(list->GetItemTypeEnd(), content_->childCount());
}

TEST_F(LoopScrollRectTest, DraggingRecyclesItemsWithinTheData) {
  auto* list = MakeList<LoopVerticalScrollRect>(true);
  list->InitLoopRect();
  Track(list);
  list->SetItemCount(100);
  list->ReFill(0);
  StepFrames(10);
  size_t made = instances_.size();
  for (int i = 0; i < 5; ++i) DragY(300, 150, 400, 8);
  StepFrames(120);  // inertia runs out
  EXPECT_GT(list->itemTypeStart, 10);
  ExpectRun(list->itemTypeStart);
  ExpectDistinctWithin(100);
  EXPECT_LE(content_->childCount(), 8);
  // Recycling, not creating: only a few objects beyond the first fill.
  EXPECT_LE(instances_.size(), made + 3);
  // Back past the start: the list stops at entry 0 and springs back.
  for (int i = 0; i < 12; ++i) DragY(300, 550, -400, 8);
  StepFrames(180);
  EXPECT_EQ(list->itemTypeStart, 0);
  ExpectRun(0);
  EXPECT_NEAR(content_->anchoredPosition().y, 0, 1.0);
}

TEST_F(LoopScrollRectTest, ElasticOvershootFollowsTheRubberFormula) {
  auto* list = MakeList<LoopVerticalScrollRect>(true);
  list->InitLoopRect();
  list->SetItemCount(100);
  list->inertia(false);
  list->ReFill(0);
  StepFrames(10);
  Touch(TouchPhase::Began, 300, 400);
  Touch(TouchPhase::Moved, 300, 390);
  Touch(TouchPhase::Moved, 300, 290);  // 100 past the start
  EXPECT_NEAR(content_->anchoredPosition().y, -(1 - 1 / 1.11) * 500, 0.05);
  list->rubberScale = 2;
  Touch(TouchPhase::Moved, 300, 291);
  Touch(TouchPhase::Moved, 300, 290);
  EXPECT_NEAR(content_->anchoredPosition().y, -2 * (1 - 1 / 1.11) * 500, 0.1);
  Touch(TouchPhase::Ended, 300, 290);
}

TEST_F(LoopScrollRectTest, JumpNearTheEndShowsTheLastEntriesAndFillsBackwards) {
  auto* list = MakeList<LoopVerticalScrollRect>(true);
  list->InitLoopRect();
  Track(list);
  list->SetItemCount(100);
  list->GotoIndex(98);
  std::vector<int32_t> shown = Shown();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), 99);
  EXPECT_EQ(list->itemTypeEnd, 100);
  EXPECT_LE(list->itemTypeStart, 95);  // five items of 100 fill the view of 500
  ExpectRun(list->itemTypeStart);
  // A jump past the data shows the end, never an index outside it.
  list->GotoIndex(500);
  ExpectDistinctWithin(100);
  EXPECT_EQ(Shown().back(), 99);
  list->GotoIndex(-5);
  EXPECT_EQ(Shown().front(), 0);
  for (int32_t r : renders_) {
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 100);
  }
}

TEST_F(LoopScrollRectTest, GotoBottomPlacesTheEndAtTheViewsEndWithPadding) {
  auto* list = MakeList<LoopVerticalScrollRect>(true, 1, 10);
  auto* lg = content_->GetComponent<ui::VerticalLayoutGroup>();
  lg->padding(ui::RectOffset{0, 0, 20, 30});
  list->InitLoopRect();
  Track(list);
  list->SetItemCount(50);
  auto* widget = KivUI::KivLoopVScrollRect::Create(list->gameObject());
  ASSERT_NE(widget, nullptr);
  widget->MoveEnd();
  EXPECT_TRUE(widget->IsEnd());
  EXPECT_EQ(Shown().back(), 49);
  EXPECT_EQ(list->itemTypeStart, Shown().front());
  // Five rows of 110 reach the view's 500; the content is 5 x 100 + 4 x 10 + 50 of padding.
  StepFrames(1);
  EXPECT_NEAR(content_->anchoredPosition().y, 590 - 500, 0.01);
  Canvas::ForceUpdateCanvases();
  EXPECT_NEAR(content_->rect().height - content_->anchoredPosition().y, 500, 1.0);
}

TEST_F(LoopScrollRectTest, BothKindsGoToTheEndAlongTheirOwnAxis) {
  // The same list on either axis: rows of 100 with spacing 10, padding 20 before and 30 after.
  for (bool vertical : {true, false}) {
    Ext::UI::LoopGrid::LoopScrollRect* list = nullptr;
    if (vertical) {
      list = MakeList<LoopVerticalScrollRect>(true, 1, 10);
      content_->GetComponent<ui::VerticalLayoutGroup>()->padding(ui::RectOffset{0, 0, 20, 30});
    } else {
      list = MakeList<LoopHorizontalScrollRect>(false, 1, 10);
      content_->GetComponent<ui::HorizontalLayoutGroup>()->padding(ui::RectOffset{20, 30, 0, 0});
    }
    list->InitLoopRect();
    EXPECT_EQ(list->directionSign, vertical ? -1 : 1);
    Track(list);
    list->SetItemCount(50);
    list->GotoBottom();
    EXPECT_EQ(Shown().back(), 49) << vertical;
    EXPECT_EQ(list->GetItemTypeEnd(), 50) << vertical;
    // Five rows of 110 reach the view's 500; the content is 590 long.
    const int axis = vertical ? 1 : 0;
    EXPECT_NEAR(content_->anchoredPosition()[axis], vertical ? 90 : -90, 0.01) << vertical;
    EXPECT_EQ(content_->anchoredPosition()[1 - axis], 0) << vertical;
    StepFrames(1);
    Canvas::ForceUpdateCanvases();
    EXPECT_TRUE(list->IsFullFill()) << vertical;
    const float length = vertical ? content_->rect().height : content_->rect().width;
    EXPECT_NEAR(length - std::fabs(content_->anchoredPosition()[axis]), 500, 1.0) << vertical;
    Object::Destroy(list->gameObject());
    StepFrames(1);
  }
}

TEST_F(LoopScrollRectTest, ShrinkingAtTheEndThenRefreshingStaysWithinTheData) {
  auto* list = MakeList<LoopVerticalScrollRect>(true);
  list->InitLoopRect();
  Track(list);
  list->SetItemCount(100);
  list->GotoBottom();
  StepFrames(3);
  ASSERT_EQ(Shown().back(), 99);
  int32_t children = content_->childCount();
  list->SetItemCount(3);
  renders_.clear();
  list->RefreshLoopRect(true);
  ExpectRun(0);
  EXPECT_EQ(content_->childCount(), 3);
  std::vector<int32_t> want = {0, 1, 2};
  EXPECT_EQ(renders_, want);
  (void)children;
  list->SetItemCount(60);
  list->GotoBottom();
  list->SetItemCount(58);
  renders_.clear();
  list->RefreshLoopRect(true);
  ExpectDistinctWithin(58);
  std::set<int32_t> once(renders_.begin(), renders_.end());
  EXPECT_EQ(once.size(), renders_.size());
}

TEST_F(LoopScrollRectTest, EmptyListCreatesNothingAndDoesNotMove) {
  auto* list = MakeList<LoopVerticalScrollRect>(true);
  list->InitLoopRect();
  Track(list);
  list->ReFill(0);
  StepFrames(3);
  DragY(300, 150, 300, 5);
  StepFrames(3);
  EXPECT_TRUE(instances_.empty());
  EXPECT_EQ(content_->childCount(), 0);
  EXPECT_FLOAT_EQ(content_->anchoredPosition().y, 0);
  EXPECT_EQ(list->GetItemTypeEnd(), 0);
  EXPECT_EQ(list->GetTotalCount(), 0);
}

TEST_F(LoopScrollRectTest, GridJumpLandsOnTheRowAndSizesCountPerRow) {
  auto* list = MakeList<LoopVerticalScrollRect>(true, 4);
  list->InitLoopRect();
  Track(list);
  list->SetItemCount(100);
  list->GotoIndex(10);
  std::vector<int32_t> shown = Shown();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), 8);  // the row holding 10 starts at 8
  // Five rows fill the view of 500: 20 items, not 5.
  EXPECT_EQ(static_cast<int32_t>(shown.size()), 20);
  ExpectRun(8);
  list->GotoBottom();
  EXPECT_EQ(Shown().back(), 99);
  EXPECT_EQ(list->itemTypeStart % 4, 0);
}

TEST_F(LoopScrollRectTest, LargeItemRaisesTheThreshold) {
  auto* list = MakeList<LoopVerticalScrollRect>(true);
  list->itemTemplate->GetComponent<RectTransform>()->sizeDelta(Vector2(400, 150));
  list->InitLoopRect();
  list->SetItemCount(10);
  list->ReFill(0);
  StepFrames(2);
  EXPECT_FLOAT_EQ(list->threshold, 165);
}

TEST_F(LoopScrollRectTest, WrongGridConstraintIsLoggedWithTheSameWording) {
  auto* list = MakeList<LoopVerticalScrollRect>(true, 3);
  content_->GetComponent<ui::GridLayoutGroup>()->constraint(ui::GridLayoutGroup::Constraint::FixedRowCount);
  list->InitLoopRect();
  EXPECT_TRUE(Debug::RecentContains("[LoopVerticalScrollRect] unsupported GridLayoutGroup constraint", LogType::Error));
  content_->GetComponent<ui::GridLayoutGroup>()->constraint(ui::GridLayoutGroup::Constraint::Flexible);
  list->SetItemCount(5);
  list->ReFill(0);
  StepFrames(2);
  EXPECT_TRUE(Debug::RecentContains("[LoopScrollRect] Flexible not supported yet", LogType::Warning));
}

TEST_F(LoopScrollRectTest, HorizontalListFillsTheWholeViewNearTheEnd) {
  auto* list = MakeList<LoopHorizontalScrollRect>(false);
  list->InitLoopRect();
  Track(list);
  list->SetItemCount(30);
  list->ReFill(0);
  StepFrames(10);
  ExpectRun(0);
  EXPECT_GE(content_->childCount(), 5);
  list->GotoIndex(27);
  StepFrames(10);
  std::vector<int32_t> shown = Shown();
  EXPECT_EQ(shown.back(), 29);
  // Five items of 100 cover the view of 500.
  EXPECT_GE(static_cast<int32_t>(shown.size()), 5);
  ExpectDistinctWithin(30);
  list->GotoTop();
  StepFrames(10);
  DragX(300, 500, -300, 6);
  StepFrames(120);
  EXPECT_GT(list->itemTypeStart, 0);
  ExpectRun(list->itemTypeStart);
  ExpectDistinctWithin(30);
}

TEST_F(LoopScrollRectTest, NormalisedPositionMeasuresTheWholeList) {
  auto* list = MakeList<LoopVerticalScrollRect>(true);
  list->InitLoopRect();
  list->SetItemCount(100);
  list->ReFill(0);
  StepFrames(10);
  EXPECT_NEAR(list->verticalNormalizedPosition(), 0, 1e-3);
  list->GotoBottom();
  StepFrames(2);
  EXPECT_NEAR(list->verticalNormalizedPosition(), 1, 0.02);
  // A list that fits in the view reads 0 or 1.
  list->SetItemCount(2);
  list->GotoTop();
  StepFrames(5);
  float h = list->horizontalNormalizedPosition();
  EXPECT_TRUE(h == 0.0f || h == 1.0f);
}

TEST_F(LoopScrollRectTest, JumpThatClosesAGapLeavesNoInertia) {
  auto* list = MakeList<LoopVerticalScrollRect>(true);
  list->InitLoopRect();
  list->SetItemCount(100);
  list->ReFill(0);
  StepFrames(10);
  // Pull past the start and let go: the spring returns, then nothing moves.
  DragY(300, 400, -150, 5);
  StepFrames(2);
  list->GotoIndex(0);
  StepFrames(90);
  EXPECT_EQ(list->velocity().y, 0);
  float y = content_->anchoredPosition().y;
  StepFrames(30);
  EXPECT_FLOAT_EQ(content_->anchoredPosition().y, y);
}

TEST_F(LoopScrollRectTest, ClampedListAtRestBeyondItsStartComesBack) {
  // No velocity, no inertia: the frame still brings the content back within the view.
  auto* list = MakeList<LoopVerticalScrollRect>(true);
  list->InitLoopRect();
  list->SetItemCount(100);
  list->inertia(false);
  list->movementType(LoopVerticalScrollRect::MovementType::Clamped);
  list->ReFill(0);
  StepFrames(10);
  content_->anchoredPosition(Vector2(0, -40));
  StepFrames(1);
  EXPECT_NEAR(content_->anchoredPosition().y, 0, 1e-3);
  EXPECT_EQ(list->velocity().y, 0);
}

TEST_F(LoopScrollRectTest, GapsOfAThousandthOrLessAtAnEndAreNotSprungBack) {
  struct Case {
    float y;     // the content's position past the start
    bool moves;  // whether the elastic return runs
  };
  for (const Case& c : {Case{-0.0005f, false}, Case{-0.5f, true}}) {
    auto* list = MakeList<LoopVerticalScrollRect>(true);
    list->InitLoopRect();
    list->SetItemCount(100);
    list->ReFill(0);
    StepFrames(10);
    int changes = 0;
    list->onValueChanged().AddListener([&](Vector2) { ++changes; });
    content_->anchoredPosition(Vector2(0, c.y));
    const float placed = content_->anchoredPosition().y;
    StepFrames(1);
    changes = 0;
    StepFrames(30);
    if (c.moves) {
      EXPECT_NEAR(content_->anchoredPosition().y, 0, 1e-3) << c.y;
      EXPECT_GT(changes, 0) << c.y;
    } else {
      EXPECT_EQ(content_->anchoredPosition().y, placed);
      EXPECT_EQ(changes, 0) << c.y;
    }
    Object::Destroy(list->gameObject());
    StepFrames(1);
  }
}

TEST_F(LoopScrollRectTest, WheelPastTheStartSpringsBackWithTheListsOwnSmoothingTime) {
  auto* list = MakeList<LoopVerticalScrollRect>(true);
  list->InitLoopRect();
  list->SetItemCount(100);
  list->scrollSensitivity(10);
  list->ReFill(0);
  StepFrames(10);
  ASSERT_FLOAT_EQ(content_->anchoredPosition().y, 0);
  // The wheel puts the content 30 past the start; the same frame's spring starts at once,
  // with the list's elasticity as smoothing time (no slower spring after a wheel step).
  InputSimulator::Enqueue(InputFrame().MouseMove(300, 300).Scroll(0, 3));
  Player::Step();
  float speed = 0;
  float expected =
      Mathf::SmoothDamp(-30.0f, 0.0f, speed, list->elasticity(), Mathf::Infinity, Time::unscaledDeltaTime());
  EXPECT_NEAR(content_->anchoredPosition().y, expected, 1e-3);
  EXPECT_NEAR(list->velocity().y, speed, 1e-2);
}

}  // namespace

namespace {

class LoopScrollRectLayoutTest : public looptest::LoopListFixture {
 protected:
  // The shown items are consecutive indices.
  void ExpectRunOf(const char* what) {
    std::vector<int32_t> shown = Shown();
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i], shown[0] + static_cast<int32_t>(i)) << what;
  }
};

TEST_F(LoopScrollRectLayoutTest, TheFirstFrameAfterAJumpOrRefillReadsTheNewContentSize) {
  // A list that has laid out once, then jumps and refills to places where the content's size
  // changes: the frame after each sees the new size, so no shown item is returned and made
  // again, and the content comes to rest on a row and stays there.
  auto* list = MakeList<LoopVerticalScrollRect>(true);
  list->InitLoopRect();
  Track(list);
  list->SetItemCount(100);
  list->GotoIndex(0);
  StepFrames(3);
  struct Step {
    const char* what;
    std::function<void()> go;
  };
  for (const Step& s : {Step{"jump", [&] { list->GotoIndex(50); }}, Step{"jump back", [&] { list->GotoIndex(3); }},
                        Step{"refill near the end", [&] { list->ReFill(96); }},
                        Step{"refill at the start", [&] { list->ReFill(0); }}}) {
    s.go();
    const std::vector<int32_t> before = Shown();
    renders_.clear();
    StepFrames(1);
    const std::set<int32_t> made(renders_.begin(), renders_.end());
    EXPECT_EQ(made.size(), renders_.size()) << s.what << ": an item made twice";
    for (int32_t i : before) EXPECT_FALSE(made.count(i)) << s.what << ": " << i << " was returned and made again";
    ExpectRunOf(s.what);
    // Where the content springs back from a gap, it comes to rest within a few seconds.
    StepFrames(120);
    ExpectRunOf(s.what);
    const float y = content_->anchoredPosition().y;
    EXPECT_NEAR(y - 100 * std::round(y / 100), 0, 0.01) << s.what << " rests on a row, at " << y;
    renders_.clear();
    StepFrames(5);
    EXPECT_NEAR(content_->anchoredPosition().y, y, 0.01) << s.what << " stays put";
    EXPECT_TRUE(renders_.empty()) << s.what << ": items still change";
  }
}

}  // namespace
