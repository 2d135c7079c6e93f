// The scene transition's ring wave on the main camera, and the projector shadow.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/Material.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Transform.h"
#include "support/PlayerFixture.h"
#include "world/ImageEffects.h"
#include "world/SceneTransitionWidget.h"
#include "world/ShadowWidget.h"

using namespace engine;
using KivWorld::SceneTransitionWidget;
using KivWorld::ShadowHelperWidget;
using KivWorld::ShadowWidget;

namespace {

// Plays the transition and the shadow widget on the virtual clock and judges them by their
// components, camera settings and rendered pixels. The transition tests start an effect on a
// tagged camera, which draws into its own texture so that pixels can be read, then advance time
// past the effect's length. The shadow tests set up a widget before its first frame, step so that
// it starts, and read back the child, camera, projector and texture it made.
class SceneTransitionTest : public PlayerFixture {
 protected:
  Camera* MainCamera() {
    auto* go = GameObject::Create("Main Camera");
    go->tag("MainCamera");
    go->transform()->position(Vector3(0, 0, -10));
    auto* cam = go->AddComponent<Camera>();
    cam->clearFlags(CameraClearFlags::SolidColor);
    cam->backgroundColor(Color(0, 0, 0, 1));
    cam->targetTexture(std::make_shared<RenderTexture>(64, 64));
    return cam;
  }
};

TEST_F(SceneTransitionTest, TransitionCompletesAtOnceAndRemovesItsWaveAfterItsLength) {
  Camera* cam = MainCamera();
  // Something to see: a bright box on the left half.
  GameObject* box = GameObject::CreatePrimitive(PrimitiveType::Cube);
  box->transform()->position(Vector3(-2, 0, 0));
  box->transform()->localScale(Vector3(3, 8, 1));
  int done = 0;
  SceneTransitionWidget::Transition([&] { ++done; });
  EXPECT_EQ(done, 1) << "the completion does not wait for the effect";
  GameObject* go = cam->gameObject();
  ASSERT_EQ(go->GetComponents<SceneTransitionWidget>().size(), 1u);
  ASSERT_EQ(go->GetComponents<IE_Waves2>().size(), 1u);
  // Overlapping transitions each bring their own wave.
  SceneTransitionWidget::Transition(0.5f, nullptr);
  EXPECT_EQ(go->GetComponents<IE_Waves2>().size(), 2u);

  // The wave moves pixels compared with a plain render of the same scene.
  AdvanceSeconds(0.25);
  // Both waves are still running at 0.25 s. The pixels are copied because the render below draws
  // into the same texture.
  std::vector<uint8_t> waved(cam->targetTexture()->pixels().begin(), cam->targetTexture()->pixels().end());
  // Disabled rather than removed, so the waves can go on and end by themselves after the
  // comparison.
  for (auto* w : go->GetComponents<IE_Waves2>()) w->enabled(false);
  cam->Render();
  std::vector<uint8_t> plain(cam->targetTexture()->pixels().begin(), cam->targetTexture()->pixels().end());
  EXPECT_NE(waved, plain);
  for (auto* w : go->GetComponents<IE_Waves2>()) w->enabled(true);

  // 0.75 s will have passed in total: more than the short wave's 0.5 s, but less than the default
  // length, which is over by 3.05 s.
  AdvanceSeconds(0.5);
  EXPECT_EQ(go->GetComponents<SceneTransitionWidget>().size(), 1u) << "the short one is gone";
  EXPECT_EQ(go->GetComponents<IE_Waves2>().size(), 1u);
  AdvanceSeconds(2.3);
  EXPECT_TRUE(go->GetComponents<SceneTransitionWidget>().empty());
  EXPECT_TRUE(go->GetComponents<IE_Waves2>().empty());
  // The end of the effect must also leave no temporary texture checked out.
  EXPECT_EQ(RenderTexture::temporariesInUse(), 0);
}

TEST_F(SceneTransitionTest, WithoutAMainCameraTheTransitionJustCompletes) {
  int done = 0;
  SceneTransitionWidget::Transition([&] { ++done; });
  // No camera carries the MainCamera tag here, yet the callback still runs, so a caller that
  // continues from it is not stuck.
  EXPECT_EQ(done, 1);
  SceneTransitionWidget::Transition(1.0f, nullptr);  // no completion: nothing to call
}

class ShadowTest : public PlayerFixture {
 protected:
  // The widget returned has not started: its child, camera and texture appear with the first
  // stepped frame. The two masks use different bits, 8 and 9, so a test can tell which one is
  // applied.
  ShadowWidget* Make() {
    GameObject* go = GameObject::Create("Shadow");
    auto* w = go->AddComponent<ShadowWidget>();
    w->m_cameraCullingLayers = 1 << 8;
    w->m_unanbleCameraCullingLayers = 1 << 9;
    return w;
  }
};

TEST_F(ShadowTest, StartBuildsTheChildAndTheFirstFrameTheTexture) {
  ShadowWidget* w = Make();
  w->ProjectIgnoreLayers(~(1 << 10));  // stored before start
  EXPECT_EQ(ShadowWidget::Instance(), nullptr);
  StepFrames(1);
  ASSERT_EQ(ShadowWidget::Instance(), w);
  ASSERT_NE(w->child(), nullptr);
  EXPECT_EQ(w->child()->name(), "ChildCamProjector");
  EXPECT_EQ(w->child()->transform()->parent(), w->transform());
  Camera* cam = w->shadowCamera();
  ASSERT_NE(cam, nullptr);
  EXPECT_TRUE(cam->orthographic());
  EXPECT_EQ(cam->clearFlags(), CameraClearFlags::SolidColor);
  EXPECT_EQ(cam->backgroundColor(), Color::white());
  EXPECT_EQ(cam->cullingMask(), 1 << 8);
  ASSERT_NE(w->shadowProjector(), nullptr);
  // The value given before start was kept and handed to the projector once that existed.
  EXPECT_EQ(w->shadowProjector()->ignoreLayers(), ~(1 << 10));
  EXPECT_EQ(w->child()->GetComponents<ShadowHelperWidget>().size(), 1u);
  // Without a target the texture is still made, of the default size.
  ASSERT_TRUE(w->shadowmap());
  EXPECT_EQ(w->shadowmap()->width(), 1024);
  EXPECT_EQ(cam->targetTexture(), w->shadowmap());
  EXPECT_EQ(w->projectorMaterial()->GetSharedTexture("_ShadowTex"), w->shadowmap());
}

TEST_F(ShadowTest, EnableSwitchesMasksAndIsRememberedBeforeStart) {
  ShadowWidget* w = Make();
  w->Enable(false);  // before start
  StepFrames(1);
  EXPECT_EQ(w->ShadowCullingMask(), 1 << 9) << "applied when the widget started";
  w->Enable(true);
  EXPECT_EQ(w->ShadowCullingMask(), 1 << 8);
  w->Enable(false);
  EXPECT_EQ(w->ShadowCullingMask(), 1 << 9);
}

TEST_F(ShadowTest, ResetRenderTextureReplacesTheTextureAtOnceOnceRunning) {
  ShadowWidget* w = Make();
  w->ResetRenderTexture(256);  // before the first frame: the size only
  EXPECT_FALSE(w->shadowmap());
  StepFrames(1);
  EXPECT_EQ(w->shadowmap()->width(), 256);
  w->ResetRenderTexture(512);
  ASSERT_TRUE(w->shadowmap());
  EXPECT_EQ(w->shadowmap()->width(), 512);
  // One temporary, not two: the 256 texture was handed back when the 512 one replaced it.
  EXPECT_EQ(RenderTexture::temporariesInUse(), 1);
  w->enabled(false);
  EXPECT_FALSE(w->shadowmap());
  EXPECT_EQ(RenderTexture::temporariesInUse(), 0);
}

TEST_F(ShadowTest, FollowsItsTargetAndTintsWhatTheCameraDraws) {
  ShadowWidget* w = Make();
  // -1 sets every layer bit, so the cube is drawn whatever its layer.
  w->m_cameraCullingLayers = -1;
  GameObject* target = GameObject::CreatePrimitive(PrimitiveType::Cube);
  target->transform()->position(Vector3(1, 0, 2));
  w->SetTarget(target->transform(), Vector3(0, 10, -0.5f), 0.0f);
  w->ResetRenderTexture(32);
  StepFrames(2);
  // Target (1, 0, 2) plus offset (0, 10, -0.5).
  EXPECT_EQ(w->child()->transform()->position(), Vector3(1, 10, 1.5f));
  Camera* cam = w->shadowCamera();
  // The offset's length, about 10.01, is the distance to the target; the camera's clip planes lie
  // kShadowSize before and behind it.
  const float d = std::sqrt(100.0f + 0.25f);
  EXPECT_FLOAT_EQ(cam->orthographicSize(), ShadowWidget::kShadowSize);
  EXPECT_NEAR(cam->nearClipPlane(), d - ShadowWidget::kShadowSize, 1e-4f);
  EXPECT_NEAR(cam->farClipPlane(), d + ShadowWidget::kShadowSize, 1e-4f);
  EXPECT_FALSE(cam->useOcclusionCulling());
  EXPECT_NEAR(w->shadowProjector()->nearClipPlane(), d, 1e-4f);
  EXPECT_NEAR(w->shadowProjector()->farClipPlane(), d + 3.0f, 1e-4f);
  // The box seen from above is drawn, then tinted to the shadow's grey; the rest stays white.
  const auto& px = w->shadowmap()->pixels();
  // Row 16, column 16 of an image 32 pixels wide with four bytes a pixel, which is byte 2112.
  const uint8_t* centre = &px[(16 * 32 + 16) * 4];
  const uint8_t* corner = &px[0];
  EXPECT_EQ(centre[0], 181);
  EXPECT_EQ(corner[0], 255);
  ShadowWidget::Release();
  StepFrames(1);
  EXPECT_EQ(ShadowWidget::Instance(), nullptr);
}

}  // namespace
