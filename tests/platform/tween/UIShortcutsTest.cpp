/*
 * Steps tweens on rect, graphic and layout values by hand and compares them with the expected
 * figures midway and at the end. The fixture turns the engine driver off, so a tween advances when
 * a test calls Run, and the default step of 1/64 s makes half a second exactly 32 steps. Linear
 * easing is set wherever a midway value is checked, which lets it be worked out as a plain
 * fraction of the distance.
 */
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
    // This has to follow the base SetUp, which switches the engine driver back on.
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
  // It starts from x = 100, where the earlier tweens left the rect, so halfway is (100 - 640) / 2
  // = -270.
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
  // It starts from 0.8, so half of the way to 1 is 0.9.
  auto back = DOScale(rt, Vector3(1, 1, 1), 0.25f);
  back->SetEase(Ease::Linear);
  Run(0.125f);
  back->Kill(false);  // stays where it is
  EXPECT_NEAR(rt->localScale().x, 0.9, 1e-3);
  // 0.2 s rounds to 13 steps; a live tween would need 8 more to arrive at 1, so a value still at
  // 0.9 shows that the killed one no longer writes.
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

#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"

namespace {

using engine::Color;
using engine::ui::Image;
using engine::ui::LayoutElement;

TEST_F(UIShortcutsTest, GraphicColourAndAlpha) {
  auto* image = rt->gameObject()->AddComponent<Image>();
  image->color(Color(1, 0, 0, 1));
  DOColor(image, Color(0, 0, 1, 0), 1.0f)->SetEase(Ease::Linear);
  Run(0.5f);
  EXPECT_NEAR(image->color().r, 0.5f, 1e-3);
  EXPECT_NEAR(image->color().b, 0.5f, 1e-3);
  EXPECT_NEAR(image->color().a, 0.5f, 1e-3);
  Run(0.5f);
  EXPECT_EQ(image->color(), Color(0, 0, 1, 0));
  // A fade drives the alpha only: a hue set while it runs stays.
  auto* label = engine::GameObject::Create("label")->AddComponent<engine::ui::Text>();
  label->color(Color(1, 1, 1, 0));
  auto fade = DOFade(label, 1.0f, 1.0f);
  fade->SetEase(Ease::Linear);
  Run(0.25f);
  // The alpha is passed back unchanged so that this write replaces the hue and leaves the fade's
  // progress alone.
  label->color(Color(0, 1, 0, label->color().a));
  Run(0.25f);
  EXPECT_NEAR(label->color().a, 0.5f, 1e-3);
  EXPECT_FLOAT_EQ(label->color().r, 0.0f);
  EXPECT_FLOAT_EQ(label->color().g, 1.0f);
  EXPECT_TRUE(Tweens::IsTweening(label));
  EXPECT_FALSE(DOFade(static_cast<engine::ui::Graphic*>(nullptr), 1.0f, 1.0f));
}

TEST_F(UIShortcutsTest, FillAmountIsClampedAndMinSizeMovesBothAxes) {
  auto* image = rt->gameObject()->AddComponent<Image>();
  image->fillAmount(1.0f);
  // The end is clamped to 0 before the tween runs. A quarter of the way from 1 to 0 gives 0.75,
  // while clamping just the written values would give 1 - 4 * 0.25 = 0 there.
  DOFillAmount(image, -3.0f, 1.0f)->SetEase(Ease::Linear);
  Run(0.25f);
  EXPECT_NEAR(image->fillAmount(), 0.75f, 1e-3);
  Run(0.75f);
  EXPECT_FLOAT_EQ(image->fillAmount(), 0.0f);
  auto* element = engine::GameObject::Create("cell")->AddComponent<LayoutElement>();
  element->minWidth(0);
  element->minHeight(10);
  DOMinSize(element, engine::Vector2(100, 30), 1.0f, true)->SetEase(Ease::Linear);
  Run(0.5f);
  EXPECT_FLOAT_EQ(element->minWidth(), 50.0f);
  EXPECT_FLOAT_EQ(element->minHeight(), 20.0f);
  Run(0.5f);
  EXPECT_FLOAT_EQ(element->minWidth(), 100.0f);
  EXPECT_FLOAT_EQ(element->minHeight(), 30.0f);
  engine::Object::DestroyImmediate(element->gameObject());
  EXPECT_FALSE(DOMinSize(nullptr, engine::Vector2(), 1.0f));
}

}  // namespace
