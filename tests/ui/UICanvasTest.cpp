// Window stacking: a window's canvases are renumbered just above its depth in their current
// order, the window's own canvas takes no number in the band, repeated stacking gives the same
// numbers, sorting orders are read from the canvas an object draws in, and the scaler's match
// follows the screen's aspect ratio.
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/UiTestSupport.h"
#include "support/PlayerFixture.h"
#include "ui/UICanvas.h"

using KivUI::UICanvas;
using KivUI::UICanvasScaler;

namespace {

// The window starts without a canvas of its own, so tests can see what UICanvas::Get adds to it or
// give it one first. It hangs under a root canvas, as the lookups climb the hierarchy.
class UICanvasTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    root = uitest::MakeCanvas("Root");
    window = uitest::MakeRect(root->transform(), "window", 720, 1280)->gameObject();
  }
  // Adds a canvas with the given order under `parent`, or under the window when none is passed.
  // The order is what stacking sorts by before it hands out new numbers.
  engine::Canvas* Inner(const char* name, int32_t order, engine::Transform* parent = nullptr) {
    auto* go = uitest::MakeRect(parent ? parent : window->transform(), name)->gameObject();
    auto* c = go->AddComponent<engine::Canvas>();
    c->sortingOrder(order);
    return c;
  }
  engine::Canvas* root = nullptr;
  engine::GameObject* window = nullptr;
};

TEST_F(UICanvasTest, InnerCanvasesTakeTheNumbersJustAboveTheWindow) {
  engine::Canvas* five = Inner("five", 5);
  engine::Canvas* three = Inner("three", 3);
  // Creation order is the reverse of the sorting orders, which shows that the orders decide: 3
  // comes before 5, so they become 100 + 1 and 100 + 2.
  UICanvas* w = UICanvas::Get(window, 100);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(three->sortingOrder(), 101);
  EXPECT_EQ(five->sortingOrder(), 102);
  EXPECT_TRUE(three->overrideSorting());
  // The window had neither component before, so Get must have added both the canvas and the
  // raycaster.
  auto* own = window->GetComponent<engine::Canvas>();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->sortingOrder(), 100);
  EXPECT_TRUE(own->overrideSorting());
  EXPECT_NE(window->GetComponent<engine::ui::GraphicRaycaster>(), nullptr);
}

TEST_F(UICanvasTest, TheWindowsOwnCanvasTakesNoNumberSoTheBandStaysTheSame) {
  // Order 0 sorts ahead of a, b and hidden. If this canvas were counted in the band, a would get
  // 102 in place of 101, and the numbers would depend on whether the window already had a canvas.
  window->AddComponent<engine::Canvas>()->sortingOrder(0);
  engine::Canvas* a = Inner("a", 1);
  engine::Canvas* b = Inner("b", 2);
  engine::Canvas* hidden = Inner("hidden", 3);
  hidden->gameObject()->SetActive(false);
  UICanvas::Get(window, 100);
  EXPECT_EQ(a->sortingOrder(), 101);
  EXPECT_EQ(b->sortingOrder(), 102);
  EXPECT_EQ(hidden->sortingOrder(), 103) << "inactive canvases are renumbered too";
  UICanvas::Get(window, 100);
  EXPECT_EQ(a->sortingOrder(), 101);
  EXPECT_EQ(b->sortingOrder(), 102);
  EXPECT_EQ(hidden->sortingOrder(), 103) << "stacking again gives the same numbers";

  // A second window stacked right above the first band shares no value with it.
  auto* next = uitest::MakeRect(root->transform(), "next", 720, 1280)->gameObject();
  engine::Canvas* c = Inner("c", 0, next->transform());
  // The first band runs from 100 to 103, the window plus three inner canvases, so 104 is the first
  // free depth.
  UICanvas::Get(next, 104);
  EXPECT_EQ(next->GetComponent<engine::Canvas>()->sortingOrder(), 104);
  EXPECT_EQ(c->sortingOrder(), 105);
}

TEST_F(UICanvasTest, EqualOrdersKeepTheirInstanceIdOrderAndNestedWindowsMoveAlong) {
  engine::Canvas* first = Inner("first", 7);
  engine::Canvas* second = Inner("second", 7);
  // Only the order counts, not the place in the tree: nested has 0 against 7, so it is numbered
  // before the canvas that contains it.
  engine::Canvas* nested = Inner("nested", 0, first->transform());
  // The tie between the two sevens is broken by instance id, so the expected numbers hold only if
  // first has the lower one.
  ASSERT_LT(first->GetInstanceID(), second->GetInstanceID());
  UICanvas::Get(window, 10);
  EXPECT_EQ(nested->sortingOrder(), 11);
  EXPECT_EQ(first->sortingOrder(), 12);
  EXPECT_EQ(second->sortingOrder(), 13);
}

TEST_F(UICanvasTest, GetSortingOrderReadsTheCanvasAnObjectDrawsIn) {
  EXPECT_EQ(UICanvas::GetSortingOrder(nullptr), -1);
  UICanvas::Get(window, 40);
  EXPECT_EQ(UICanvas::GetSortingOrder(window), 40);
  // The label has no canvas, so the lookup climbs to the window's and reads 40. An object with no
  // canvas above it gives 0, and a null object gives -1.
  auto* child = uitest::MakeRect(window->transform(), "label")->gameObject();
  EXPECT_EQ(UICanvas::GetSortingOrder(child), 40) << "a sorting order, never the instance id";
  auto* loose = engine::GameObject::Create("loose");
  EXPECT_EQ(UICanvas::GetSortingOrder(loose), 0);
  EXPECT_EQ(UICanvas::Get(nullptr, 3), nullptr);
}

TEST_F(UICanvasTest, TheScalerFitsTheWidthOnlyOnScreensNarrowerThanNineBySixteen) {
  struct Case {
    int32_t w, h;
    float match;
  };
  // The limit is 9/16 = 0.5625. 1080 x 2340 is about 0.46 and gives 0, 1080 x 1920 is exactly at
  // the limit and gives 1, and 1920 x 1080 is wider. 0 x 0 has no ratio and also gives 1.
  for (const Case& c : {Case{1080, 2340, 0}, Case{1080, 1920, 1}, Case{1920, 1080, 1}, Case{0, 0, 1}}) {
    engine::Screen::SetResolution(c.w, c.h);
    auto* go = uitest::MakeRect(root->transform(), "scaled")->gameObject();
    auto* scaler = go->AddComponent<engine::ui::CanvasScaler>();
    // 0.5 is neither expected result, so a scaler that was not updated fails the check.
    scaler->matchWidthOrHeight(0.5f);
    ASSERT_NE(UICanvasScaler::Get(go), nullptr);
    StepFrames(1);
    EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight(), c.match) << c.w << " x " << c.h;
    EXPECT_FLOAT_EQ(UICanvasScaler::MatchFor(c.w, c.h), c.match);
  }
}

}  // namespace
