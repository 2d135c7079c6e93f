// Cameras and render textures from scripts.
#include <gtest/gtest.h>

#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/RenderTexture.h"
#include "support/EngineLuaFixture.h"

namespace {

class CameraBindingsTest : public EngineLuaFixture {};

TEST_F(CameraBindingsTest, ScriptsFindTheMainCameraAndDriveIt) {
  auto* go = engine::GameObject::Create("cam");
  go->tag("MainCamera");
  auto* cam = go->AddComponent<engine::Camera>();
  Run(R"lua(
    local c = Camera.main
    assert(c ~= nil and Camera.allCamerasCount == 1)
    c.fieldOfView = 45
    c.orthographic = true
    c.orthographicSize = 3
    c.clearFlags = CameraClearFlags.SolidColor
    c.backgroundColor = Color.New(0, 0, 0, 0)
    c.useOcclusionCulling = false
    local rt = RenderTexture.New(64, 32, 16)
    assert(not rt:IsCreated() and rt.depth == 16)
    c.targetTexture = rt
    assert(c.pixelWidth == 64 and math.abs(c.aspect - 2) < 1e-6)
    c:Render()
    assert(rt:IsCreated())
    local p = c:WorldToScreenPoint(Vector3.New(0, 0, 5))
    assert(math.abs(p.x - 32) < 1e-3 and math.abs(p.y - 16) < 1e-3)
    local t = RenderTexture.GetTemporary(8, 8)
    RenderTexture.ReleaseTemporary(t)
  )lua");
  EXPECT_FLOAT_EQ(cam->fieldOfView(), 45.0f);
  EXPECT_TRUE(cam->orthographic());
  EXPECT_EQ(cam->clearFlags(), engine::CameraClearFlags::SolidColor);
  EXPECT_FALSE(cam->useOcclusionCulling());
  ASSERT_TRUE(cam->targetTexture());
  EXPECT_EQ(cam->targetTexture()->height(), 32);
  EXPECT_EQ(engine::RenderTexture::temporariesInUse(), 0);
}

}  // namespace
