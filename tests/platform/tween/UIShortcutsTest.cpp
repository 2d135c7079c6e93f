#include "platform/tween/UIShortcuts.h"

#include <gtest/gtest.h>

#include "TweenTestSupport.h"
#include "platform/engine/GameObject.h"
#include "platform/tween/Shortcuts.h"

using namespace tween;
using engine::RectTransform;
using engine::Vector2;
using engine::Vector3;

namespace {

class UIShortcutsTest : public TweenFixture {
 protected:
  void SetUp() override {
    TweenFixture::SetUp();
    Tweens::UseEngineDriver(false);
    rt = engine::GameObject::Create("rect")->AddComponent<RectTransform>();
    rt->anchoredPosition(Vector2(0, 0));
  }
  RectTransform* rt = nullptr;
};

TEST_F(UIShortcutsTest, AnchoredPositionTweensReachTheirEnds) {
  DOAnchorPos(rt, Vector2(100, -50), 1.0f)->SetEase(Ease::Linear);
  Run(0.5f);
  EXPECT_NEAR(rt->anchoredPosition().x, 50, 1e-3);
  EXPECT_NEAR(rt->anchoredPosition().y, -25, 1e-3);
  Run(0.5f);
  EXPECT_NEAR(rt->anchoredPosition().x, 100, 1e-3);
  DOAnchorPosY(rt, 10, 1.0f)->SetEase(Ease::Linear);
  Run(1.0f);
  EXPECT_NEAR(rt->anchoredPosition().x, 100, 1e-3);
  EXPECT_NEAR(rt->anchoredPosition().y, 10, 1e-3);
  DOAnchorPos3D(rt, Vector3(-640, 5, 0), 0.5f)->SetEase(Ease::Linear);
  Run(0.25f);
  EXPECT_NEAR(rt->anchoredPosition().x, -270, 1e-3);
  Run(0.25f);
  EXPECT_NEAR(rt->anchoredPosition().x, -640, 1e-3);
  DOSizeDelta(rt, Vector2(300, 40), 1.0f, true)->SetEase(Ease::Linear);
  Run(1.0f);
  EXPECT_FLOAT_EQ(rt->sizeDelta().x, 300);
}

TEST_F(UIShortcutsTest, ScaleCompletesOrIsKilledWhereItStands) {
  auto tw = DOScale(rt, Vector3(0.8f, 0.8f, 0.8f), 0.2f);
  tw->SetEase(Ease::Linear);
  int completed = 0;
  tw->OnComplete([&] { ++completed; });
  Run(0.1f);
  tw->Complete();  // jumps to its end
  EXPECT_NEAR(rt->localScale().x, 0.8, 1e-4);
  EXPECT_EQ(completed, 1);
  auto back = DOScale(rt, Vector3(1, 1, 1), 0.25f);
  back->SetEase(Ease::Linear);
  Run(0.125f);
  back->Kill(false);  // stays where it is
  EXPECT_NEAR(rt->localScale().x, 0.9, 1e-3);
  Run(0.2f);
  EXPECT_NEAR(rt->localScale().x, 0.9, 1e-3);
}

TEST_F(UIShortcutsTest, DestroyedRectGivesNoTweenAndKillsItsTween) {
  auto tw = DOAnchorPos(rt, Vector2(100, 0), 1.0f);
  ASSERT_TRUE(tw);
  engine::Object::DestroyImmediate(rt->gameObject());
  Run(0.5f);
  EXPECT_FALSE(tw->IsActive());
  EXPECT_FALSE(DOAnchorPos(nullptr, Vector2(1, 1), 1.0f));
}

}  // namespace
