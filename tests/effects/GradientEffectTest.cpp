// The UI gradient: vertical colours from the lowest to the highest vertex with an offset, the
// four-way outline drawn under the graphic, the distance clamp and when the graphic rebuilds.
#include <gtest/gtest.h>

#include "effects/GradientEffect.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiTestSupport.h"
#include "support/PlayerFixture.h"

namespace {

class GradientEffectTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    // The tests tell top from bottom by the sign of y, so the rect's vertices have to lie on both
    // sides of zero.
    canvas = uitest::MakeCanvas();
    rect = uitest::MakeRect(canvas->transform(), "bar", 100, 40);
    image = rect->gameObject()->AddComponent<engine::ui::Image>();
    effect = rect->gameObject()->AddComponent<GradientEffect>();
  }
  // The reference points into the image's mesh, so its contents belong to the latest build. A test
  // that builds again after a change has to call this again.
  const std::vector<engine::ui::UIVertex>& Built() {
    engine::Canvas::ForceUpdateCanvases();
    return image->mesh().vertices();
  }
  engine::Canvas* canvas = nullptr;
  engine::RectTransform* rect = nullptr;
  engine::ui::Image* image = nullptr;
  GradientEffect* effect = nullptr;
};

// The quad's 4 vertices are expanded to 2 triangles, 6 vertices. Four outline copies take 4 * 6 =
// 24 places and the originals the last 6, so indices 24 to 29 are drawn over the outline.
TEST_F(GradientEffectTest, AQuadBecomesThirtyVerticesWithTheGradientOnTop) {
  const auto& v = Built();
  ASSERT_EQ(v.size(), 30u) << "six triangle-list vertices, four shadow copies and the originals";
  ASSERT_EQ(image->mesh().indices().size(), 30u);
  for (size_t i = 24; i < 30; ++i) {
    const bool top = v[i].position.y > 0;
    EXPECT_EQ(v[i].color, top ? engine::Color32(255, 255, 255, 255) : engine::Color32(0, 0, 0, 255)) << i;
  }
  // The first shadow pass: offset (1, -1), the outline colour with alpha 255 * 128 / 255.
  EXPECT_FLOAT_EQ(v[0].position.x, v[24].position.x + 1);
  EXPECT_FLOAT_EQ(v[0].position.y, v[24].position.y - 1);
  EXPECT_EQ(v[0].color, engine::Color32(0, 0, 0, 128));
  // Each pass starts 6 vertices after the one before, so v[6], v[12] and v[18] are the same corner
  // as v[24], shifted by one unit on both axes.
  EXPECT_FLOAT_EQ(v[6].position.x, v[24].position.x + 1);
  EXPECT_FLOAT_EQ(v[6].position.y, v[24].position.y + 1);
  EXPECT_FLOAT_EQ(v[12].position.x, v[24].position.x - 1);
  EXPECT_FLOAT_EQ(v[18].position.y, v[24].position.y + 1);
  EXPECT_FLOAT_EQ(v[18].position.x, v[24].position.x - 1);
}

// The offset is added to the relative height. At the bottom 0 + 0.5 mixes half of (200, 100, 0)
// with black, giving (100, 50, 0); at the top 1 + 0.5 goes no further than the top colour.
TEST_F(GradientEffectTest, AnOffsetOfAHalfGivesTheMidMixAtTheBottomAndTopFromMidHeight) {
  effect->useOutline(false);
  effect->bottom(engine::Color32(0, 0, 0, 255));
  effect->top(engine::Color32(200, 100, 0, 255));
  effect->offset(0.5f);
  const auto& v = Built();
  ASSERT_EQ(v.size(), 6u);
  for (const auto& x : v) {
    if (x.position.y < 0) {
      EXPECT_EQ(x.color, engine::Color32(100, 50, 0, 255));
    } else {
      EXPECT_EQ(x.color, engine::Color32(200, 100, 0, 255));
    }
  }
}

// Half alpha becomes 128 as a byte. Scaled by the vertex alpha of 100 it is 100 * 128 / 255 = 50
// in integer division; without the scaling it stays 128.
TEST_F(GradientEffectTest, OutlineAlphaFollowsTheVertexAlphaOrNot) {
  effect->bottom(engine::Color32(0, 0, 0, 100));
  effect->top(engine::Color32(0, 0, 0, 100));
  effect->effectColor(engine::Color(1, 0, 0, 0.5f));
  auto v = Built();
  EXPECT_EQ(v[0].color, engine::Color32(255, 0, 0, 100 * 128 / 255));
  effect->useGraphicAlpha(false);
  v = Built();
  EXPECT_EQ(v[0].color, engine::Color32(255, 0, 0, 128));
}

TEST_F(GradientEffectTest, DistanceIsClampedAndAnUnchangedValueDoesNotRebuild) {
  // Each axis is limited on its own and keeps its sign: 700 becomes 600 and -900 becomes -600. The
  // comparison for a rebuild has to use the limited value, or (650, -601) would dirty the graphic
  // for nothing.
  effect->effectDistance(engine::Vector2(700, -900));
  EXPECT_EQ(effect->effectDistance(), engine::Vector2(600, -600));
  Built();
  const uint64_t builds = image->rebuildCount();
  effect->effectDistance(engine::Vector2(650, -601));  // clamps to the value it has
  EXPECT_FALSE(image->verticesDirty());
  Built();
  EXPECT_EQ(image->rebuildCount(), builds);
  effect->effectDistance(engine::Vector2(2, 2));
  EXPECT_TRUE(image->verticesDirty());
}

TEST_F(GradientEffectTest, ADisabledEffectLeavesTheMeshAlone) {
  effect->enabled(false);
  const auto& v = Built();
  // Four vertices mean the quad was not even expanded to a triangle list, and white is the image's
  // own colour.
  EXPECT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0].color, engine::Color32(255, 255, 255, 255));
}

}  // namespace
