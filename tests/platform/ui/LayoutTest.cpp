/*
 * Checks how layout groups, grids and content size fitters place and size rectangles, and when
 * layouts are rebuilt. The placement tests put a group at the canvas's lower-left corner, so
 * expected world rectangles can be read as offsets inside the group, with y pointing up. Children
 * state their wishes through layout elements, text or their own size; a canvas update or a frame
 * step then runs the layout before results are read. The last test counts rebuilds to show that
 * unchanged layouts cost nothing and that changes are gathered by group.
 */
#include "platform/ui/Layout.h"

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "support/PlayerFixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

class LayoutTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    canvas_ = uitest::MakeCanvas();
  }
  // Lower-left world corner and size of a rectangle.
  static Rect World(const RectTransform* rt) {
    // Corners 0 and 2 are diagonal opposites, lower left and upper right, which is enough for an
    // unrotated rectangle.
    auto c = rt->GetWorldCorners();
    return Rect::MinMaxRect(c[0].x, c[0].y, c[2].x, c[2].y);
  }
  Canvas* canvas_ = nullptr;
};

TEST_F(LayoutTest, HorizontalGroupSharesWidthByPreferredAndFlexibleSizes) {
  // A 400 x 100 group at the canvas's lower-left corner.
  RectTransform* group = uitest::MakeRect(canvas_->transform(), "group", 400, 100);
  // With both anchors, the pivot and the position at zero, the group's lower-left corner is the
  // canvas's own, and sizeDelta is its plain size.
  group->anchorMin(Vector2(0, 0));
  group->anchorMax(Vector2(0, 0));
  group->pivot(Vector2(0, 0));
  group->anchoredPosition(Vector2(0, 0));
  auto* h = group->gameObject()->AddComponent<HorizontalLayoutGroup>();
  // The order is left, right, top, bottom. Top and bottom take 5 each, which leaves the children
  // 90 of the 100 height.
  h->padding(RectOffset{10, 10, 5, 5});
  h->spacing(20);
  // Turned off so that the surplus goes only to b, the one child with a flexible width.
  h->childForceExpandWidth(false);
  RectTransform* a = uitest::MakeRect(group, "a");
  RectTransform* b = uitest::MakeRect(group, "b");
  RectTransform* c = uitest::MakeRect(group, "c");
  auto* la = a->gameObject()->AddComponent<LayoutElement>();
  la->preferredWidth(50);
  auto* lb = b->gameObject()->AddComponent<LayoutElement>();
  lb->preferredWidth(50);
  lb->flexibleWidth(1);
  auto* lc = c->gameObject()->AddComponent<LayoutElement>();
  lc->minWidth(30);
  lc->preferredWidth(60);
  Canvas::ForceUpdateCanvases();
  // 400 - 20 padding - 40 spacing = 340; preferred 160; b takes the 180 left over.
  EXPECT_EQ(World(a), Rect(10, 5, 50, 90));
  // Each child starts where the last one ended plus the spacing: a ends at 60, so b starts at 80
  // with 50 + 180 = 230, and c starts at 310 + 20 = 330. It ends at 390, leaving the right padding
  // of 10.
  EXPECT_EQ(World(b), Rect(80, 5, 230, 90));
  EXPECT_EQ(World(c), Rect(330, 5, 60, 90));
  EXPECT_FLOAT_EQ(h->preferredWidth(), 20 + 40 + 160);
  // Only c sets a minimum, so a and b add nothing to the 30.
  EXPECT_FLOAT_EQ(h->minWidth(), 20 + 40 + 30);

  // Too narrow for the preferred sizes: between minimum and preferred.
  group->sizeDelta(Vector2(175, 100));
  Canvas::ForceUpdateCanvases();
  // min total 90 + 60 = 150... a and b have min 0: lerp (175 - 90) / (220 - 90).
  float t = (175.0f - 90.0f) / (220.0f - 90.0f);
  // Here t is about 0.654: a gets some 32.7 of its 50, and c goes from its minimum of 30 about
  // 0.654 of the way to 60, some 49.6.
  EXPECT_NEAR(World(a).width, 50 * t, 1e-3f);
  EXPECT_NEAR(World(c).width, 30 + 30 * t, 1e-3f);

  // An inactive or ignoring child takes no place.
  lb->ignoreLayout(true);
  c->gameObject()->SetActive(false);
  group->sizeDelta(Vector2(400, 100));
  Canvas::ForceUpdateCanvases();
  ASSERT_EQ(h->rectChildren().size(), 1u);
  EXPECT_EQ(World(a), Rect(10, 5, 50, 90));
}

