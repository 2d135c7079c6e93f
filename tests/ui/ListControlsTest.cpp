/*
 * Runs the scrolling lists, the paged carousel and the stacking grids on a real canvas and checks
 * the positions, sizes and callback reports they produce. The lists make a fixed number of copies
 * of an item and move or restack them, telling the caller through a callback which copy shows
 * which entry. Tests follow the same path: build the view and list, set the control up, refresh,
 * then scroll or touch and step frames. Stepping matters because scrolling is picked up, and
 * replaced copies go away, only as frames pass. Distances are canvas units, with y falling below
 * the top of a list.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "LoopListTestSupport.h"
#include "ui/EventListener.h"
#include "ui/InfiniteScroll.h"
#include "ui/KivBaseGrid.h"
#include "ui/PageScrollControl.h"
#include "ui/SortScroll.h"

using namespace engine;
using namespace KivUI;

namespace {

// View has to run before Item, because items are hung under list_ and that is null until View has
// built it. A further call to View replaces list_, so a test that loops over several views works
// on the newest one.
class ListControlsTest : public looptest::LoopListFixture {
 protected:
  // A view of w x h at (100, 100) with an engine scroll rect, and the list object under it.
  RectTransform* View(float w, float h, bool vertical) {
    RectTransform* view = looptest::Rect(canvas_->transform(), "view", Vector2(w, h));
    view->anchorMin(Vector2(0, 0));
    view->anchorMax(Vector2(0, 0));
    view->pivot(Vector2(0, 0));
    view->anchoredPosition(Vector2(100, 100));
    view->gameObject()->AddComponent<ui::Image>();
    auto* sr = view->gameObject()->AddComponent<ui::ScrollRect>();
    sr->vertical(vertical);
    sr->horizontal(!vertical);
    list_ = looptest::Rect(view, "list", Vector2(w, h));
    sr->content(list_);
    return view;
  }
  GameObject* Item(Vector2 size) {
    RectTransform* item = looptest::Rect(list_, "item", size);
    item->gameObject()->AddComponent<ui::Image>();
    return item->gameObject();
  }
  RectTransform* list_ = nullptr;
};

// A report as the callback receives it: wrap is the number of the copy and real the number of the
// entry it shows, both counted from 1.
struct Report {
  int32_t wrap, real;
};

TEST_F(ListControlsTest, LimitListReportsOneBasedAndRecyclesWithinTheData) {
  View(400, 500, true);
  auto* c = LimitScrollControl::Create(list_->gameObject());
  ASSERT_NE(c, nullptr);
  std::vector<Report> reports;
  int inits = 0;
  // Nine copies serve twenty entries. The view shows five items of 100 at a time, so some copies
  // always wait outside it.
  c->Initilize(
      Item(Vector2(400, 100)), 9, 20, [&](GameObject*) { ++inits; },
      [&](int32_t w, int32_t r, GameObject*) {
        reports.push_back({w, r});
      });
  EXPECT_EQ(inits, 9);
  EXPECT_NEAR(list_->rect().height, 2000, 0.01);  // pitch 100 x 20 entries
  EXPECT_TRUE(reports.empty());                   // no data until refresh
  c->refresh();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front().wrap, 1);
  EXPECT_EQ(reports.front().real, 1);
  reports.clear();
  // A scroll of 250 moves the first copy once and reports list position 9 (1-based 10).
  list_->anchoredPosition(Vector2(list_->anchoredPosition().x, 250));
  StepFrames(1);
  // Copy 1 leaves entry 1 and takes entry 10, the next after the nine laid out at first. The other
  // eight copies stay where they are and report nothing.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wrap, 1);
  EXPECT_EQ(reports[0].real, 10);
  // A long jump past the end never reports beyond the 20 entries.
  reports.clear();
  list_->anchoredPosition(Vector2(list_->anchoredPosition().x, 50000));
  StepFrames(1);
  for (const Report& r : reports) EXPECT_LE(r.real, 20);
  // And back past the start: nothing below entry 1.
  reports.clear();
  list_->anchoredPosition(Vector2(list_->anchoredPosition().x, -300));
  StepFrames(1);
  ASSERT_FALSE(reports.empty());
  for (const Report& r : reports) EXPECT_GE(r.real, 1);
}

TEST_F(ListControlsTest, LimitListJumpsStopAtTheEndAndASecondSetUpDoesNotDuplicate) {
  View(400, 500, true);
  auto* c = LimitScrollControl::Create(list_->gameObject());
  GameObject* item = Item(Vector2(400, 100));
  // Both callbacks may be null; the copies are still made and the list still gets its height.
  c->Initilize(item, 9, 20, nullptr, nullptr);
  c->MoveByStep(0);
  EXPECT_FLOAT_EQ(list_->anchoredPosition().y, 0);
  c->MoveByStep(100);
  // Step 100 lies beyond the twenty entries, so the list stops with its end at the end of the
  // view: a content of 2000 less a view of 500 gives 1500.
  EXPECT_NEAR(list_->anchoredPosition().y, 2000 - 500, 0.01);
  int copies = list_->childCount();
  std::vector<Report> reports;
  // Sets up the same list again with the same item. The child count includes the item itself, so
  // an equal count means the old copies were replaced, not joined.
  c->Initilize(item, 9, 20, nullptr, [&](int32_t w, int32_t r, GameObject*) { reports.push_back({w, r}); });
  StepFrames(1);  // the first set's copies go at the end of the frame
  EXPECT_EQ(list_->childCount(), copies);
  reports.clear();
  c->refresh();
  std::set<int32_t> wraps;
  // Inserting fails on a copy number seen before, so copies left from the first set-up would show
  // up as repeats.
  for (const Report& r : reports) EXPECT_TRUE(wraps.insert(r.wrap).second);
  // The second set-up must replace the update handler as well. With two handlers, each move of a
  // copy would be reported twice.
  EXPECT_EQ(c->scroll()->onUpdateItem.size(), 1u);
  EXPECT_EQ(c->getOutPosition(), Vector2(100000000, 100000000));
  // The pitch was fixed at the first use.
  c->setSpaceing(50);
  c->Max(10);
  // Ten entries at the old pitch of 100 give 1000. Had the new spacing of 50 been taken in, the
  // height would be 1500.
  EXPECT_NEAR(list_->rect().height, 1000, 0.01);
}

TEST_F(ListControlsTest, ParkedCopiesComeBackOnALaterRefresh) {
  View(400, 500, true);
  auto* c = LimitScrollControl::Create(list_->gameObject());
  std::vector<Report> reports;
  std::vector<GameObject*> copies;
  // More copies than entries: nine for three. The copies are collected through the init callback
  // so that the test can move them itself.
  c->Initilize(
      Item(Vector2(400, 100)), 9, 3, [&](GameObject* go) { copies.push_back(go); },
      [&](int32_t w, int32_t r, GameObject*) {
        reports.push_back({w, r});
      });
  // Moves every copy to the far-off parking position, as a caller does to hide one.
  for (GameObject* go : copies) go->GetComponent<RectTransform>()->anchoredPosition(c->getOutPosition());
  reports.clear();
  c->refresh();
  // All nine copies report, although there are only three entries, so a parked copy gets the
  // chance to be shown again.
  ASSERT_EQ(reports.size(), 9u);
  EXPECT_EQ(reports.front().real, 1);
  // The parking position is 100000000 away, so anything under 1000 means that the copy is back in
  // the list's own range.
  EXPECT_LT(std::fabs(copies[0]->GetComponent<RectTransform>()->anchoredPosition().y), 1000);
}

TEST_F(ListControlsTest, SortedListStacksUnparkedCopiesAndParksOnRequest) {
  View(400, 500, true);
  auto* c = SortScrollControl::Create(list_->gameObject());
  std::vector<GameObject*> copies;
  std::vector<Report> reports;
  int n = 0;
  c->Initilize(
      Item(Vector2(400, 100)), 4,
      [&](GameObject* go) {
        copies.push_back(go);
        auto* rt = go->GetComponent<RectTransform>();
        // The copies become 50, 100, 150 and 200 high, so that each position shows which copies
        // were stacked before it.
        rt->sizeDelta(Vector2(400, 50.0f * static_cast<float>(++n)));
        // The next two lines pin the limit: an x of 1000000 counts as parked, while 999999 is
        // still an ordinary position that the stacking overwrites.
        if (n == 2) rt->anchoredPosition(Vector2(1000000, 0));  // parked
        if (n == 3) rt->anchoredPosition(Vector2(999999, 0));   // still stacks
      },
      [&](int32_t w, int32_t r, GameObject*) {
        reports.push_back({w, r});
      });
  ASSERT_EQ(copies.size(), 4u);
  EXPECT_FLOAT_EQ(copies[0]->GetComponent<RectTransform>()->anchoredPosition().y, 0);
  // The parked second copy takes up no room, so the third follows the first at -50 and the fourth
  // follows at -(50 + 150) = -200.
  EXPECT_FLOAT_EQ(copies[2]->GetComponent<RectTransform>()->anchoredPosition().y, -50);
  EXPECT_FLOAT_EQ(copies[3]->GetComponent<RectTransform>()->anchoredPosition().y, -200);
  EXPECT_NEAR(list_->rect().height, 50 + 150 + 200, 0.01);
  c->refresh();
  // Parking affects only the stacking: the parked copy is still reported on a refresh.
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports[0].wrap, 1);
  EXPECT_EQ(reports[0].real, 1);
  // A full refresh parks the view for a frame and ends at normalised position 0.
  RectTransform* view = dynamic_cast<RectTransform*>(list_->parent());
  Vector2 home = view->anchoredPosition();
  c->refreshAll();
  // The view itself, not the list, is moved away for the frame, so its own position has to be
  // remembered and put back.
  EXPECT_EQ(view->anchoredPosition(), c->getOutPosition());
  StepFrames(1);
  EXPECT_EQ(view->anchoredPosition(), home);
  EXPECT_NEAR(view->GetComponent<ui::ScrollRect>()->verticalNormalizedPosition(), 0, 1e-3);
  // Inactive: MoveByStep changes nothing.
  list_->anchoredPosition(Vector2(0, 0));
  list_->gameObject()->SetActive(false);
  c->MoveByStep(0);
  StepFrames(2);
  EXPECT_FLOAT_EQ(list_->anchoredPosition().y, 0);
}

TEST_F(ListControlsTest, LimitAndSortedListsShareTheirSetUp) {
  // Both facades: the list and its item hang from their top-left corner, the parent's scroll
  // rect moves the list along its axis only, the copies are named by their number, a second
  // set-up replaces them, and Destory takes both components away.
  struct Kind {
    // One row for each facade. The functions hide the different Initilize signatures, so the
    // checks in the loop can be the same for both.
    const char* name;
    bool vertical;
    std::function<void(GameObject* list, GameObject* item, std::function<void(GameObject*)> init)> setUp;
    std::function<void(GameObject* list)> destroy;
    std::function<bool(GameObject* list)> has;
  };
  const std::vector<Kind> kinds = {
      {"limit", true,
       [](GameObject* l, GameObject* item, std::function<void(GameObject*)> init) {
         LimitScrollControl::Create(l)->Initilize(item, 4, 10, std::move(init), nullptr);
       },
       [](GameObject* l) { LimitScrollControl::Destory(l); },
       [](GameObject* l) { return l->GetComponent<LimitScrollControl>() || l->GetComponent<InfiniteScroll>(); }},
      {"sorted", false,
       [](GameObject* l, GameObject* item, std::function<void(GameObject*)> init) {
         SortScrollControl::Create(l)->Initilize(item, 4, std::move(init), nullptr);
       },
       [](GameObject* l) { SortScrollControl::Destory(l); },
       [](GameObject* l) { return l->GetComponent<SortScrollControl>() || l->GetComponent<SortScroll>(); }},
  };
  for (const Kind& k : kinds) {
    RectTransform* view = View(400, 500, k.vertical);
    auto* sr = view->GetComponent<ui::ScrollRect>();
    if (k.vertical) sr->horizontal(true);  // the set-up turns the other axis off
    // Clears the content that View assigned, so that the check below proves the set-up assigns it.
    sr->content(nullptr);
    GameObject* item = Item(Vector2(100, 100));
    std::vector<std::string> names;
    k.setUp(list_->gameObject(), item, [&](GameObject* go) { names.push_back(go->name()); });
    // Names count from 0, unlike the copy numbers in reports, which count from 1. They are already
    // set when the init callback runs.
    EXPECT_EQ(names, (std::vector<std::string>{"0", "1", "2", "3"})) << k.name;
    // The item is only a pattern for the copies, so it is switched off and doesn't show among
    // them.
    EXPECT_FALSE(item->activeSelf()) << k.name;
    for (RectTransform* rt : {list_, item->GetComponent<RectTransform>()}) {
      EXPECT_EQ(rt->anchorMin(), Vector2(0, 1)) << k.name;
      EXPECT_EQ(rt->anchorMax(), Vector2(0, 1)) << k.name;
      EXPECT_EQ(rt->pivot(), Vector2(0, 1)) << k.name;
    }
    EXPECT_EQ(sr->content(), list_) << k.name;
    EXPECT_EQ(sr->vertical(), k.vertical) << k.name;
    EXPECT_EQ(sr->horizontal(), !k.vertical) << k.name;
    EXPECT_EQ(sr->movementType(), ui::ScrollRect::MovementType::Elastic) << k.name;
    const int32_t withCopies = list_->childCount();
    names.clear();
    k.setUp(list_->gameObject(), item, [&](GameObject* go) { names.push_back(go->name()); });
    // The old copies are still children until the frame ends, so the count is compared only after
    // a step.
    StepFrames(1);
    EXPECT_EQ(names.size(), 4u) << k.name;
    EXPECT_EQ(list_->childCount(), withCopies) << k.name;
    k.destroy(list_->gameObject());
    StepFrames(1);
    EXPECT_FALSE(k.has(list_->gameObject())) << k.name;
    // Removes the whole view, so the next kind starts on an empty canvas.
    Object::Destroy(view->gameObject());
    StepFrames(1);
  }
}

// A page of 300 and a spacing of 20 make a pitch of 320, so the pages rest at 0, -320 and -640.
// The pivots and anchors sit at the lower left corner, which makes the row's x exactly its scroll
// offset.
TEST_F(ListControlsTest, PagedListDragsWithinLimitsAndSnapsToAPage) {
  RectTransform* view = looptest::Rect(canvas_->transform(), "pages", Vector2(300, 300));
  view->anchorMin(Vector2(0, 0));
  view->anchorMax(Vector2(0, 0));
  view->pivot(Vector2(0, 0));
  view->anchoredPosition(Vector2(100, 100));
  view->gameObject()->AddComponent<ui::Image>();
  RectTransform* rowRt = looptest::Rect(view, "row", Vector2(300, 300));
  rowRt->anchorMin(Vector2(0, 0));
  rowRt->anchorMax(Vector2(0, 0));
  rowRt->pivot(Vector2(0, 0));
  RectTransform* tmpl = looptest::Rect(rowRt, "page", Vector2(300, 300));
  tmpl->anchorMin(Vector2(0, 0));
  tmpl->anchorMax(Vector2(0, 0));
  tmpl->pivot(Vector2(0, 0));
  auto* pages = PageScrollControl::Create(rowRt->gameObject());
  pages->setSpaceing(20);
  std::vector<std::pair<int, int>> bars;
  int inits = 0;
  pages->Initilize(
      tmpl->gameObject(), 3, [&](GameObject*, int32_t) { ++inits; }, [](int32_t, int32_t) {},
      [&](int32_t m, int32_t p) { bars.emplace_back(m, p); });
  EXPECT_EQ(inits, 3);
  pages->refresh(3, 1);
  ASSERT_EQ(bars.size(), 1u);
  // The report carries the page count and the page shown, counted from 1. It arrives during
  // refresh, before any frame.
  EXPECT_EQ(bars[0], std::make_pair(3, 1));
  StepFrames(1);
  // Drag left to -500 (in steps the limits allow), release: the last step went left, page 3.
  Touch(TouchPhase::Began, 250, 250);
  float x = 250;
  for (int i = 0; i < 10; ++i) Touch(TouchPhase::Moved, x -= 50, 250);
  EXPECT_NEAR(rowRt->anchoredPosition().x, -500, 0.01);
  Touch(TouchPhase::Ended, x, 250);
  AdvanceSeconds(0.6);
  // From -500 the row lies between the rests at -320 and -640. The direction of the last step
  // decides, so it goes on to -640 and doesn't return. The 0.6 seconds give the snap time to
  // finish.
  EXPECT_NEAR(rowRt->anchoredPosition().x, -640, 0.01);
  EXPECT_EQ(bars.back(), std::make_pair(3, 3));
  // Past the left end by more than 0.3 page: steps are refused.
  Touch(TouchPhase::Began, 250, 250);
  x = 250;
  for (int i = 0; i < 10; ++i) Touch(TouchPhase::Moved, x -= 30, 250);
  // The last page rests at -640 and 0.3 of the pitch is 96, so the limit is -736. Unchecked, ten
  // steps of 30 would reach -940.
  EXPECT_GE(rowRt->anchoredPosition().x, -736);
  // Last step to the right at about -500: snaps to page index 1.
  for (int i = 0; i < 8; ++i) Touch(TouchPhase::Moved, x += 30, 250);
  Touch(TouchPhase::Ended, x, 250);
  AdvanceSeconds(0.6);
  float end = rowRt->anchoredPosition().x;
  // Which rest is reached depends on where the steps stopped, so both are accepted; what matters
  // is that the row doesn't stay between pages.
  EXPECT_TRUE(std::fabs(end + 320) < 0.01 || std::fabs(end + 640) < 0.01) << end;
  // A page count of 0 is one last page, bar (1, p); an empty carousel never drags.
  pages->refresh(0, 0);
  EXPECT_EQ(bars.back(), std::make_pair(1, 1));
  // This carousel is refreshed without ever being set up, so it has no copies and no bar callback.
  auto* empty = PageScrollControl::Create(looptest::Rect(view, "row2", Vector2(300, 300))->gameObject());
  empty->refresh(0, 0);
  ui::PointerEventData e;
  e.delta = Vector2(-50, 0);
  empty->OnDrag(e);
  EXPECT_FLOAT_EQ(empty->rectTransform()->anchoredPosition().x, 0);
  // The carousel with copies, refreshed to no pages, is empty too: it neither drags nor snaps.
  const float rest = rowRt->anchoredPosition().x;
  const size_t barsBefore = bars.size();
  Touch(TouchPhase::Began, 250, 250);
  x = 250;
  for (int i = 0; i < 4; ++i) Touch(TouchPhase::Moved, x -= 50, 250);
  EXPECT_FLOAT_EQ(rowRt->anchoredPosition().x, rest) << "no drag";
  Touch(TouchPhase::Ended, x, 250);
  AdvanceSeconds(0.6);
  EXPECT_FLOAT_EQ(rowRt->anchoredPosition().x, rest) << "no snap";
  EXPECT_EQ(bars.size(), barsBefore) << "no page report";
  // Refreshed to pages again, it drags.
  pages->refresh(3, 1);
  StepFrames(1);
  Touch(TouchPhase::Began, 250, 250);
  Touch(TouchPhase::Moved, 200, 250);
  // The refresh to page 1 brought the row back to 0, so a move of 50 to the left ends at -50.
  EXPECT_NEAR(rowRt->anchoredPosition().x, -50, 0.01);
  Touch(TouchPhase::Ended, 200, 250);
  AdvanceSeconds(0.6);
}

TEST_F(ListControlsTest, PagedListDividesPixelDeltasByTheCanvasScale) {
  canvas_->transform()->localScale(Vector3(2, 2, 1));
  RectTransform* view = looptest::Rect(canvas_->transform(), "pages", Vector2(300, 300));
  RectTransform* rowRt = looptest::Rect(view, "row", Vector2(300, 300));
  RectTransform* tmpl = looptest::Rect(rowRt, "page", Vector2(300, 300));
  auto* pages = PageScrollControl::Create(rowRt->gameObject());
  pages->Initilize(tmpl->gameObject(), 3, nullptr, nullptr, [](int32_t, int32_t) {});
  pages->refresh(3, 1);
  ui::PointerEventData e;
  // Pointer deltas are in pixels. At a canvas scale of 2, 60 pixels are 30 units; undivided, the
  // row would run ahead of the finger at twice its speed.
  e.delta = Vector2(-60, 0);
  pages->OnDrag(e);
  EXPECT_NEAR(rowRt->anchoredPosition().x, -30, 0.01);
}

TEST_F(ListControlsTest, StackingGridSkipsHiddenChildrenAndClampsWhileItFits) {
  RectTransform* view = View(400, 400, true);
  auto* sr = view->GetComponent<ui::ScrollRect>();
  // The mode set here is the one the grid has to give back once the content outgrows the view.
  sr->movementType(ui::ScrollRect::MovementType::Elastic);
  list_->anchorMin(Vector2(0, 1));
  list_->anchorMax(Vector2(1, 1));  // stretched across: sizes come from the rectangles
  list_->pivot(Vector2(0.5f, 1));
  std::vector<RectTransform*> kids;
  for (int i = 0; i < 3; ++i) {
    RectTransform* k = looptest::Rect(list_, "kid", Vector2(400, 100));
    k->anchorMin(Vector2(0, 1));
    k->anchorMax(Vector2(0, 1));
    k->pivot(Vector2(0, 1));
    kids.push_back(k);
  }
  // Only direct children count. This one is 500 high and would push the list far past 200 if it
  // were included.
  looptest::Rect(kids[0], "grandchild", Vector2(400, 500));
  kids[1]->gameObject()->SetActive(false);
  auto* grid = KivVerticalGrid::Create(list_->gameObject());
  grid->refresh();
  EXPECT_EQ(grid->childs().size(), 2u);
  EXPECT_FLOAT_EQ(kids[2]->anchoredPosition().y, -100);
  EXPECT_NEAR(list_->rect().height, 200, 0.01);
  // The two visible children take 200 of the view's 400, so there is nothing to scroll and the
  // grid holds the list still.
  EXPECT_EQ(sr->movementType(), ui::ScrollRect::MovementType::Clamped);
  kids[1]->gameObject()->SetActive(true);
  kids[1]->sizeDelta(Vector2(400, 300));
  grid->refresh();
  EXPECT_FLOAT_EQ(kids[2]->anchoredPosition().y, -400);
  EXPECT_NEAR(list_->rect().height, 500, 0.01);
  // With the middle child shown at 300, the content is 100 + 300 + 100 = 500, more than the view,
  // and the earlier mode returns.
  EXPECT_EQ(sr->movementType(), ui::ScrollRect::MovementType::Elastic);
  // Without a scroll rect on the parent it still stacks.
  RectTransform* loose = looptest::Rect(canvas_->transform(), "loose", Vector2(100, 100));
  looptest::Rect(loose, "a", Vector2(100, 40));
  auto* h = KivHorizontalGrid::Create(loose->gameObject());
  h->refresh();
  EXPECT_NEAR(loose->rect().width, 100, 0.01);
  EXPECT_EQ(h->scrollRect(), nullptr);
}

TEST_F(ListControlsTest, HorizontalGridStacksLeftToRightAndClampsWhileItFits) {
  RectTransform* view = View(400, 100, false);
  auto* sr = view->GetComponent<ui::ScrollRect>();
  // A different mode from the vertical test, so that returning to it shows the grid remembers what
  // it found and doesn't apply a fixed one.
  sr->movementType(ui::ScrollRect::MovementType::Unrestricted);
  list_->anchorMin(Vector2(0, 0));
  list_->anchorMax(Vector2(0, 1));  // stretched up and down: widths come from the rectangles
  list_->pivot(Vector2(0, 0.5f));
  std::vector<RectTransform*> kids;
  for (float w : {100.0f, 50.0f, 120.0f}) {
    RectTransform* k = looptest::Rect(list_, "kid", Vector2(w, 100));
    k->anchorMin(Vector2(0, 1));
    k->anchorMax(Vector2(0, 1));
    k->pivot(Vector2(0, 1));
    kids.push_back(k);
  }
  kids[1]->gameObject()->SetActive(false);
  auto* grid = KivHorizontalGrid::Create(list_->gameObject());
  EXPECT_EQ(KivHorizontalGrid::Create(list_->gameObject()), grid);  // one grid per object
  grid->refresh();
  EXPECT_EQ(grid->childs().size(), 2u);
  EXPECT_FLOAT_EQ(kids[0]->anchoredPosition().x, 0);
  EXPECT_FLOAT_EQ(kids[2]->anchoredPosition().x, 100);
  EXPECT_FLOAT_EQ(kids[2]->anchoredPosition().y, 0);
  // The visible widths 100 and 120 make 220, within the view's 400. Later 100 + 300 + 120 = 520
  // exceeds it and lifts the clamping.
  EXPECT_NEAR(list_->rect().width, 220, 0.01);
  EXPECT_EQ(sr->movementType(), ui::ScrollRect::MovementType::Clamped);
  kids[1]->gameObject()->SetActive(true);
  kids[1]->sizeDelta(Vector2(300, 100));
  grid->refresh();
  EXPECT_FLOAT_EQ(kids[1]->anchoredPosition().x, 100);
  EXPECT_FLOAT_EQ(kids[2]->anchoredPosition().x, 400);
  EXPECT_NEAR(list_->rect().width, 520, 0.01);
  EXPECT_EQ(sr->movementType(), ui::ScrollRect::MovementType::Unrestricted);
}

}  // namespace
