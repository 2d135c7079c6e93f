// The UI motion and fade scripts on the virtual clock.
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/Application.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Material.h"
#include "platform/engine/Player.h"
#include "platform/engine/Random.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Texture.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "support/MathExpect.h"
#include "support/PlayerFixture.h"
#include "ui/UIMotion.h"

namespace {

using namespace KivUI;
using engine::Color;
using engine::GameObject;
using engine::Vector3;

// Tweens live in a static list, so it is cleared before and after each test; the checks on
// ActiveCount rely on starting from zero. Time moves only through the frame lengths that the tests
// pass in.
class UIMotionTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    tween::Tweens::Clear();
  }
  void TearDown() override {
    tween::Tweens::Clear();
    PlayerFixture::TearDown();
  }
  // Runs n frames of dt seconds each. A dt of 0 still runs the scripts' frame code without moving
  // the clock.
  static void Frames(int n, double dt) {
    for (int i = 0; i < n; ++i) engine::Player::Step(dt);
  }
  static GameObject* Element(const std::string& name) {
    GameObject* go = GameObject::Create(name);
    go->AddComponent<engine::RectTransform>();
    return go;
  }
};

TEST_F(UIMotionTest, RandomMoveStepsAFixedDistancePerFrameAndGoesHomeWhenDisabled) {
  // A fixed seed makes the random targets the same on each run.
  engine::Random::InitState(5);
  GameObject* go = Element("drift");
  go->transform()->localPosition(Vector3(100, 50, 0));
  auto* move = go->AddComponent<UIRandomMove>();
  // Home is taken when the component is added, so the position has to be set before that.
  EXPECT_EQ(move->cachePosition, Vector3(100, 50, 0));
  // Each target lies `Range` from home; the element walks `Step` per frame whatever the frame time.
  EXPECT_NEAR((move->targetPosition - move->cachePosition).magnitude(), 10.0f, 1e-4f);
  Frames(10, 1.0 / 30.0);
  // Ten frames of 0.2 give 2, and ten more at half the frame time still add 2, for 4 in all. Only
  // about 0.5 s have passed, so the target has not changed and the path is straight.
  EXPECT_NEAR((go->transform()->localPosition() - Vector3(100, 50, 0)).magnitude(), 2.0f, 1e-3f);
  Frames(10, 1.0 / 60.0);
  EXPECT_NEAR((go->transform()->localPosition() - Vector3(100, 50, 0)).magnitude(), 4.0f, 1e-3f);
  // A new target after `Refresh` seconds of real time.
  Vector3 first = move->targetPosition;
  Frames(120, 1.0 / 60.0);
  EXPECT_NE(move->targetPosition, first);
  // Disabling puts the element back home, and enabling clears the timer, so the next frame starts
  // a new walk: one step, 0.2 from home.
  go->SetActive(false);
  EXPECT_EQ(go->transform()->localPosition(), Vector3(100, 50, 0));
  go->SetActive(true);
  EXPECT_EQ(move->_lastTimer, 0.0f);
  Frames(1, 1.0 / 60.0);
  EXPECT_NEAR((go->transform()->localPosition() - Vector3(100, 50, 0)).magnitude(), 0.2f, 1e-3f);
  // Spinning turns about the world z axis by the step each frame.
  move->Rotaion = true;
  move->RotaionStep = 2.0f;
  // Five frames of 2 degrees make 10, whatever the frame time.
  Frames(5, 1.0 / 60.0);
  EXPECT_NEAR(go->transform()->eulerAngles().z, 10.0f, 1e-3f);
}

TEST_F(UIMotionTest, RotateSpinsFromZeroKeepingTheOtherAngles) {
  GameObject* go = Element("spin");
  go->transform()->localEulerAngles(Vector3(10, 20, 30));
  auto* rot = go->AddComponent<UIRotate>();
  rot->speed = 40.0f;
  rot->left = true;
  // 0.5 s at 40 degrees per second gives 20, and turning left increases z.
  Frames(30, 1.0 / 60.0);  // 0.5 s
  Vector3 e = go->transform()->localEulerAngles();
  EXPECT_NEAR(e.x, 10.0f, 1e-3f);
  EXPECT_NEAR(e.y, 20.0f, 1e-3f);
  EXPECT_NEAR(e.z, 20.0f, 1e-3f);  // from z = 0, not from 30
  rot->left = false;
  // One second to the right takes 40 from 20, which makes -20 and reads back as 340.
  Frames(60, 1.0 / 60.0);
  EXPECT_NEAR(go->transform()->localEulerAngles().z, 340.0f, 1e-3f);
  rot->mExcute = false;
  Frames(10, 1.0 / 60.0);
  EXPECT_NEAR(go->transform()->localEulerAngles().z, 340.0f, 1e-3f);
}

