// GraphicRaycaster keeps its canvas's graphics between raycasts: every change of components,
// activity, enabled state, hierarchy, pose or rectangle must show in the next raycast, and a
// raycast with nothing changed must not rebuild the list.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "UiTestSupport.h"
#include "platform/engine/Quaternion.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "support/PlayerFixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Sets up the scene for the three tests: a fresh canvas with a raycaster on it, so that a hit or a
// rebuild count can come only from what the test itself adds.
class RaycasterTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    canvas_ = uitest::MakeCanvas();
    raycaster_ = canvas_->gameObject()->AddComponent<GraphicRaycaster>();
  }
  // An image whose lower-left corner is at (x, y) in screen pixels.
  Image* Box(Transform* parent, const char* name, float x, float y, float w = 100, float h = 100) {
    // With both anchors and the pivot at (0, 0), the anchored position is the lower-left corner
    // itself and the size is w by h. Box(parent, "front", 50, 50) therefore covers 50 to 150 on
    // both axes.
    RectTransform* rt = uitest::MakeRect(parent, name, w, h);
    rt->anchorMin(Vector2(0, 0));
    rt->anchorMax(Vector2(0, 0));
    rt->pivot(Vector2(0, 0));
    rt->anchoredPosition(Vector2(x, y));
    return rt->gameObject()->AddComponent<Image>();
  }
  // Asks the same point through both entry points and requires them to agree: the single hit must
  // be the first of the full list, or null when the list is empty. Every hit test in this file
  // thus also checks that RaycastAll puts the topmost graphic first.
  static GameObject* Top(float x, float y) {
    Graphic* g = GraphicRaycaster::RaycastTop(Vector2(x, y));
    std::vector<Graphic*> all = GraphicRaycaster::RaycastAll(Vector2(x, y));
    EXPECT_EQ(g, all.empty() ? nullptr : all.front());
    return g != nullptr ? g->gameObject() : nullptr;
  }
  Canvas* canvas_ = nullptr;
  GraphicRaycaster* raycaster_ = nullptr;
};

TEST_F(RaycasterTest, EveryKindOfChangeShowsInTheNextRaycast) {
  Image* back = Box(canvas_->transform(), "back", 0, 0, 300, 300);
  Image* front = Box(canvas_->transform(), "front", 50, 50);
  GameObject* b = back->gameObject();
  GameObject* f = front->gameObject();
  // Filled by a later step, so the lambdas capture it by reference and read it only once that step
  // has run.
  Image* added = nullptr;
  // One change and the object that must be hit at (x, y) afterwards. The expectation is a function
  // because the object may not exist until the change has been made.
  struct Step {
    const char* what;
    std::function<void()> change;
    float x, y;
    std::function<GameObject*()> expected;
  };
  // Steps build on one another, so their order matters. The back image covers 0 to 300 and the
  // front one 50 to 150. Moving the front to 150 uncovers (60, 60), and resizing it to 200 makes
  // it end at 350, so a hit at (320, 320), beyond the back image, can only come from the new size.
  // A nested canvas takes the graphic away from the outer raycaster until that canvas is disabled.
  const std::vector<Step> steps = {
      {"as built", [] {}, 60, 60, [&] { return f; }},
      {"outside", [] {}, 400, 400, [] { return static_cast<GameObject*>(nullptr); }},
      {"disabled", [&] { front->enabled(false); }, 60, 60, [&] { return b; }},
      {"enabled", [&] { front->enabled(true); }, 60, 60, [&] { return f; }},
      {"not a target", [&] { front->raycastTarget(false); }, 60, 60, [&] { return b; }},
      {"a target", [&] { front->raycastTarget(true); }, 60, 60, [&] { return f; }},
      {"deactivated", [&] { f->SetActive(false); }, 60, 60, [&] { return b; }},
      {"activated", [&] { f->SetActive(true); }, 60, 60, [&] { return f; }},
      {"moved", [&] { f->GetComponent<RectTransform>()->anchoredPosition(Vector2(150, 150)); }, 60, 60,
       [&] { return b; }},
      {"moved, new place", [] {}, 160, 160, [&] { return f; }},
      {"resized", [&] { f->GetComponent<RectTransform>()->sizeDelta(Vector2(200, 200)); }, 320, 320, [&] { return f; }},
      {"sent back", [&] { f->transform()->SetAsFirstSibling(); }, 160, 160, [&] { return b; }},
      {"brought forward", [&] { f->transform()->SetAsLastSibling(); }, 160, 160, [&] { return f; }},
      {"component added on top", [&] { added = Box(canvas_->transform(), "added", 150, 150); }, 160, 160,
       [&] { return added->gameObject(); }},
      {"component destroyed", [&] { Object::DestroyImmediate(added); }, 160, 160, [&] { return f; }},
      {"reparented out of the canvas", [&] { f->transform()->SetParent(nullptr, true); }, 160, 160, [&] { return b; }},
      {"reparented back", [&] { f->transform()->SetParent(canvas_->transform(), true); }, 160, 160, [&] { return f; }},
      {"under a nested canvas", [&] { f->AddComponent<Canvas>(); }, 160, 160, [&] { return b; }},
      {"nested canvas disabled", [&] { f->GetComponent<Canvas>()->enabled(false); }, 160, 160, [&] { return f; }},
      {"object destroyed", [&] { Object::DestroyImmediate(f); }, 160, 160, [&] { return b; }},
  };
  // Each step raycasts straight after its change, with no frame stepped between, so a list brought
  // up to date only once a frame would fail here.
  for (const Step& s : steps) {
    s.change();
    EXPECT_EQ(Top(s.x, s.y), s.expected()) << s.what;
  }
}

