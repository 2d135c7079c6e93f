// Trigger areas from a scene's side file, and the player walking into them on the fixed steps.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/LayerHelper.h"
#include "core/LuaCallCmd.h"
#include "platform/engine/CharacterController.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "platform/engine/Transform.h"
#include "support/MathExpect.h"
#include "world/SceneAreaHelper.h"
#include "world/SceneAreaListener.h"
#include "world/SceneFixture.h"

using engine::GameObject;

namespace {

// Checks the path from a side file to a script call. SceneAreaHelper::Parse turns the JSON under
// data/scenearea into trigger boxes below AreaRoot, and a character controller moved into one
// makes its SceneAreaListener send OnEnterSceneArea with the area's tag. Entries are noticed on
// fixed steps, so each move is followed by a short run of the clock before the calls are read. The
// recorder keeps calls for the whole test, which makes the expected lists running totals.
class Areas : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    LayerHelper::InitPhysicsManager();
  }
  // Gives the area tags in the order they were sent, taken from the first argument of each call.
  std::vector<double> AreaCalls() const {
    std::vector<double> out;
    for (const auto& c : calls_->Of(LuaCallCmd::OnEnterSceneArea)) out.push_back(c.Num(0));
    return out;
  }
  // The tag decides whether areas answer to this object. The controller is added last, when the
  // object already stands at its starting point.
  static GameObject* Walker(const char* tag, const engine::Vector3& at) {
    GameObject* go = GameObject::Create("walker");
    go->tag(tag);
    go->layer(LayerHelper::MainRole);
    go->transform()->position(at);
    go->AddComponent<engine::CharacterController>();
    return go;
  }
};

TEST_F(Areas, ParseBuildsEveryAreaUnderTheRoot) {
  WriteScript("data/scenearea/Hall.txt", R"({"posX":10,"posY":0,"posZ":-2,"lst":[
    {"areaTag":7,"angle":90,"posX":1,"posY":2,"posZ":3,"length":4,"width":2,"hight":3},
    {"areaTag":8,"length":1,"width":1,"hight":1}]})");
  SceneAreaHelper::Parse("Hall");
  GameObject* root = GameObject::Find("AreaRoot");
  ASSERT_NE(root, nullptr);
  engine::ExpectNear(root->transform()->position(), {10, 0, -2});
  ASSERT_EQ(root->transform()->childCount(), 2);
  GameObject* area = root->transform()->GetChild(0)->gameObject();
  EXPECT_EQ(area->name(), "area");
  EXPECT_EQ(area->layer(), LayerHelper::TransparentFX);
  EXPECT_EQ(area->GetComponent<SceneAreaListener>()->areaTag, 7);
  EXPECT_EQ(area->GetComponent<SceneAreaListener>()->trigger_tag, "MainPlayer");
  auto* box = area->GetComponent<engine::BoxCollider>();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isTrigger());
  // The box takes length as x, hight as y and width as z, so 4, 2 and 3 in the file become {4, 3,
  // 2}.
  engine::ExpectNear(box->size(), {4, 3, 2});
  // Area positions are relative to the root: {1, 2, 3} under a root at {10, 0, -2} puts this one
  // at {11, 2, 1} in the world.
  engine::ExpectNear(area->transform()->localPosition(), {1, 2, 3});
  engine::ExpectSameRotation(area->transform()->localRotation(), engine::Quaternion::Euler(0, 90, 0));
  ASSERT_NE(area->GetComponent<engine::Rigidbody>(), nullptr);
  // With gravity on, the body would drop the area out of its place.
  EXPECT_FALSE(area->GetComponent<engine::Rigidbody>()->useGravity());

  // Parsing again replaces the root.
  WriteScript("data/scenearea/Hall.txt", R"({"posX":1})");
  // A file without "lst" still reads, so the old root gives way to a new one with no children.
  SceneAreaHelper::Parse("Hall");
  StepFrames(1);
  root = GameObject::Find("AreaRoot");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->transform()->childCount(), 0) << "no list, no areas";
}

TEST_F(Areas, ThePlayerEnteringSendsCall16EveryTimeOthersNever) {
  WriteScript("data/scenearea/Hall.txt",
              R"({"lst":[{"areaTag":7,"posX":0,"posY":1,"posZ":0,"length":4,"width":2,"hight":3}]})");
  SceneAreaHelper::Parse("Hall");
  // Both walkers start well outside the area, which reaches from -2 to 2 along x and from -1 to 1
  // along z.
  GameObject* player = Walker("MainPlayer", {10, 1, 0});
  GameObject* other = Walker("Untagged", {10, 1, 5});
  auto* cc = player->GetComponent<engine::CharacterController>();
  Run(0.1);
  EXPECT_TRUE(AreaCalls().empty());

  // Fifty moves of 0.2 cover the 10 units to the middle. Many of those steps are spent inside the
  // area, yet only the crossing sends a call.
  for (int i = 0; i < 50; ++i) {
    cc->Move({-0.2f, 0, 0});  // walks to x 0 through the area's side at x 2.5
    Run(0.02);
  }
  EXPECT_EQ(AreaCalls(), std::vector<double>{7});
  cc->Move({10, 0, 0});
  Run(0.04);
  EXPECT_EQ(AreaCalls(), std::vector<double>{7}) << "leaving sends nothing";
  cc->Move({-10, 0, 0});
  Run(0.04);
  EXPECT_EQ(AreaCalls(), (std::vector<double>{7, 7})) << "entering again sends again";

  // Heads from {10, 1, 5} for the middle of the same area, so only the tag sets it apart from the
  // player.
  other->GetComponent<engine::CharacterController>()->Move({-10, 0, -5});
  Run(0.04);
  EXPECT_EQ(AreaCalls().size(), 2u) << "an object without the player's tag sends nothing";
}

TEST_F(Areas, RefusedNamesAndBrokenFiles) {
  WriteScript("data/scenearea/Hall.txt", R"({"lst":[{"areaTag":1,"length":1,"width":1,"hight":1}]})");
  SceneAreaHelper::Parse("Hall");
  engine::Debug::ClearRecent();
  // This path leads back to the real Hall file, so it is the form of the name that is refused, not
  // a file that cannot be found.
  SceneAreaHelper::Parse("../scenearea/Hall");
  EXPECT_TRUE(engine::Debug::RecentContains("not a plain name", engine::LogType::Error));
  ASSERT_NE(GameObject::Find("AreaRoot"), nullptr);
  EXPECT_EQ(GameObject::Find("AreaRoot")->transform()->childCount(), 1) << "the refused call changed nothing";

  SceneAreaHelper::Parse("Nowhere");
  EXPECT_EQ(GameObject::Find("AreaRoot")->transform()->childCount(), 1) << "a missing file changes nothing";

  WriteScript("data/scenearea/Bad.txt", R"({"lst":[{"areaTag":"seven"}]})");
  // Unlike a refused name or a missing file, text that does not read does replace the old root,
  // with an empty one.
  SceneAreaHelper::Parse("Bad");
  EXPECT_TRUE(engine::Debug::RecentContains("does not read", engine::LogType::Error));
  ASSERT_NE(GameObject::Find("AreaRoot"), nullptr);
  EXPECT_EQ(GameObject::Find("AreaRoot")->transform()->childCount(), 0);
}

}  // namespace
