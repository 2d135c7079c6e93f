// The table cameras from scripts: the player camera's settings and operations, the shake on a
// camera object, the close-up camera, the enumerations, and the follow camera through the
// reflection module.
#include <gtest/gtest.h>

#include "core/LayerHelper.h"
#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/lua/EngineBindings.h"
#include "platform/lua/State.h"
#include "support/PlayerFixture.h"
#include "world/CameraShakeWidget.h"
#include "world/LuaBindings.h"
#include "world/NpcCameraWidget.h"
#include "world/PlayerCameraWidget.h"

// Drives the cameras from a Lua script and then checks from C++ what the script left behind. Both
// sides act on the same widgets: the script creates them with AddComponent, and the C++ part
// reaches them through the static Instance calls. Those instances outlive a single test, so the
// teardown releases them before the base fixture's own teardown. The script's first assert depends
// on this, as it demands that no player camera exists yet.
class CameraLuaTest : public PlayerFixture {
 protected:
  void TearDown() override {
    NpcCameraWidget::ReleaseRes();
    PlayerCameraWidget::Release();
    PlayerFixture::TearDown();
  }
};

TEST_F(CameraLuaTest, ScriptsSetUpTheCamerasAndDriveThem) {
  lua::State state;
  lua::Binder b(state);
  lua::RegisterEngineBindings(b);
  RegisterWorldBindings(b);
  // A failed Lua assert raises an error, and the test relies on DoString passing it on as a C++
  // exception.
  ASSERT_NO_THROW(state.DoString(R"(
    assert(PlayerCameraWidget.Instance == nil)
    local go = GameObject.New("cam")
    go:AddComponent("Camera")
    local pcw = go:AddComponent("PlayerCameraWidget")
    go:AddComponent("FlareLayer")
    pcw:initilize()
    assert(PlayerCameraWidget.Instance ~= nil and pcw.enable)
    assert(pcw.distance == 19 and pcw.minDistance == 13 and pcw.HandlerType == CameraHandlerType.Free)
    pcw:UpdateAngle(Vector2.New(30, 40))
    assert(pcw.Angle.x == 30 and pcw.Angle.y == 40)
    pcw:setDistance(10)
    pcw.allowZoom = false
    pcw:ChangeMode(CameraHandlerType.Fixed)
    assert(pcw.HandlerType == CameraHandlerType.Fixed and pcw.distance == 9)
    pcw:SetEnable(false)
    assert(not pcw.enable)
    pcw:autoDisable()
    assert(pcw.enable and pcw.FocalPoint ~= nil)
    local shake = go:AddComponent("CameraShakeWidget")
    shake:ShakeY(0.5)
    assert(shake.IsShaking and pcw.shakeLock and shake.m_shakeDir == ShakeDir.e_shakedir_y)
    local npcGo = GameObject.New("npc")
    local npc = npcGo:AddComponent("NpcCameraWidget")
    assert(NpcCameraWidget.Instance ~= nil and not npc.hasTarget)
    npc:Enable(true)
    released = false
    npc:Release(function() released = true end)
    local G = require("reflection").find("GameCameraWidget")
    assert(G ~= nil and G.DefaultCameraDamping > 0.29)
    assert(TouchType.Zoom == 2 and FollowType.Fixed == 2)
  )"));
  // The script sets released as a global, not a local, so that it can be read here.
  EXPECT_FALSE(state.Get<bool>("released")) << "no close-up to end";
  ASSERT_NE(PlayerCameraWidget::Instance(), nullptr);
  EXPECT_NE(PlayerCameraWidget::Instance()->gameObject()->GetComponent<CameraShakeWidget>(), nullptr);
  EXPECT_EQ(NpcCameraWidget::Instance()->c->cullingMask(), LayerHelper::Mask(LayerHelper::Npc));
  // Ten frames at 60 per second are about 0.167 s, longer than the 0.1 s of ShakeY plus the extra
  // frame that clears the lock.
  StepFrames(10);
  EXPECT_FALSE(PlayerCameraWidget::Instance()->shakeLock);
  // This releases the instance early, so the teardown's Release then runs with no player camera.
  ASSERT_NO_THROW(state.DoString("PlayerCameraWidget.Release() assert(PlayerCameraWidget.Instance == nil)"));
}
