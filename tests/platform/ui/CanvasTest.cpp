/*
 * Checks how canvases take their size and scale from the screen, how nested canvases and groups
 * combine their settings, which graphics a raycast returns, and when the hooks of the UI pass run.
 * Layout results are read after a pass: a test changes the screen or the scaler, then steps a
 * frame or calls Canvas::ForceUpdateCanvases, then looks at the rects. The screen is expected to
 * start at 720 x 1280, and positions such as the centre at (360, 640) rest on that.
 */
#include "platform/ui/Canvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/engine/Screen.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "support/PlayerFixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

class CanvasTest : public PlayerFixture {};

TEST_F(CanvasTest, RootCanvasCoversTheScreenAndFollowsItsSize) {
  Canvas* canvas = uitest::MakeCanvas();
  auto* rt = canvas->rectTransform();
  EXPECT_TRUE(canvas->isRootCanvas());
  EXPECT_EQ(rt->rect().size(), Vector2(720, 1280));
  EXPECT_EQ(rt->GetWorldCorners()[0], Vector3(0, 0, 0));
  EXPECT_EQ(rt->GetWorldCorners()[2], Vector3(720, 1280, 0));
  // A stretched child covers it too.
  RectTransform* full = uitest::MakeRect(rt, "full");
  // Anchors in opposite corners tie the edges to the parent's, and a zero sizeDelta adds nothing,
  // so the child follows a resize of the canvas.
  full->anchorMin(Vector2(0, 0));
  full->anchorMax(Vector2(1, 1));
  full->sizeDelta(Vector2(0, 0));
  Screen::SetResolution(1080, 1920);
  StepFrames(1);
  EXPECT_EQ(rt->rect().size(), Vector2(1080, 1920));
  EXPECT_EQ(full->GetWorldCorners()[2], Vector3(1080, 1920, 0));
}

TEST_F(CanvasTest, ScalerMatchesWidthHeightOrBlendsThem) {
  Canvas* canvas = uitest::MakeCanvas();
  auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
  scaler->uiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
  scaler->referenceResolution(Vector2(720, 1280));
  struct Case {
    int w, h;
    float match;
    CanvasScaler::ScreenMatchMode mode;
    float factor;
  };
  // The width ratios are 1080 / 720 = 1.5 and 1440 / 720 = 2, the height ratios 2340 / 1280 and
  // 1280 / 1280 = 1. A match of 0 takes the width's and 1 the height's; Expand takes the smaller
  // of the two and Shrink the larger.
  const Case cases[] = {
      {1080, 2340, 0.0f, CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 1.5f},
      {1080, 2340, 1.0f, CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 2340.0f / 1280.0f},
      // Halfway in log space: the geometric mean of the two ratios.
      {1440, 1280, 0.5f, CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 1.41421356f},
      {1440, 1280, 0.0f, CanvasScaler::ScreenMatchMode::Expand, 1.0f},
      {1440, 1280, 0.0f, CanvasScaler::ScreenMatchMode::Shrink, 2.0f},
  };
  for (const Case& c : cases) {
    Screen::SetResolution(c.w, c.h);
    scaler->matchWidthOrHeight(c.match);
    scaler->screenMatchMode(c.mode);
    Canvas::ForceUpdateCanvases();
    EXPECT_NEAR(canvas->scaleFactor(), c.factor, 1e-4f) << c.w << "x" << c.h << " match " << c.match;
    // The canvas in its own units stays the screen over the factor.
    EXPECT_NEAR(canvas->rectTransform()->rect().width, c.w / c.factor, 1e-2f);
    // Units times world scale give pixels again: about 1018.2 * 1.4142 = 1440 in the blended case.
    EXPECT_NEAR(canvas->rectTransform()->lossyScale().x, c.factor, 1e-4f);
  }
}