TEST_F(LayoutTest, VerticalGroupAlignsChildrenItDoesNotSize) {
  RectTransform* group = uitest::MakeRect(canvas_->transform(), "group", 300, 500);
  group->anchorMin(Vector2(0, 0));
  group->anchorMax(Vector2(0, 0));
  group->pivot(Vector2(0, 0));
  group->anchoredPosition(Vector2(0, 0));
  auto* v = group->gameObject()->AddComponent<VerticalLayoutGroup>();
  // With size control off the children keep the sizes they were made with, and the group only sets
  // positions.
  v->childControlWidth(false);
  v->childControlHeight(false);
  v->childForceExpandHeight(false);
  v->childForceExpandWidth(false);
  v->spacing(10);
  v->childAlignment(TextAnchor::MiddleCenter);
  RectTransform* a = uitest::MakeRect(group, "a", 100, 40);
  RectTransform* b = uitest::MakeRect(group, "b", 200, 60);
  Canvas::ForceUpdateCanvases();
  // 110 tall block centred in 500: from 195 down; top-down order.
  EXPECT_EQ(World(a), Rect(100, 500 - 195 - 40, 100, 40));
  EXPECT_EQ(World(b), Rect(50, 500 - 245 - 60, 200, 60));
}

TEST_F(LayoutTest, GridPlacesCellsByColumnCountAndCorner) {
  RectTransform* group = uitest::MakeRect(canvas_->transform(), "grid", 400, 400);
  group->anchorMin(Vector2(0, 0));
  group->anchorMax(Vector2(0, 0));
  group->pivot(Vector2(0, 0));
  group->anchoredPosition(Vector2(0, 0));
  auto* g = group->gameObject()->AddComponent<GridLayoutGroup>();
  g->cellSize(Vector2(50, 40));
  g->spacing(Vector2(10, 5));
  g->constraint(GridLayoutGroup::Constraint::FixedColumnCount);
  g->constraintCount(3);
  std::vector<RectTransform*> cells;
  for (int i = 0; i < 7; ++i) cells.push_back(uitest::MakeRect(group, "cell"));
  Canvas::ForceUpdateCanvases();
  // Columns are 50 + 10 = 60 apart and rows 40 + 5 = 45 apart. Cell 0 hangs from the top at 400 -
  // 40 = 360, cell 2 lies at x = 120, and cells 3 and 6 open the next rows at 315 and 270.
  EXPECT_EQ(World(cells[0]), Rect(0, 360, 50, 40));
  EXPECT_EQ(World(cells[2]), Rect(120, 360, 50, 40));
  EXPECT_EQ(World(cells[3]), Rect(0, 315, 50, 40));
  EXPECT_EQ(World(cells[6]), Rect(0, 270, 50, 40));
  // Seven cells in three columns need three rows, rounded up.
  EXPECT_FLOAT_EQ(g->preferredHeight(), 3 * 40 + 2 * 5);

  g->startCorner(GridLayoutGroup::Corner::LowerRight);
  Canvas::ForceUpdateCanvases();
  // The block of three rows still sits at the top (upper-left alignment); cell 0 is its last slot.
  EXPECT_EQ(World(cells[0]), Rect(120, 270, 50, 40));
  g->constraintCount(0);
  // A column count of 0 is stored as 1, so the grid keeps at least one column.
  EXPECT_EQ(g->constraintCount(), 1);
}

