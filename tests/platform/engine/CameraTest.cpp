/*
 * Drives cameras and render textures through the player fixture and judges them by numbers and by
 * pixels read back. One group checks which camera is the main one and how points turn into screen
 * positions and rays; another draws real boxes and compares colours. The last tests cover the life
 * of render textures, both those made by hand and those borrowed from a shared pool. Enabled
 * cameras are drawn when a frame is stepped, while Render draws one at once, even if it is
 * disabled.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Material.h"
#include "platform/engine/RenderStage.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "support/MathExpect.h"
#include "support/PlayerFixture.h"

using namespace engine;

namespace {

class Cameras : public PlayerFixture {};

// With no tag given, the new object keeps its default tag, so Camera::main() passes it over.
Camera* MakeCamera(const char* name, const Vector3& pos, const char* tag = nullptr) {
  GameObject* go = GameObject::Create(name);
  if (tag != nullptr) go->tag(tag);
  go->transform()->position(pos);
  return go->AddComponent<Camera>();
}

// Packs one pixel as red, green, blue, alpha from the highest byte down, so opaque blue reads
// 0x0000FFFF. Rows are tightly packed with four bytes a pixel: (32, 32) in a 64 wide texture
// starts at (32 * 64 + 32) * 4 = 8320.
uint32_t Px(const RenderTexture& rt, int32_t x, int32_t y) {
  const uint8_t* p = &rt.pixels()[(static_cast<size_t>(y) * rt.width() + x) * 4];
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

TEST_F(Cameras, MainIsTheFirstEnabledCameraTaggedMainCamera) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* other = MakeCamera("other", Vector3(0, 0, 0));
  Camera* first = MakeCamera("first", Vector3(0, 0, 0), "MainCamera");
  Camera* second = MakeCamera("second", Vector3(0, 0, 0), "MainCamera");
  // Of two tagged cameras the one made first wins, and the untagged camera is skipped although it
  // is older.
  EXPECT_EQ(Camera::main(), first);
  EXPECT_EQ(Camera::allCamerasCount(), 3);
  first->enabled(false);
  EXPECT_EQ(Camera::main(), second);
  EXPECT_EQ(Camera::allCamerasCount(), 2);
  // An inactive object takes its camera out of the list just as disabling the component does.
  second->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
  Object::DestroyImmediate(other->gameObject());
  // Two cameras still exist, but one is disabled and the other is on an inactive object, so none
  // is counted.
  EXPECT_EQ(Camera::allCamerasCount(), 0);
}

TEST_F(Cameras, DefaultsAndAspectFollowTheTarget) {
  Camera* c = MakeCamera("c", Vector3(0, 0, 0));
  EXPECT_FLOAT_EQ(c->fieldOfView(), 60.0f);
  EXPECT_FLOAT_EQ(c->nearClipPlane(), 0.3f);
  EXPECT_FLOAT_EQ(c->farClipPlane(), 1000.0f);
  EXPECT_FALSE(c->orthographic());
  EXPECT_FLOAT_EQ(c->orthographicSize(), 5.0f);
  EXPECT_EQ(c->cullingMask(), -1);
  EXPECT_EQ(c->clearFlags(), CameraClearFlags::Skybox);
  EXPECT_TRUE(c->useOcclusionCulling());
  EXPECT_EQ(c->cameraType(), CameraType::Game);
  // Without a target the aspect comes from the 720 by 1280 screen.
  EXPECT_NEAR(c->aspect(), 720.0f / 1280.0f, 1e-6f);
  c->targetTexture(std::make_shared<RenderTexture>(200, 100, 16));
  EXPECT_EQ(c->pixelWidth(), 200);
  EXPECT_FLOAT_EQ(c->aspect(), 2.0f);
  // An aspect set by hand overrides the target's until ResetAspect lets it follow the target
  // again.
  c->aspect(1.0f);
  EXPECT_FLOAT_EQ(c->aspect(), 1.0f);
  c->ResetAspect();
  EXPECT_FLOAT_EQ(c->aspect(), 2.0f);
}

TEST_F(Cameras, PerspectivePointsRoundTripAndTheCentreRayLooksForward) {
  Camera* c = MakeCamera("c", Vector3(1, 2, -10));
  // The camera looks along positive z, so a point straight ahead lands in the middle of the
  // screen, and z gives its distance from the camera, not from the near plane.
  Vector3 centre = c->WorldToScreenPoint(Vector3(1, 2, 0));
  EXPECT_NEAR(centre.x, 360.0f, 1e-3f);
  EXPECT_NEAR(centre.y, 640.0f, 1e-3f);
  EXPECT_NEAR(centre.z, 10.0f, 1e-4f);
  // The top edge of the view at distance 10 is 10 * tan(30 degrees) above the axis.
  Vector3 top = c->WorldToScreenPoint(Vector3(1, 2 + 10.0f * std::tan(30.0f * 3.14159265f / 180.0f), 0));
  EXPECT_NEAR(top.y, 1280.0f, 1e-2f);
  // Points off the centre and at several depths, so that an error in x, y or depth cannot cancel
  // out at the axis.
  for (const Vector3& s : {Vector3(0, 0, 5), Vector3(700, 100, 20), Vector3(123, 1200, 0.5f)}) {
    Vector3 w = c->ScreenToWorldPoint(s);
    Vector3 back = c->WorldToScreenPoint(w);
    EXPECT_NEAR(back.x, s.x, 1e-2f);
    EXPECT_NEAR(back.y, s.y, 1e-2f);
    EXPECT_NEAR(back.z, s.z, 1e-3f);
  }
  Ray r = c->ScreenPointToRay(Vector3(360, 640, 0));
  EXPECT_NEAR(r.direction().z, 1.0f, 1e-5f);
  // Rays start on the near plane, 0.3 in front of the camera, and not at the camera itself.
  EXPECT_NEAR(r.origin().z, -10.0f + 0.3f, 1e-4f);
  // A ray through a corner passes through the corner's world point.
  Vector3 corner = c->ScreenToWorldPoint(Vector3(0, 0, 10));
  Ray rc = c->ScreenPointToRay(Vector3(0, 0, 0));
  // The distance is measured from the ray's own origin, so the point reached should be the corner
  // itself.
  Vector3 onRay = rc.GetPoint((corner - rc.origin()).magnitude());
  EXPECT_NEAR((onRay - corner).magnitude(), 0.0f, 1e-3f);
}

TEST_F(Cameras, OrthographicRaysAreParallelAndSizeIsHalfTheHeight) {
  Camera* c = MakeCamera("c", Vector3(0, 0, -5));
  c->orthographic(true);
  c->orthographicSize(2.0f);
  c->targetTexture(std::make_shared<RenderTexture>(100, 100));
  // The size of 2 is half the view's height, so world y 2 is the top edge, pixel 100.
  Vector3 top = c->WorldToScreenPoint(Vector3(0, 2, 0));
  EXPECT_NEAR(top.y, 100.0f, 1e-3f);
  Vector3 w = c->ScreenToWorldPoint(Vector3(0, 0, 5));
  EXPECT_NEAR(w.x, -2.0f, 1e-4f);
  EXPECT_NEAR(w.y, -2.0f, 1e-4f);
  EXPECT_NEAR(w.z, 0.0f, 1e-4f);
  Ray a = c->ScreenPointToRay(Vector3(10, 10, 0));
  Ray b = c->ScreenPointToRay(Vector3(90, 50, 0));
  EXPECT_NEAR(a.direction().z, 1.0f, 1e-6f);
  EXPECT_NEAR(b.direction().z, 1.0f, 1e-6f);
  // The view is 4 units wide over 100 pixels, so pixel 10 lies 0.4 to the right of the left edge
  // at -2.
  EXPECT_NEAR(a.origin().x, -2.0f + 0.4f, 1e-4f);
}

TEST_F(Cameras, RenderClearsAndDrawsABoxInItsMaterialColourBehindNearerOnes) {
  Camera* c = MakeCamera("c", Vector3(0, 0, -10));
  c->clearFlags(CameraClearFlags::SolidColor);
  c->backgroundColor(Color(0, 0, 1, 1));
  auto rt = std::make_shared<RenderTexture>(64, 64, 24);
  c->targetTexture(rt);
  c->enabled(false);  // rendered on demand only

  GameObject* far = GameObject::CreatePrimitive(PrimitiveType::Cube);
  far->transform()->localScale(Vector3(4, 4, 1));
  auto red = std::make_shared<Material>("Standard");
  red->color(Color(1, 0, 0, 1));
  far->GetComponent<Renderer>()->sharedMaterial(red);
  // The small box sits in front of the red one. At the default 60 degree view its front face
  // reaches about 2 pixels from the centre and the red one's about 11, so a pixel 8 to the side
  // shows red only.
  GameObject* nearBox = GameObject::CreatePrimitive(PrimitiveType::Cube);
  nearBox->transform()->position(Vector3(0, 0, -3));
  nearBox->transform()->localScale(Vector3(0.5f, 0.5f, 0.5f));
  auto green = std::make_shared<Material>("Standard");
  green->color(Color(0, 1, 0, 1));
  nearBox->GetComponent<Renderer>()->sharedMaterial(green);

  c->Render();
  ASSERT_TRUE(rt->IsCreated());
  EXPECT_EQ(Px(*rt, 0, 0), 0x0000FFFFu);  // background
  uint32_t mid = Px(*rt, 32, 32);         // the near green box covers the centre
  // The mask keeps the red and blue bytes, and both must be zero. Green is only checked against a
  // lower bound, because shading may darken it.
  EXPECT_EQ(mid & 0xFF00FF00u, 0x000000FFu & 0xFF00FF00u);
  EXPECT_GT((mid >> 16) & 0xFF, 0x40u);
  uint32_t side = Px(*rt, 32 + 8, 32);  // the red box around it
  EXPECT_GT(side >> 24, 0x40u);
  EXPECT_EQ((side >> 16) & 0xFF, 0u);
  EXPECT_EQ((side >> 8) & 0xFF, 0u);

  // Layers outside the culling mask are not drawn.
  c->cullingMask(0);
  // With no layer left to draw, the clear still runs, so the centre shows the background.
  c->Render();
  EXPECT_EQ(Px(*rt, 32, 32), 0x0000FFFFu);
  // Depth-only keeps the colour that is there.
  c->cullingMask(-1);
  c->clearFlags(CameraClearFlags::Depth);
  // Destroyed at once, because the next Render follows without a frame in between.
  Object::DestroyImmediate(nearBox);
  c->Render();
  // The red box now shows at the centre, while the corner keeps the blue of the earlier render.
  EXPECT_GT(Px(*rt, 32, 32) >> 24, 0x40u);
  EXPECT_EQ(Px(*rt, 0, 0), 0x0000FFFFu);
}

TEST_F(Cameras, FrameRendersEnabledCamerasByDepthIntoTheScreen) {
  Screen::SetResolution(40, 30);
  Camera* back = MakeCamera("back", Vector3(0, 0, -10));
  // The lower depth is drawn first, so the other camera paints over it.
  back->depth(-1);
  back->clearFlags(CameraClearFlags::SolidColor);
  back->backgroundColor(Color(1, 0, 0, 1));
  Camera* front = MakeCamera("front", Vector3(0, 0, -10));
  front->depth(1);
  front->clearFlags(CameraClearFlags::SolidColor);
  front->backgroundColor(Color(0, 1, 0, 1));
  // The rectangle is given in shares of the screen: of 40 columns this camera owns 20 to 39, so x
  // 5 stays red and x 35 turns green.
  front->rect(Rect(0.5f, 0, 0.5f, 1));
  StepFrames(1);
  EXPECT_TRUE(RenderStage::screenDrawn());
  RenderTexture* s = RenderStage::screenSurface();
  EXPECT_EQ(Px(*s, 5, 5), 0xFF0000FFu);
  EXPECT_EQ(Px(*s, 35, 5), 0x00FF00FFu);
  std::vector<uint8_t> top(40 * 30 * 4);
  ASSERT_TRUE(RenderStage::CopyScreenTo(top.data(), 40, 30));
  EXPECT_EQ(top[0], 0xFF);
  // A size that differs from the screen's is refused and not scaled.
  EXPECT_FALSE(RenderStage::CopyScreenTo(top.data(), 41, 30));
}

TEST_F(Cameras, RenderTextureSizeChangesOnlyWhileReleased) {
  // The requested depth of 17 bits becomes 24.
  RenderTexture rt(8, 4, 17);
  EXPECT_EQ(rt.depth(), 24);
  EXPECT_FALSE(rt.IsCreated());
  EXPECT_TRUE(rt.Create());
  EXPECT_EQ(rt.pixels().size(), 8u * 4u * 4u);
  // Ignored while the pixels exist, so the size and the buffer cannot disagree.
  rt.width(16);
  EXPECT_EQ(rt.width(), 8);
  rt.Release();
  EXPECT_FALSE(rt.IsCreated());
  rt.width(16);
  EXPECT_EQ(rt.width(), 16);
  EXPECT_TRUE(rt.Create());
  EXPECT_EQ(rt.pixels().size(), 16u * 4u * 4u);
  // A side of zero can be constructed, but Create refuses it.
  RenderTexture empty(0, 4);
  EXPECT_FALSE(empty.Create());
}

TEST_F(Cameras, TemporariesBalanceAndAreReused) {
  EXPECT_EQ(RenderTexture::temporariesInUse(), 0);
  auto a = RenderTexture::GetTemporary(16, 16);
  auto b = RenderTexture::GetTemporary(16, 16);
  EXPECT_NE(a, b);
  EXPECT_EQ(RenderTexture::temporariesInUse(), 2);
  RenderTexture::ReleaseTemporary(a);
  RenderTexture::ReleaseTemporary(a);  // twice: ignored
  RenderTexture::ReleaseTemporary(nullptr);
  EXPECT_EQ(RenderTexture::temporariesInUse(), 1);
  auto c = RenderTexture::GetTemporary(16, 16);
  // The released texture is handed out again for a request of the same size, while a different
  // height needs another one.
  EXPECT_EQ(c, a);
  auto d = RenderTexture::GetTemporary(16, 8);
  EXPECT_NE(d, a);
  RenderTexture::ReleaseTemporary(b);
  RenderTexture::ReleaseTemporary(c);
  RenderTexture::ReleaseTemporary(d);
  EXPECT_EQ(RenderTexture::temporariesInUse(), 0);
  // Four requests were served by three textures, since c is a again.
  EXPECT_EQ(RenderTexture::temporariesFree(), 3);
  // The free textures are left idle for 20 frames, after which the sweep discards them.
  StepFrames(20);
  RenderTexture::SweepTemporaries();
  EXPECT_EQ(RenderTexture::temporariesFree(), 0);
  // A texture made by hand is no temporary.
  RenderTexture own(4, 4);
  // The pool did not hand this one out, so releasing it must not push the count below zero.
  RenderTexture::ReleaseTemporary(&own);
  EXPECT_EQ(RenderTexture::temporariesInUse(), 0);
}

}  // namespace
