// The pool of model cameras that render 3D models into UI textures.
#include <gtest/gtest.h>

#include "platform/engine/GameObject.h"
#include "support/PlayerFixture.h"
#include "ui/UIRenderTextureCameraPool.h"

using namespace engine;
using KivUI::RenderTextureCamera;
using KivUI::UIRenderTextureCameraPool;

namespace {

class CameraPoolTest : public PlayerFixture {
 protected:
  // The pool is static, so cameras left by an earlier test would shift the ids and positions
  // checked here. Resetting it after the base set-up makes each test start at id 1 and position
  // 2100.
  void SetUp() override {
    PlayerFixture::SetUp();
    UIRenderTextureCameraPool::Reset();
  }
  void TearDown() override {
    // The reset comes before the base tear-down, the reverse of SetUp, so the cameras go while the
    // fixture they live in is still up.
    UIRenderTextureCameraPool::Reset();
    PlayerFixture::TearDown();
  }
};

TEST_F(CameraPoolTest, CamerasStandApartAndReleasedOnesComeBackWithNewIds) {
  RenderTextureCamera* a = UIRenderTextureCameraPool::getModelCamera();
  RenderTextureCamera* b = UIRenderTextureCameraPool::getModelCamera();
  // Each new camera moves 100 further along every axis: 2100 for the first, 2200 for the second.
  // In a straight line that is about 173 units, more than the far clip plane of 100 checked below,
  // so one camera does not reach its neighbour's model.
  EXPECT_EQ(a->transform()->position(), Vector3(2100, 2100, 2100));
  EXPECT_EQ(b->transform()->position(), Vector3(2200, 2200, 2200));
  EXPECT_EQ(a->GUID, 1);
  EXPECT_EQ(b->GUID, 2);
  EXPECT_EQ(a->gameObject()->name(), "UIModelCamera");
  ASSERT_NE(a->Root(), nullptr);
  EXPECT_EQ(a->Root()->localPosition(), Vector3(0, 0, 10));
  Camera* cam = a->rcamera.get();
  ASSERT_NE(cam, nullptr);
  EXPECT_FLOAT_EQ(cam->depth(), -10.0f);
  EXPECT_FLOAT_EQ(cam->farClipPlane(), 100.0f);
  EXPECT_FALSE(cam->useOcclusionCulling());
  EXPECT_EQ(cam->backgroundColor(), Color(0, 0, 0, 0));
  ASSERT_TRUE(a->RTexture());
  EXPECT_EQ(cam->targetTexture(), a->RTexture());
  EXPECT_EQ(a->RTexture()->width(), 512);
  EXPECT_EQ(a->RTexture()->depth(), 16);

  // Release keeps the camera in the list. It sets the id to -1 and disables the camera, and the
  // next request hands the same object out again. Ids keep counting, so it returns as 3 and not as
  // its old 1.
  UIRenderTextureCameraPool::release(a);
  EXPECT_EQ(a->GUID, -1);
  EXPECT_FALSE(cam->enabled());
  RenderTextureCamera* again = UIRenderTextureCameraPool::getModelCamera();
  EXPECT_EQ(again, a);
  EXPECT_EQ(again->GUID, 3);
  EXPECT_TRUE(cam->enabled());
  // A camera the pool does not hold is ignored.
  auto* stranger = GameObject::Create("x")->AddComponent<RenderTextureCamera>();
  UIRenderTextureCameraPool::release(stranger);
  // The two are a, which was reused, and b; releasing the stranger neither added nor removed an
  // entry.
  EXPECT_EQ(UIRenderTextureCameraPool::cameras().size(), 2u);
}

TEST_F(CameraPoolTest, CheckUnUseDestroysReleasedCamerasButKeepsOne) {
  RenderTextureCamera* a = UIRenderTextureCameraPool::getModelCamera();
  RenderTextureCamera* b = UIRenderTextureCameraPool::getModelCamera();
  UIRenderTextureCameraPool::release(a);
  UIRenderTextureCameraPool::checkUnUse();
  StepFrames(1);
  // One camera was released and one is in use, so the released one can go and b alone satisfies
  // the minimum of one.
  ASSERT_EQ(UIRenderTextureCameraPool::cameras().size(), 1u);
  EXPECT_EQ(UIRenderTextureCameraPool::cameras()[0], b);
  RenderTextureCamera* c = UIRenderTextureCameraPool::getModelCamera();
  // The position counter does not go back when a camera is destroyed: a's place at 2100 is free,
  // yet c gets 2300.
  EXPECT_EQ(c->transform()->position(), Vector3(2300, 2300, 2300)) << "positions are never reused";
  UIRenderTextureCameraPool::release(b);
  UIRenderTextureCameraPool::release(c);
  UIRenderTextureCameraPool::checkUnUse();
  StepFrames(1);
  EXPECT_EQ(UIRenderTextureCameraPool::cameras().size(), 1u) << "one released camera stays";
  // A camera whose object is destroyed leaves the list.
  Object::Destroy(UIRenderTextureCameraPool::cameras()[0]->gameObject());
  StepFrames(1);
  EXPECT_TRUE(UIRenderTextureCameraPool::cameras().empty());
}

TEST_F(CameraPoolTest, QualityResizesOnceAndReleaseGoesBackToPerspective) {
  RenderTextureCamera* a = UIRenderTextureCameraPool::getModelCamera();
  a->RTexture()->Create();
  a->setQuality(true);
  a->setQuality(true);
  // The second call finds the quality already set and leaves the texture alone, so the count stays
  // at 1.
  EXPECT_EQ(a->resizes(), 1);
  EXPECT_EQ(a->RTexture()->width(), 1024);
  EXPECT_EQ(a->RTexture()->height(), 1024);
  a->setOrthographic(0.0f);  // ignored
  EXPECT_FALSE(a->rcamera->orthographic());
  a->setOrthographic(5.0f);
  EXPECT_TRUE(a->rcamera->orthographic());
  EXPECT_FLOAT_EQ(a->rcamera->orthographicSize(), 5.0f);
  UIRenderTextureCameraPool::release(a);
  RenderTextureCamera* again = UIRenderTextureCameraPool::getModelCamera();
  // The pool held a single camera, so this is a again. Its projection, its size marker of -1 and
  // its 512 texture are all back, and the next user inherits nothing from the last one.
  EXPECT_FALSE(again->rcamera->orthographic());
  EXPECT_FLOAT_EQ(again->orthographicSize, -1.0f);
  EXPECT_EQ(again->RTexture()->width(), 512);
  // The camera renders its model into its texture.
  again->rcamera->Render();
  EXPECT_TRUE(again->RTexture()->IsCreated());
}

}  // namespace
