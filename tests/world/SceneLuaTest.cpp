// The scene side from scripts: the builders through the reflection module, a mover driven with a
// script agent, and the environment volume's fields.
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "platform/lua/EngineBindings.h"
#include "platform/lua/State.h"
#include "support/PlayerFixture.h"
#include "world/EnvironmectChange.h"
#include "world/LuaBindings.h"
#include "world/SceneAirWallHelp.h"

namespace {

// Runs Lua chunks against a real script state and checks the results from both sides. SetUp opens
// the state and binds the engine and world types before a test's chunk runs. The first test
// reaches the builders through the reflection module and writes component fields, which C++ then
// reads back. The second starts a mover in one chunk, steps the player, and inspects the log in
// another.
class SceneLuaTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    state = std::make_unique<lua::State>();
    lua::Binder b(*state);
    lua::RegisterEngineBindings(b);
    RegisterWorldBindings(b);
  }
  void TearDown() override {
    // The state is closed first, while the builder and the player that its scripts touched are
    // still up.
    state.reset();
    SceneAirWallHelp::Release();
    PlayerFixture::TearDown();
  }
  std::unique_ptr<lua::State> state;
};

TEST_F(SceneLuaTest, BuildersAreReachedByNameAndAreasAndVolumesByTheirFields) {
  ASSERT_NO_THROW(state->DoString(R"(
    local reflection = require("reflection")
    local walls = reflection.find("SceneAirWallHelp")
    assert(walls ~= nil and walls.hideY == 6)
    walls.Parse("nowhere")
    assert(walls.findItemByIndex(1) == nil)
    assert(reflection.find("SceneAreaHelper") ~= nil)
    assert(SceneAirWallHelp == nil, "the builders are no globals")
    local go = GameObject.New("fog")
    local env = go:AddComponent("EnvironmectChange")
    env.timer = 2
    env.fogColor = Color.New(1, 0, 0, 1)
    local area = go:AddComponent("SceneAreaListener")
    assert(area.trigger_tag == "MainPlayer" and area.areaTag == 1)
    assert(Scene.SceneDataModel.Instance.sceneInfo == nil)
    assert(Scene.MapTriggerType.EXIT == 2 and TouchEntityCmd.Touch_Entity_Touch == "Touch_Entity_Touch")
  )"));
  // Found by name from C++, so the script's writes must have landed in the engine's own component.
  auto* env = engine::GameObject::Find("fog")->GetComponent<EnvironmectChange>();
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(env->timer, 2.0f);
  EXPECT_EQ(env->fogColor.r, 1.0f);
}

TEST_F(SceneLuaTest, AScriptAgentHearsTheMoverReachTheEndOfItsRoute) {
  ASSERT_NO_THROW(state->DoString(R"(
    log = {}
    local go = GameObject.New("walker")
    go:AddComponent("CharacterController")
    local mover = go:AddComponent("MoveWidget")
    local agent = go:AddComponent("LuaMoveAgent")
    agent.onMoveInit = function() log[#log + 1] = "init" end
    agent.onMoveReached = function(ok) log[#log + 1] = ok and "reached" or "stopped" end
    mover:SetAgent(agent)
    mover:MoveTo({Vector3.New(1, 0, 0), Vector3.New(1, 0, 1)}, 6, true)
  )"));
  // Two legs of one unit at speed 6 need about 0.33 s, roughly 17 steps; 30 steps of 0.02 s give
  // 0.6 s.
  for (int i = 0; i < 30; ++i) engine::Player::Step(0.02);
  // The log is a global so that it outlives the first chunk; that chunk's locals are gone, so the
  // walker is found again by name.
  ASSERT_NO_THROW(state->DoString(R"(
    assert(table.concat(log, ",") == "init,reached", table.concat(log, ","))
    local p = GameObject.Find("walker").transform.position
    assert(math.abs(p.x - 1) < 1e-4 and math.abs(p.z - 1) < 1e-4)
  )"));
}

}  // namespace