TEST_F(LayoutTest, FitterSizesAGroupToItsContent) {
  RectTransform* group = uitest::MakeRect(canvas_->transform(), "list", 300, 10);
  auto* v = group->gameObject()->AddComponent<VerticalLayoutGroup>();
  v->padding(RectOffset{0, 0, 4, 6});
  v->spacing(2);
  v->childForceExpandHeight(false);
  // Sits on the same object as the group: the group reports a preferred height from its rows, and
  // the fitter writes it to the rectangle in place of the initial 10.
  auto* fit = group->gameObject()->AddComponent<ContentSizeFitter>();
  fit->verticalFit(ContentSizeFitter::FitMode::PreferredSize);
  for (int i = 0; i < 3; ++i) {
    auto* e = uitest::MakeRect(group, "row")->gameObject()->AddComponent<LayoutElement>();
    e->preferredHeight(30);
  }
  Canvas::ForceUpdateCanvases();
  EXPECT_FLOAT_EQ(group->rect().height, 4 + 6 + 3 * 30 + 2 * 2);
  // No horizontal fit was set, so the width stays as given.
  EXPECT_FLOAT_EQ(group->rect().width, 300);
  // A new row grows it on the next frame.
  uitest::MakeRect(group, "row")->gameObject()->AddComponent<LayoutElement>()->preferredHeight(30);
  // Only a frame step here, no forced update: adding a row has to mark the group for layout by
  // itself.
  StepFrames(1);
  EXPECT_FLOAT_EQ(group->rect().height, 4 + 6 + 4 * 30 + 3 * 2);
}

TEST_F(LayoutTest, FitterFollowsTextPreferredSize) {
  RectTransform* label = uitest::MakeRect(canvas_->transform(), "label", 10, 10);
  auto* text = label->gameObject()->AddComponent<Text>();
  text->fontSize(20);
  text->text("hello");
  auto* fit = label->gameObject()->AddComponent<ContentSizeFitter>();
  fit->horizontalFit(ContentSizeFitter::FitMode::PreferredSize);
  fit->verticalFit(ContentSizeFitter::FitMode::PreferredSize);
  Canvas::ForceUpdateCanvases();
  Font* font = Font::Default().get();
  ASSERT_NE(font, nullptr);
  float w = 0;
  // The expected width is the plain sum of glyph advances at size 20. The label starts only 10
  // wide, so the preferred width must not depend on the current one or the text would wrap and
  // need more than one line height.
  for (char ch : std::string("hello")) w += font->GetGlyph(static_cast<uint32_t>(ch), 20).advance;
  EXPECT_FLOAT_EQ(label->rect().width, w);
  EXPECT_FLOAT_EQ(label->rect().height, font->LineHeight(20));
}

TEST_F(LayoutTest, NothingDirtyMeansNoRebuildAndOneDirtyChildRebuildsItsGroupOnly) {
  std::vector<HorizontalLayoutGroup*> groups;
  std::vector<LayoutElement*> firstChildren;
  for (int gi = 0; gi < 3; ++gi) {
    RectTransform* group = uitest::MakeRect(canvas_->transform(), "group", 300, 50);
    groups.push_back(group->gameObject()->AddComponent<HorizontalLayoutGroup>());
    for (int i = 0; i < 4; ++i) {
      auto* e = uitest::MakeRect(group, "item")->gameObject()->AddComponent<LayoutElement>();
      e->preferredWidth(10);
      // Keeps the first child of each group, so that a later change can target the middle group
      // alone.
      if (i == 0) firstChildren.push_back(e);
    }
  }
  // The first frame absorbs the rebuilds caused by creating everything. The counter is cumulative,
  // so the baseline is taken after it and later values are compared with that.
  StepFrames(1);
  uint64_t before = CanvasUpdateRegistry::layoutRebuildCount();
  StepFrames(3);
  EXPECT_EQ(CanvasUpdateRegistry::layoutRebuildCount(), before);
  firstChildren[1]->preferredWidth(20);
  firstChildren[1]->minWidth(5);  // two changes, one rebuild of that group
  StepFrames(1);
  EXPECT_EQ(CanvasUpdateRegistry::layoutRebuildCount(), before + 1);
}

}  // namespace