TEST_F(CanvasTest, NestedCanvasesSortWithTheirParentUnlessTheyOverride) {
  Canvas* root = uitest::MakeCanvas();
  root->sortingOrder(5);
  auto* inner = uitest::MakeRect(root->transform(), "inner");
  Canvas* nested = inner->gameObject()->AddComponent<Canvas>();
  nested->sortingOrder(50);
  EXPECT_FALSE(nested->isRootCanvas());
  EXPECT_EQ(nested->rootCanvas(), root);
  // The nested order of 50 has no effect until overriding is on; the root's 5 counts.
  EXPECT_EQ(nested->effectiveSortingOrder(), 5);
  nested->overrideSorting(true);
  EXPECT_EQ(nested->effectiveSortingOrder(), 50);
  EXPECT_EQ(Canvas::Of(inner->gameObject()), nested);
}

TEST_F(CanvasTest, CanvasGroupsCombineAlphaAndBlocking) {
  Canvas* root = uitest::MakeCanvas();
  auto* a = uitest::MakeRect(root->transform(), "a");
  auto* b = uitest::MakeRect(a, "b");
  auto* ga = a->gameObject()->AddComponent<CanvasGroup>();
  auto* gb = b->gameObject()->AddComponent<CanvasGroup>();
  ga->alpha(0.5f);
  gb->alpha(0.5f);
  EXPECT_FLOAT_EQ(CanvasGroup::AlphaOf(b->gameObject()), 0.25f);
  gb->ignoreParentGroups(true);
  EXPECT_FLOAT_EQ(CanvasGroup::AlphaOf(b->gameObject()), 0.5f);
  ga->blocksRaycasts(false);
  EXPECT_TRUE(CanvasGroup::BlocksRaycastsOf(b->gameObject()));  // b ignores its parents
  gb->ignoreParentGroups(false);
  EXPECT_FALSE(CanvasGroup::BlocksRaycastsOf(b->gameObject()));
  ga->alpha(3.0f);
  EXPECT_FLOAT_EQ(ga->alpha(), 1.0f);
}

TEST_F(CanvasTest, RaycasterFindsTopmostGraphicsFirst) {
  Canvas* root = uitest::MakeCanvas();
  root->gameObject()->AddComponent<GraphicRaycaster>();
  auto* back = uitest::MakeRect(root->transform(), "back", 200, 200)->gameObject()->AddComponent<Image>();
  auto* front = uitest::MakeRect(root->transform(), "front", 100, 100)->gameObject()->AddComponent<Image>();
  // It is made last and has the front one's size, so it would be the first hit if it still took
  // raycasts.
  auto* off = uitest::MakeRect(root->transform(), "off", 100, 100)->gameObject()->AddComponent<Image>();
  off->raycastTarget(false);
  auto hits = GraphicRaycaster::RaycastAll(Vector2(360, 640));
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0], front);
  EXPECT_EQ(hits[1], back);
  // Outside the small one only the large one answers.
  hits = GraphicRaycaster::RaycastAll(Vector2(360 + 80, 640));
  // 80 pixels from the centre is beyond the small half width of 50 and within the large one's 100.
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0], back);
  back->gameObject()->AddComponent<CanvasGroup>()->blocksRaycasts(false);
  EXPECT_TRUE(GraphicRaycaster::RaycastAll(Vector2(360 + 80, 640)).empty());
}

// Hooks of the UI pass may remove themselves while they run: what they captured stays theirs
// until they return, and they do not run again.
TEST_F(CanvasTest, PassHooksMayRemoveThemselvesWhileTheyRun) {
  std::vector<std::string> ran;
  const std::string preName(64, 'p');  // long enough to live on the heap
  const std::string postName(64, 'q');
  int32_t pre = 0, post = 0;
  // The id is captured by reference because it is known once AddPreUpdate has returned. The name
  // is captured by value and read after the removal, so the hook's captures must outlive its entry
  // in the registry.
  pre = CanvasUpdateRegistry::AddPreUpdate([&ran, &pre, preName] {
    CanvasUpdateRegistry::RemovePreUpdate(pre);
    ran.push_back(preName);
  });
  post = CanvasUpdateRegistry::AddPostUpdate([&ran, &post, postName] {
    CanvasUpdateRegistry::RemovePostUpdate(post);
    ran.push_back(postName);
  });
  // Three passes, yet one entry for each hook: both run in the first, pre before post, and are
  // gone for the others.
  for (int i = 0; i < 3; ++i) Canvas::ForceUpdateCanvases();
  EXPECT_EQ(ran, (std::vector<std::string>{preName, postName}));
}

}  // namespace
