// The demo game's scripts run through the host.
#include <gtest/gtest.h>
#include "support/Fixtures.h"

#include "core/KivLuaCall.h"
#include "core/LuaCallCmd.h"
#include "core/LuaCallMgr.h"
#include "core/LuaMgr.h"
#include "core/LuaSvr.h"
#include "foundation/FileProxy.h"
#include "platform/engine/Scene.h"
#include "support/PlayerFixture.h"

namespace {

// Starts the demo scripts through LuaMgr and follows them over frames, time, a call from C++ and a
// scene load. SetUp registers only the C++ caller; the Lua function is in place once initilize
// returns. The scripts keep what they saw in the table Demo, which the test copies into globals to
// read.
class LuaDemoTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    LuaSvr::scriptPath = [] { return std::string(MJ_FIXTURES) + "/../../samples/demo/scripts"; };
    KivFile::FileProxy::ResetHandler();
    KivLuaCallMgr::Register(std::make_shared<KivLuaCall>());
  }
  void TearDown() override {
    KivLuaCallMgr::Release();
    LuaCallMgr::Release();
    LuaMgr::Release();
    PlayerFixture::TearDown();
  }
};

TEST_F(LuaDemoTest, MainRunsTicksAndReceivesCalls) {
  LuaMgr::initilize();
  lua::State* state = LuaMgr::luaSvr->luaState();
  ASSERT_NE(state, nullptr);
  EXPECT_TRUE(LuaCallMgr::HasHandle());
  // Thirty steps must give thirty ticks. The wait in the script is still pending then and ends
  // within the next second.
  StepFrames(30);
  state->DoString("frames = Demo.frames waited = Demo.waited == true");
  EXPECT_EQ(state->Get<int32_t>("frames"), 30);
  EXPECT_FALSE(state->Get<bool>("waited"));
  AdvanceSeconds(1.0);
  state->DoString("waited = Demo.waited == true");
  EXPECT_TRUE(state->Get<bool>("waited"));

  KivLuaCallMgr::call(LuaCallCmd::onAppRouseCallBack, false, -1);
  engine::Scene* scene = engine::SceneManager::CreateScene("game");
  // Set before the notice, since the script receives this index as its level.
  scene->buildIndex(2);
  engine::SceneManager::NotifySceneLoaded(scene, engine::LoadSceneMode::Single);
  // Lua counts from 1, so args[2] is the -1 sent after false.
  state->DoString("id = Demo.calls[1].id arg = Demo.calls[1].args[2] level = Demo.levels[1]");
  EXPECT_EQ(state->Get<int32_t>("id"), 31);
  EXPECT_EQ(state->Get<int32_t>("arg"), -1);
  EXPECT_EQ(state->Get<int32_t>("level"), 2);
}

}  // namespace
