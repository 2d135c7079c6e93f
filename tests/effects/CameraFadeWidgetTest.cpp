// The camera fade and the grey camera switch on a small camera target.
#include <gtest/gtest.h>

#include <memory>

#include "effects/CameraFadeWidget.h"
#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Transform.h"
#include "platform/tween/Tween.h"
#include "support/PlayerFixture.h"
#include "world/ImageEffects.h"

using namespace engine;

namespace {

// Runs the camera widgets through real frames and judges them by the first red byte of an 8x8
// target. SetUp tags the camera's object as MainCamera, which the calls that take no camera need
// to find it. A background red of 0.8 reads 204 when nothing alters the image, and a fade scales
// that by its range. Fades advance with the stepped frames, so the tests step before they read a
// new pixel value.
class CameraFadeTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    auto* go = GameObject::Create("Main Camera");
    go->tag("MainCamera");
    cam = go->AddComponent<Camera>();
    cam->clearFlags(CameraClearFlags::SolidColor);
    cam->backgroundColor(Color(0.8f, 0.4f, 0.2f, 1.0f));
    target = std::make_shared<RenderTexture>(8, 8);
    cam->targetTexture(target);
  }
  void TearDown() override {
    // The tween list is static, so a fade still running when a test ends is dropped here, before
    // the base fixture tears down.
    tween::Tweens::Clear();
    PlayerFixture::TearDown();
  }
  uint8_t Red() const { return target->pixels()[0]; }
  Camera* cam = nullptr;
  std::shared_ptr<RenderTexture> target;
};

TEST_F(CameraFadeTest, FadeInRunsRangeFromZeroToOneThenRemovesItself) {
  int done = 0;
  CameraFadeWidget::FadeInMainCam(1.0f, [&] { ++done; });
  auto* w = cam->gameObject()->GetComponent<CameraFadeWidget>();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->AutoDes);
  EXPECT_FLOAT_EQ(w->Mat->GetFloat("_Range"), 0.0f);
  StepFrames(1);
  EXPECT_LT(Red(), 20);  // nearly black at the start
  AdvanceSeconds(0.5);
  // Half way in time with the library's default ease (out-quad): 1 - 0.5^2.
  EXPECT_NEAR(w->_fadeRange, 0.75f, 0.03f);
  // The range scales the image: 204 * 0.75 = 153.
  EXPECT_NEAR(Red(), 153, 8);
  // Holding the first material keeps it alive after its widget goes, so the later comparison
  // cannot meet a new material at the same address.
  std::shared_ptr<Material> firstMat = w->Mat;
  AdvanceSeconds(0.6);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(cam->gameObject()->GetComponent<CameraFadeWidget>(), nullptr);
  StepFrames(1);
  EXPECT_EQ(Red(), 204);  // the image passes unchanged without the widget
  // The next fade adds a new widget with a new material.
  CameraFadeWidget::FadeoutMainCam(0.5f, nullptr);
  auto* again = cam->gameObject()->GetComponent<CameraFadeWidget>();
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->Mat, firstMat);
  EXPECT_FLOAT_EQ(again->Mat->GetFloat("_Range"), 1.0f);
  AdvanceSeconds(0.6);
  EXPECT_EQ(cam->gameObject()->GetComponent<CameraFadeWidget>(), nullptr);
}

TEST_F(CameraFadeTest, ASecondFadeKillsTheFirstSoOnlyItCompletes) {
  int first = 0, second = 0;
  auto* w = cam->gameObject()->AddComponent<CameraFadeWidget>();
  // Without this the widget would remove itself at the end, and its final range could not be read.
  w->AutoDes = false;
  w->FadeIn(1.0f, [&] { ++first; });
  AdvanceSeconds(0.5);
  w->FadeOut(1.0f, [&] { ++second; });
  EXPECT_FLOAT_EQ(w->_fadeRange, 1.0f);
  AdvanceSeconds(0.7);
  // The first tween would have ended here and pushed the range back up.
  EXPECT_EQ(first, 0);
  EXPECT_NEAR(w->_fadeRange, 0.09f, 0.03f);  // 1 - (1 - 0.3^2), out-quad
  AdvanceSeconds(0.5);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_FLOAT_EQ(w->_fadeRange, 0.0f);
  EXPECT_NE(cam->gameObject()->GetComponent<CameraFadeWidget>(), nullptr);
}

TEST_F(CameraFadeTest, WithoutACameraTheCompletionRunsAtOnce) {
  int done = 0;
  CameraFadeWidget::FadeIn(static_cast<Camera*>(nullptr), 1.0f, [&] { ++done; });
  EXPECT_EQ(done, 1);
  // Destroyed at once, not at the end of the frame, so the next call already finds no main camera.
  Object::DestroyImmediate(cam->gameObject());
  CameraFadeWidget::FadeInMainCam(1.0f, [&] { ++done; });
  CameraFadeWidget::FadeoutMainCam(1.0f, nullptr);
  EXPECT_EQ(done, 2);
}

TEST_F(CameraFadeTest, GreyTransitionKeepsOneWidgetAndOneEffectOnTheMainCamera) {
  CameraGrayWidget::Transition(true);
  CameraGrayWidget::Transition(true);
  GameObject* go = cam->gameObject();
  EXPECT_EQ(go->GetComponents<CameraGrayWidget>().size(), 1u);
  ASSERT_EQ(go->GetComponents<IE_Gray>().size(), 1u);
  EXPECT_TRUE(go->GetComponent<IE_Gray>()->enabled());
  StepFrames(1);
  // The usual luma weights give 0.299 * 0.8 + 0.587 * 0.4 + 0.114 * 0.2 = 0.497, which is 127 of
  // 255.
  EXPECT_EQ(Red(), 127);
  CameraGrayWidget::Transition(false);
  // Switching off disables the effect and leaves the component in place.
  EXPECT_FALSE(go->GetComponent<IE_Gray>()->enabled());
  StepFrames(1);
  EXPECT_EQ(Red(), 204);
  // Without a main camera nothing happens.
  Object::DestroyImmediate(go);
  CameraGrayWidget::Transition(true);
}

}  // namespace