TEST_F(UIMotionTest, ScalePulsesBetweenItsSizesOverwritingStoredValues) {
  GameObject* go = Element("pulse");
  auto* scale = go->AddComponent<UIScale>();
  // These values are set before the first frame, and that frame replaces them: the expected
  // largeSize is 1.1, not 5.
  scale->ratio = 3.0f;
  scale->largeSize = 5.0f;
  scale->speed = 0.1f;
  // A frame of no length lets the script start without growing, so the times below count from the
  // initial size.
  Frames(1, 0.0);
  EXPECT_TRUE(scale->mExcute);
  EXPECT_FLOAT_EQ(scale->largeSize, 1.1f);
  // Growing from 1 to 1.1 takes about a second, and the way down to 0.9 is twice as long. The
  // tolerance of 0.011 leaves room for about one frame's change of 0.01 around the turn.
  Frames(11, 0.1);  // about 1 s: grown to 1.1, turning
  EXPECT_NEAR(scale->ratio, 1.1f, 0.011f);
  EXPECT_FALSE(scale->enlarge);
  Frames(22, 0.1);  // about 3 s: shrunk to 0.9, turning again
  EXPECT_NEAR(scale->ratio, 0.9f, 0.011f);
  EXPECT_TRUE(scale->enlarge);
  engine::ExpectNear(go->transform()->localScale(), Vector3(scale->ratio, scale->ratio, scale->ratio));
}

TEST_F(UIMotionTest, AlphaFadeHoldsBetweenItsFades) {
  engine::Application::SetTargetFrameRate(20);
  GameObject* go = GameObject::Create("fx");
  auto* renderer = go->AddComponent<engine::MeshRenderer>();
  auto mat = std::make_shared<engine::Material>("Effect/Additive");
  mat->SetColor("_TintColor", Color(1, 0.5f, 0.25f, 0.75f));
  renderer->sharedMaterials({mat});
  auto* fade = go->AddComponent<UVAlphaFadeScript>();
  fade->Delay = 0.5f;
  fade->FadeInDuration = 1.0f;
  fade->Duration = 2.0f;
  fade->FodeOutDuration = 1.0f;
  // The tint is read through renderer->material(), the material the fade is expected to change,
  // rather than through `mat`.
  engine::Material* m = renderer->material().get();
  auto alphaAt = [&](double until, double& now) {
    // The small margin absorbs rounding in the summed 0.05 steps, which could otherwise add one
    // frame too many.
    while (now + 1e-9 < until) {
      engine::Player::Step(0.05);
      now += 0.05;
    }
    return m->GetColor("_TintColor").a;
  };
  double now = 0;
  // With these settings the delay ends at 0.5 s, the fade in at 1.5, the hold at 3.5 and the fade
  // out at 4.5. At 0.45 the tint is untouched, at 0.6 alpha has just begun to rise from 0, at 1.6
  // and 3.5 it is full, at 4.0 it is about halfway down, and at 4.7 it is 0.
  EXPECT_FLOAT_EQ(alphaAt(0.45, now), 0.75f);  // its own tint
  float start = alphaAt(0.6, now);
  EXPECT_LT(start, 0.2f);  // dropped to 0, fading in
  EXPECT_NEAR(alphaAt(1.6, now), 1.0f, 1e-5f);
  EXPECT_NEAR(alphaAt(3.5, now), 1.0f, 1e-5f);
  float fading = alphaAt(4.0, now);
  EXPECT_GT(fading, 0.2f);
  EXPECT_LT(fading, 0.8f);
  EXPECT_NEAR(alphaAt(4.7, now), 0.0f, 1e-5f);
  EXPECT_EQ(m->GetColor("_TintColor").r, 1.0f);  // the hue stays
  EXPECT_FALSE(go->destroyed());
}

TEST_F(UIMotionTest, AlphaFadeWithoutRendererOrTintStaysInert) {
  GameObject* bare = GameObject::Create("bare");
  // Two ways to have nothing to fade: no renderer at all, and a material without _TintColor.
  // Neither may start a tween, and the second must not gain the property by being written to.
  bare->AddComponent<UVAlphaFadeScript>()->FadeInDuration = 1.0f;
  GameObject* untinted = GameObject::Create("untinted");
  auto* renderer = untinted->AddComponent<engine::MeshRenderer>();
  renderer->sharedMaterials({std::make_shared<engine::Material>("Mobile/Diffuse")});
  untinted->AddComponent<UVAlphaFadeScript>()->FadeInDuration = 1.0f;
  Frames(30, 1.0 / 60.0);
  EXPECT_EQ(tween::Tweens::ActiveCount(), 0);
  EXPECT_FALSE(renderer->sharedMaterials()[0]->HasProperty("_TintColor"));
}

