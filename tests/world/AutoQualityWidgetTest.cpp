// The frame-rate watcher switching the projector shadow.
#include <gtest/gtest.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "support/PlayerFixture.h"
#include "world/AutoQualityWidget.h"
#include "world/ShadowWidget.h"

using namespace engine;
using KivWorld::AutoQualityWidget;
using KivWorld::ShadowWidget;

namespace {

class AutoQualityTest : public PlayerFixture {
 protected:
  ShadowWidget* Shadow() {
    auto* w = GameObject::Create("Shadow")->AddComponent<ShadowWidget>();
    w->m_cameraCullingLayers = 1 << 8;
    w->m_unanbleCameraCullingLayers = 1 << 9;
    return w;
  }
  static void Frames(int n, double dt) {
    for (int i = 0; i < n; ++i) Player::Step(dt);
  }
};

TEST_F(AutoQualityTest, CreateMakesAPersistentWatcherObject) {
  AutoQualityWidget* w = AutoQualityWidget::Create();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->gameObject()->name(), "AutoQualityWidget");
  EXPECT_FLOAT_EQ(w->updateInterval, 1.0f);
  Frames(1, 1.0 / 60);  // runs without a shadow widget
}

TEST_F(AutoQualityTest, LowRatesSwitchTheShadowOffAndTwentyKeepsItOn) {
  ShadowWidget* shadow = Shadow();
  AutoQualityWidget* w = AutoQualityWidget::Create();
  w->updateInterval = 0.2f;
  Frames(1, 0.0625);
  // Five frames in 0.25 s of real time: exactly 20 per second, and the shadow stays on.
  Frames(4, 0.0625);
  EXPECT_FLOAT_EQ(w->currFPS, 20.0f);
  EXPECT_EQ(shadow->ShadowCullingMask(), 1 << 8);
  // Slow frames: 8 per second.
  Frames(3, 0.125);
  EXPECT_LT(w->currFPS, 20.0f);
  EXPECT_EQ(shadow->ShadowCullingMask(), 1 << 9);
  Frames(30, 1.0 / 60);
  EXPECT_GT(w->currFPS, 50.0f);
  EXPECT_EQ(shadow->ShadowCullingMask(), 1 << 8);
}

}  // namespace
