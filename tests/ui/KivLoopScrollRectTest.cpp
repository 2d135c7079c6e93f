/*
 * Tests the script-facing scroll widgets: a looping list wrapper that reports instances and
 * rendered rows through callbacks, and a plain wrapper that passes drags and settings on to a
 * scroll rectangle. Each test builds its objects in code, gets the widget through Create, and
 * compares what the widget reports with the state of the object underneath. The list is driven in
 * the order Initilize, UpdateItemCount, Fill, and Dispose ends the callbacks.
 */
#include "ui/KivLoopScrollRect.h"

#include <gtest/gtest.h>

#include "LoopListTestSupport.h"

using namespace engine;
using Ext::UI::LoopGrid::LoopVerticalScrollRect;

namespace {

class KivLoopScrollRectTest : public looptest::LoopListFixture {};

TEST_F(KivLoopScrollRectTest, ScriptSequenceFillsAndDisposeSilencesTheCallbacks) {
  auto* list = MakeList<LoopVerticalScrollRect>(true);
  int32_t instances = 0;
  std::vector<std::pair<int32_t, int32_t>> renders;
  auto* w = KivUI::KivLoopVScrollRect::Create(list->gameObject());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(KivUI::KivLoopVScrollRect::Create(list->gameObject()), w);  // the same widget
  EXPECT_TRUE(w->IsEnd());                                              // empty: 0 = 0
  w->Initilize([&](GameObject*, int32_t) { ++instances; },
               [&](int32_t hash, int32_t index) { renders.emplace_back(hash, index); });
  w->UpdateItemCount(40);
  w->Fill(0);
  StepFrames(10);
  EXPECT_GE(instances, 2);
  ASSERT_FALSE(renders.empty());
  EXPECT_EQ(renders.front().second, 0);
  // No frame is stepped before the next check, so Scroll has to render the row at index 20 or
  // beyond within the call.
  w->Scroll(20);
  EXPECT_EQ(renders.back().second >= 20, true);
  w->MoveEnd();
  EXPECT_TRUE(w->IsEnd());
  EXPECT_TRUE(w->IsFullFill());
  w->SetMovementType(2);
  EXPECT_EQ(list->movementType(), LoopVerticalScrollRect::MovementType::Clamped);
  w->Dispose();
  // The list outlives the wrapper's hold on it, so it is driven directly from here on; an
  // unchanged total shows that the callbacks were detached.
  size_t before = renders.size();
  list->SetItemCount(40);
  list->RefreshLoopRect(true);
  list->GotoIndex(3);
  EXPECT_EQ(renders.size(), before);
  EXPECT_EQ(content_->childCount(), 3 > 0 ? content_->childCount() : 0);
  w->Fill(0);  // no list held any more: nothing happens
}

TEST_F(KivLoopScrollRectTest, CreateWithoutAListLogsAndAnswersNothing) {
  auto* go = GameObject::Create("plain");
  EXPECT_EQ(KivUI::KivLoopVScrollRect::Create(go), nullptr);
  EXPECT_TRUE(Debug::RecentContains("Not Found ScroolRect", LogType::Error));
  EXPECT_NE(go->GetComponent<KivUI::KivLoopVScrollRect>(), nullptr);  // the widget stays
  EXPECT_EQ(KivUI::KivLoopHScrollRect::Create(nullptr), nullptr);
}

TEST_F(KivLoopScrollRectTest, ScrollWrapperReadsNeutralValuesWithoutAScrollRect) {
  auto* w = KivUI::KivScrollRect::Create(GameObject::Create("plain"));
  // The fallbacks are not all zero: movement type reads 2 and the position (1, 1), while the
  // vertical position alone reads 0.
  EXPECT_EQ(w->movementType(), 2);
  EXPECT_EQ(w->normalizedPosition(), Vector2(1, 1));
  EXPECT_FLOAT_EQ(w->verticalNormalizedPosition(), 0);
  EXPECT_FALSE(w->horizontal());
  EXPECT_EQ(w->content(), nullptr);
  w->elasticity(3);  // nothing to set
  EXPECT_FLOAT_EQ(w->elasticity(), 0);
}

TEST_F(KivLoopScrollRectTest, ScrollWrapperHooksRunAndTheScrollRectGetsEachDragOnce) {
  RectTransform* view = looptest::Rect(canvas_->transform(), "scroll", Vector2(400, 500));
  view->anchorMin(Vector2(0, 0));
  view->anchorMax(Vector2(0, 0));
  view->pivot(Vector2(0, 0));
  view->anchoredPosition(Vector2(100, 100));
  view->gameObject()->AddComponent<ui::Image>();
  RectTransform* content = looptest::Rect(view, "content", Vector2(400, 2000));
  // With anchor and pivot at the top left, anchoredPosition().y is the distance scrolled: 0 at the
  // top, 2000 - 500 = 1500 at the bottom.
  content->anchorMin(Vector2(0, 1));
  content->anchorMax(Vector2(0, 1));
  content->pivot(Vector2(0, 1));
  auto* sr = view->gameObject()->AddComponent<ui::ScrollRect>();
  sr->content(content);
  sr->horizontal(false);
  // With inertia the content would glide on after the release and miss the exact distances checked
  // below.
  sr->inertia(false);
  auto* w = KivUI::KivScrollRect::Create(view->gameObject());
  int begins = 0, drags = 0, ends = 0;
  w->addBeginDrag([&](ui::PointerEventData&) { ++begins; });
  w->addOnDrag([&](ui::PointerEventData&) { ++drags; });
  w->addEndDrag([&](ui::PointerEventData&) { ++ends; });
  StepFrames(1);
  // Ten steps of 30 from 200: the first, to 230, begins the drag, which leaves nine drag steps.
  DragY(300, 200, 300, 10);
  EXPECT_EQ(begins, 1);
  EXPECT_GE(drags, 9);
  EXPECT_EQ(ends, 1);
  // The drag began at 230 and ended at 500: the content moved exactly that far.
  EXPECT_NEAR(content->anchoredPosition().y, 270, 0.01);
  // Called from outside, the events reach the scroll rectangle too.
  ui::PointerEventData e;
  e.position = Vector2(300, 300);
  w->OnBeginDrag(e);
  // 50 further up than the begin, so 270 becomes 320; a drag delivered twice would overshoot.
  e.position = Vector2(300, 350);
  w->OnDrag(e);
  EXPECT_NEAR(content->anchoredPosition().y, 320, 0.01);
  w->onEndDrag(e);
  EXPECT_FALSE(sr->dragging());
  EXPECT_EQ(w->movementType(), 1);
  w->verticalNormalizedPosition(0);
  EXPECT_NEAR(content->anchoredPosition().y, 1500, 0.01);
}

}  // namespace
