// Cameras and render textures from scripts.
#include <gtest/gtest.h>

#include "platform/engine/Camera.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/RenderTexture.h"
#include "support/EngineLuaFixture.h"

namespace {

// Drives cameras and render textures from Lua and then checks the results from C++. Scripts run
// through the fixture's Run against live engine objects, so a value set in Lua is read back
// through the C++ getters. The two tests share the count of temporary textures in use, which must
// be back at zero when each ends.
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
  // A 64 x 32 target gives the aspect 64 / 32 = 2, and a point straight ahead lands in the middle,
  // at (32, 16). The texture isn't created until the first Render.
  EXPECT_FLOAT_EQ(cam->fieldOfView(), 45.0f);
  EXPECT_TRUE(cam->orthographic());
  EXPECT_EQ(cam->clearFlags(), engine::CameraClearFlags::SolidColor);
  EXPECT_FALSE(cam->useOcclusionCulling());
  // Fatal on purpose: the next line dereferences the texture.
  ASSERT_TRUE(cam->targetTexture());
  EXPECT_EQ(cam->targetTexture()->height(), 32);
  EXPECT_EQ(engine::RenderTexture::temporariesInUse(), 0);
}

// Textures made by scripts share the image bounds of decoded images: past them a script gets a
// clear error and no pixels are allocated.
TEST_F(CameraBindingsTest, TexturesPastTheImageBoundsAreRefused) {
  // Emptied first so that the error looked for at the end can come only from this test.
  engine::Debug::ClearRecent();
  Run(R"lua(
    local function refused(f, ...)
      local ok, err = pcall(f, ...)
      assert(not ok, "no error")
      return tostring(err)
    end
    local e1 = refused(RenderTexture.New, 65536, 65536, 16)
    assert(e1:find("RenderTexture.New: image 65536 x 65536 is wider or taller than"), e1)
    local e2 = refused(RenderTexture.GetTemporary, 65536, 65536)
    assert(e2:find("RenderTexture.GetTemporary"), e2)
    local e3 = refused(RenderTexture.GetTemporary, 16000, 16000)
    assert(e3:find("has more than"), e3)
    local e4 = refused(Texture2D.New, 20000, 4)
    assert(e4:find("Texture2D.New"), e4)
    assert(RenderTexture.temporariesInUse == nil or RenderTexture.temporariesInUse == 0)
    -- A size set after construction is checked when the pixels are made.
    local rt = RenderTexture.New(8, 8)
    rt.width = 100000
    assert(rt:Create() == false and not rt:IsCreated())
    local small = Texture2D.New(4, 4)
    assert(small.width == 4)
  )lua");
  // Create returns false and logs instead of raising. The height in the message is still the 8
  // given at construction. Earlier, 16000 x 16000 is refused for its 256,000,000 pixels, not for
  // its sides.
  EXPECT_TRUE(engine::Debug::RecentContains("RenderTexture.Create: image 100000 x 8", engine::LogType::Error));
  EXPECT_EQ(engine::RenderTexture::temporariesInUse(), 0);
}

}  // namespace