TEST_F(UIMotionTest, AlphaFadeTweensEndWithTheirMaterial) {
  GameObject* go = GameObject::Create("fx");
  auto* renderer = go->AddComponent<engine::MeshRenderer>();
  auto mat = std::make_shared<engine::Material>("Effect/Additive");
  mat->SetColor("_TintColor", Color(1, 1, 1, 1));
  renderer->sharedMaterials({mat});
  go->AddComponent<UVAlphaFadeScript>()->FadeInDuration = 2.0f;
  Frames(3, 1.0 / 60.0);
  EXPECT_EQ(tween::Tweens::ActiveCount(), 1);
  // Destroy takes effect at the end of a frame, so more frames are run before counting. In all
  // about 0.1 s of the 2 s fade has passed, so the tween is gone because its object is, not
  // because it finished.
  engine::Object::Destroy(go);
  Frames(3, 1.0 / 60.0);
  EXPECT_EQ(tween::Tweens::ActiveCount(), 0);
}

TEST_F(UIMotionTest, ImageExtendGivesTheImageItsMaterialOrSwitchesOff) {
  GameObject* go = Element("extended");
  auto* image = go->AddComponent<engine::ui::Image>();
  auto* ext = go->AddComponent<ImageExtend>();
  // The shader and textures are filled in after AddComponent and before the first frame, which is
  // when the material is built from them.
  ext->shader = "UI/Distort";
  ext->mask1 = std::make_shared<engine::Texture2D>(2, 2, "m1");
  ext->mask2 = std::make_shared<engine::Texture2D>(2, 2, "m2");
  ext->distortionMap = std::make_shared<engine::Texture2D>(2, 2, "d");
  Frames(1, 1.0 / 60.0);
  ASSERT_NE(ext->_mat, nullptr);
  // The image uses the very material that the component holds, so later changes to _mat would show
  // on the image.
  EXPECT_EQ(image->material(), ext->_mat.get());
  EXPECT_EQ(ext->_mat->shaderName(), "UI/Distort");
  EXPECT_EQ(ext->_mat->GetTexture("_MaskTex"), ext->mask1.get());
  EXPECT_EQ(ext->_mat->GetTexture("_MaskTex1"), ext->mask2.get());
  EXPECT_EQ(ext->_mat->GetTexture("_DistortionMap"), ext->distortionMap.get());
  // Each round leaves out one requirement: first a shader without an image, then an image without
  // a shader. Either gap disables the component and leaves no material.
  for (bool withImage : {false, true}) {
    GameObject* other = Element("plain");
    if (withImage) other->AddComponent<engine::ui::Image>();
    auto* off = other->AddComponent<ImageExtend>();
    if (!withImage) off->shader = "UI/Distort";
    Frames(1, 1.0 / 60.0);
    EXPECT_FALSE(off->enabled());
    EXPECT_EQ(off->_mat, nullptr);
  }
}

TEST_F(UIMotionTest, EffectSortingTakesTheCanvasOrder) {
  GameObject* canvasGo = Element("canvas");
  auto* canvas = canvasGo->AddComponent<engine::Canvas>();
  canvas->sortingOrder(12);
  canvas->sortingLayerName("UI");
  GameObject* holder = Element("holder");
  // The script sits on holder, between the canvas and the effect: the order comes from the canvas
  // above it and is applied to the renderer below it.
  holder->transform()->SetParent(canvasGo->transform(), false);
  holder->AddComponent<engine::ui::Image>();
  GameObject* fx = GameObject::Create("fx");
  fx->transform()->SetParent(holder->transform(), false);
  auto* r = fx->AddComponent<engine::MeshRenderer>();
  holder->AddComponent<UIEffectSorting>();
  // Without an image nothing changes.
  GameObject* lone = GameObject::Create("lone");
  auto* loneRenderer = lone->AddComponent<engine::MeshRenderer>();
  lone->AddComponent<UIEffectSorting>();
  // The sorting is applied during this frame, so the renderers are checked only after it. The lone
  // one keeps its defaults, 0 and "Default".
  Frames(1, 1.0 / 60.0);
  EXPECT_EQ(r->sortingOrder(), 12);
  EXPECT_EQ(r->sortingLayerName(), "UI");
  EXPECT_EQ(loneRenderer->sortingOrder(), 0);
  EXPECT_EQ(loneRenderer->sortingLayerName(), "Default");
}

}  // namespace
