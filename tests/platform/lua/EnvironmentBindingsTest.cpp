// Character controllers and the scene's fog and ambient light from scripts.
#include <gtest/gtest.h>

#include "platform/engine/RenderSettings.h"
#include "support/EngineLuaFixture.h"

namespace {

// Runs a character controller against a collider, and the scene-wide fog and ambient settings,
// from Lua. The controller test asserts inside the script alone, while the settings test writes in
// Lua and reads the same values back through C++ getters. No frame is stepped in either, so
// collider and settings must take effect at once.
class EnvironmentBindingsTest : public EngineLuaFixture {};

TEST_F(EnvironmentBindingsTest, ControllerMovesAndReportsItsFlags) {
  Run(R"lua(
    local ground = GameObject.New("ground")
    ground.transform.position = Vector3.New(0, -0.5, 0)
    ground:AddComponent("BoxCollider").size = Vector3.New(10, 1, 10)
    local player = GameObject.New("player")
    player.transform.position = Vector3.New(0, 3, 0)
    local cc = player:AddComponent("CharacterController")
    cc.skinWidth = 0.05
    assert(not cc.isGrounded)
    local flags = cc:Move(Vector3.New(0, -10, 0))
    assert(flags == CollisionFlags.Below, tostring(flags))
    assert(cc.isGrounded and cc.collisionFlags == CollisionFlags.Below)
    assert(math.abs(player.transform.position.y - 1.05) < 1e-3)
    assert(cc.radius == 0.5 and cc.height == 2)
  )lua");
}

// Fog must be off at the start; the settings are static, so a value left on by another test would
// fail the first assert.
TEST_F(EnvironmentBindingsTest, FogAndAmbientValuesAreReadAndWritten) {
  Run(R"lua(
    assert(RenderSettings.fog == false)
    RenderSettings.fog = true
    RenderSettings.fogMode = FogMode.Linear
    RenderSettings.fogColor = Color.New(1, 0, 0, 1)
    RenderSettings.fogStartDistance = 5
    RenderSettings.fogEndDistance = 50
    RenderSettings.fogDensity = 0.25
    RenderSettings.ambientLight = Color.New(0, 0, 1, 1)
    assert(RenderSettings.fogColor.r == 1 and RenderSettings.fogMode == FogMode.Linear)
  )lua");
  EXPECT_TRUE(engine::RenderSettings::fog());
  EXPECT_EQ(engine::RenderSettings::fogMode(), engine::FogMode::Linear);
  EXPECT_FLOAT_EQ(engine::RenderSettings::fogEndDistance(), 50.0f);
  EXPECT_FLOAT_EQ(engine::RenderSettings::fogDensity(), 0.25f);
  EXPECT_FLOAT_EQ(engine::RenderSettings::ambientLight().b, 1.0f);
}

}  // namespace
