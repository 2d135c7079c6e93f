// The layer helper and tag names from scripts.
#include <gtest/gtest.h>

#include <memory>

#include "core/LayerHelper.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Physics.h"
#include "platform/lua/EngineBindings.h"
#include "platform/lua/State.h"
#include "support/PlayerFixture.h"
#include "world/LuaBindings.h"

// Calls the layer helper from a script and checks its effect on engine objects. The objects are
// made in C++, the chunk changes layers and sets up collisions in a short-lived state, and the
// results are read natively after that state has closed.
class WorldLuaTest : public PlayerFixture {};

TEST_F(WorldLuaTest, ScriptsSetLayersAndReadTagNames) {
  auto* root = engine::GameObject::Create("root");
  auto* plate = engine::GameObject::Create("plate");
  plate->transform()->SetParent(root->transform());
  plate->layer(LayerHelper::Title);
  {
    lua::State state;
    lua::Binder b(state);
    lua::RegisterEngineBindings(b);
    RegisterWorldBindings(b);
    state.DoString(R"(
      assert(LayerHelper.Role == LayerMask.NameToLayer("Role"))
      LayerHelper.SetLayerRecursively(GameObject.Find("root"), LayerHelper.Ground)
      LayerHelper.InitPhysicsManager()
      assert(LayerHelper.Mask(-1) == 0)
      assert(GameTagLayers.MainUITag == "MainUI" and CGCmd.CGEnd == "CG_End")
      assert(CGCmd.CGFightEnd == "CGFightEnd")
    )");
  }
  EXPECT_EQ(root->layer(), LayerHelper::Ground);
  // The recursive set passes over the child on Title, so plate keeps its layer while root changes.
  EXPECT_EQ(plate->layer(), LayerHelper::Title);
  // Set by InitPhysicsManager in the script: Role objects ignore collisions with each other.
  EXPECT_TRUE(engine::Physics::GetIgnoreLayerCollision(LayerHelper::Role, LayerHelper::Role));
}