TEST_F(RaycasterTest, RaycastsWithNothingChangedReuseTheListAndRotatedGraphicsStillHit) {
  Box(canvas_->transform(), "a", 0, 0);
  Image* tilted = Box(canvas_->transform(), "tilted", 400, 400);
  EXPECT_EQ(Top(10, 10)->name(), "a");
  // Read after the first raycast, which has already built the list for both images.
  const uint64_t rebuilds = raycaster_->targetRebuilds();
  // Five calls of Top make ten raycasts, all inside "a" (x from 10 to 14), and none may raise the
  // count.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Top(10 + i, 10)->name(), "a");
  EXPECT_EQ(raycaster_->targetRebuilds(), rebuilds);

  // Turned about the vertical axis (out of the screen plane) and about the screen's normal.
  tilted->transform()->localRotation(Quaternion::Euler(0, 60, 0));
  // Sixty degrees about the vertical axis halves the width seen on screen (cos 60 = 0.5), so the
  // image now spans x 400 to 450 and still contains 410.
  EXPECT_EQ(Top(410, 450), tilted->gameObject());
  EXPECT_GT(raycaster_->targetRebuilds(), rebuilds);
  tilted->transform()->localRotation(Quaternion::Euler(0, 0, 45));
  // Turned about its lower-left corner: it now reaches left of and above the unrotated square
  // and leaves part of it.
  EXPECT_EQ(Top(380, 450), tilted->gameObject());
  // The far corner of the turned square lies at a height of 400 + 100 * sqrt(2), about 541, so 530
  // is still inside.
  EXPECT_EQ(Top(400, 530), tilted->gameObject());
  // Inside the unrotated square, but under the turned one's lower edge, which rises at 45 degrees
  // from (400, 400).
  EXPECT_EQ(Top(480, 420), nullptr);
}

TEST_F(RaycasterTest, LayoutFollowsLayoutElementsAddedDisabledAndRemoved) {
  RectTransform* group = uitest::MakeRect(canvas_->transform(), "group", 100, 400);
  auto* v = group->gameObject()->AddComponent<VerticalLayoutGroup>();
  // Keeps spare height of the 400 high group from being shared out, so the second child's position
  // depends on the height of the first.
  v->childForceExpandHeight(false);
  RectTransform* first = uitest::MakeRect(group, "first", 100, 10);
  RectTransform* second = uitest::MakeRect(group, "second", 100, 10);
  Canvas::ForceUpdateCanvases();
  // Positions are compared with this baseline, not with fixed numbers: the element on the first
  // child must move the second, and taking it away must bring back exactly this value.
  const float start = second->anchoredPosition().y;
  auto* e = first->gameObject()->AddComponent<LayoutElement>();
  e->preferredHeight(50);
  Canvas::ForceUpdateCanvases();
  EXPECT_FLOAT_EQ(first->rect().height, 50);
  const float pushed = second->anchoredPosition().y;
  EXPECT_NE(pushed, start);
  // Nothing marks the group here: toggling the element has to make the next update lay it out
  // again by itself.
  e->enabled(false);
  Canvas::ForceUpdateCanvases();
  EXPECT_FLOAT_EQ(second->anchoredPosition().y, start);
  e->enabled(true);
  Canvas::ForceUpdateCanvases();
  EXPECT_FLOAT_EQ(second->anchoredPosition().y, pushed);
  Object::DestroyImmediate(e);
  // After the destroy the group is marked by hand, unlike after the toggles above.
  LayoutRebuilder::MarkLayoutForRebuild(group);
  Canvas::ForceUpdateCanvases();
  EXPECT_FLOAT_EQ(second->anchoredPosition().y, start);
}

}  // namespace
