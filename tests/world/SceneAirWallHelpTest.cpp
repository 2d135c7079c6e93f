// Air walls from a scene's side file: reading it, building walls on first show, rising and
// sinking on the virtual clock, their models, and the refused and broken files.
#include <gtest/gtest.h>

#include <string>

#include "core/LayerHelper.h"
#include "platform/engine/Application.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Transform.h"
#include "support/MathExpect.h"
#include "world/SceneAirWallHelp.h"
#include "world/SceneFixture.h"

using engine::GameObject;
using engine::Vector3;

namespace {

// Drives SceneAirWallHelp through its static calls and checks what appears in the live scene. A
// test writes this two-wall text where Parse looks for it, shows or hides a wall by index, steps
// the clock, and then reads the object found under AirWallRoot. Parse has to come first, because
// show and find work on the records it leaves behind. Those records, the root and the platform
// setting are shared between calls, so the fixture resets them after each test. Wall 3 has a model
// but no box size and wall 4 has a box size but no model, which covers both gaps.
constexpr const char* kWalls = R"({"name":"AirWallRoot","items":[
  {"name":"w3","index":3,"x":2,"y":1,"z":5,"angle":90,"sizeX":1,"sizeY":1,"sizeZ":2,
   "node":{"prefab":"piece","name":"wallModel"}},
  {"index":4,"x":0,"y":0,"z":0,"sizeX":1,"sizeY":1,"sizeZ":1,"boxX":3,"boxY":4,"boxZ":5}
]})";

class AirWalls : public scenetest::SceneFixture {
 protected:
  // The platform goes back to the desktop player because one test switches it to Android, which
  // would change the path case Parse uses in the tests after it.
  void TearDown() override {
    SceneAirWallHelp::Release();
    engine::Application::SetPlatform(engine::Platform::LinuxPlayer);
    SceneFixture::TearDown();
  }
  // Walls are found by name, so index 4 is "AirWallItem4" under the root. Null means either that
  // there is no root or that the wall has not been built. A hidden wall is still found, because
  // sinking switches it off without destroying it.
  static GameObject* Wall(int32_t index) {
    GameObject* root = GameObject::Find("AirWallRoot");
    if (root == nullptr) return nullptr;
    engine::Transform* t = root->transform()->Find("AirWallItem" + std::to_string(index));
    return t != nullptr ? t->gameObject() : nullptr;
  }
};

TEST_F(AirWalls, ParseReadsTheFileAndPreparesAnEmptyRoot) {
  SceneAirWallHelp::Parse("Hall");
  EXPECT_EQ(GameObject::Find("AirWallRoot"), nullptr) << "a missing file does nothing";
  EXPECT_EQ(SceneAirWallHelp::findItemByIndex(3), nullptr);

  WriteScript("data/airwall/Hall.txt", kWalls);
  SceneAirWallHelp::Parse("Hall");
  GameObject* root = GameObject::Find("AirWallRoot");
  ASSERT_NE(root, nullptr);
  // Reading the file only fills the records; a wall object is built when it is first shown.
  EXPECT_EQ(root->transform()->childCount(), 0);
  ASSERT_NE(SceneAirWallHelp::findItemByIndex(4), nullptr);
  EXPECT_EQ(SceneAirWallHelp::findItemByIndex(4)->boxY, 4.0f);
  EXPECT_EQ(SceneAirWallHelp::findItemByIndex(3)->boxY, 20.0f) << "a missing box size is 1 x 20 x 1";
  EXPECT_EQ(SceneAirWallHelp::findItemByIndex(7), nullptr);
}

// Only the lower-case file exists, so the test depends on file lookup that tells "Hall.txt" from
// "hall.txt".
TEST_F(AirWalls, PhonesReadTheLowerCasedPath) {
  WriteScript("data/airwall/hall.txt", kWalls);
  SceneAirWallHelp::Parse("Hall");
  EXPECT_EQ(SceneAirWallHelp::findItemByIndex(3), nullptr) << "a desktop player keeps the case";
  engine::Application::SetPlatform(engine::Platform::Android);
  SceneAirWallHelp::Parse("Hall");
  EXPECT_NE(SceneAirWallHelp::findItemByIndex(3), nullptr);
}

TEST_F(AirWalls, SceneNamesThatLeaveTheFolderAreRefused) {
  // From data/airwall, "../secret" leads to this readable file. If the name were followed, wall 3
  // would be found, so the null result shows a refusal and not just a missing file.
  WriteScript("data/secret.txt", kWalls);
  WriteScript("data/airwall/x.txt", kWalls);
  for (const char* name : {"../secret", "a/b", "a\\b", ".."}) {
    SCOPED_TRACE(name);
    // Cleared for each name, so that the error found below belongs to this name and not to the one
    // before.
    engine::Debug::ClearRecent();
    SceneAirWallHelp::Parse(name);
    EXPECT_EQ(SceneAirWallHelp::findItemByIndex(3), nullptr);
    EXPECT_TRUE(engine::Debug::RecentContains("not a plain name", engine::LogType::Error));
  }
  EXPECT_EQ(GameObject::Find("AirWallRoot"), nullptr);
}

TEST_F(AirWalls, TextThatDoesNotReadLeavesAnEmptyRootAndNoWalls) {
  WriteScript("data/airwall/Hall.txt", kWalls);
  SceneAirWallHelp::Parse("Hall");
  // Wall 4 is built before the broken text is read, so the second Parse has both old records and a
  // standing wall to clear away.
  SceneAirWallHelp::showItemByIndex(4);
  WriteScript("data/airwall/Hall.txt", R"({"items":[{"index":"four"}]})");
  SceneAirWallHelp::Parse("Hall");
  GameObject* root = GameObject::Find("AirWallRoot");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->transform()->childCount(), 0);
  EXPECT_EQ(SceneAirWallHelp::findItemByIndex(4), nullptr);
  // Showing an index that has no record builds nothing.
  SceneAirWallHelp::showItemByIndex(4);
  EXPECT_EQ(Wall(4), nullptr);
}

TEST_F(AirWalls, AShownWallIsBuiltOnceAndRisesIntoPlace) {
  WriteScript("data/airwall/Hall.txt", kWalls);
  SceneAirWallHelp::Parse("Hall");
  SceneAirWallHelp::showItemByIndex(4);
  GameObject* wall = Wall(4);
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(wall->layer(), LayerHelper::AirWallMask);
  auto* box = wall->GetComponent<engine::BoxCollider>();
  ASSERT_NE(box, nullptr);
  engine::ExpectNear(box->size(), {3, 4, 5});
  // The wall starts 6 below its place from the file (0 - 6 = -6) and rises over 1.5 seconds, which
  // is 4 units a second. After 0.75 seconds it is halfway, at -3.
  engine::ExpectNear(wall->transform()->position(), {0, -6, 0});
  Run(0.75);
  EXPECT_NEAR(wall->transform()->position().y, -3.0f, 0.05f) << "linear";
  SceneAirWallHelp::showItemByIndex(4);  // a second show while rising changes nothing
  EXPECT_EQ(Wall(4), wall);
  // 0.75 + 0.8 = 1.55 seconds, just past the 1.5 the rise takes. Had the second show restarted the
  // rise, the wall would still be on its way here.
  Run(0.8);
  engine::ExpectNear(wall->transform()->position(), {0, 0, 0});
  EXPECT_EQ(GameObject::Find("AirWallRoot")->transform()->childCount(), 1);
}

TEST_F(AirWalls, HiddenWallShownAgainRisesBackIntoPlace) {
  WriteScript("data/airwall/Hall.txt", kWalls);
  SceneAirWallHelp::Parse("Hall");
  SceneAirWallHelp::showItemByIndex(4);
  // 1.6 seconds covers the full 1.5 second move with a little to spare.
  Run(1.6);
  SceneAirWallHelp::hideItemByIndex(4);
  Run(1.6);
  GameObject* wall = Wall(4);
  ASSERT_NE(wall, nullptr);
  EXPECT_FALSE(wall->activeSelf());
  engine::ExpectNear(wall->transform()->position(), {0, -6, 0});
  SceneAirWallHelp::hideItemByIndex(4);  // already hidden: nothing

  SceneAirWallHelp::showItemByIndex(4);
  // The pointer taken before the second show is still good, because the same object is switched on
  // again.
  EXPECT_TRUE(wall->activeSelf());
  Run(1.6);
  engine::ExpectNear(wall->transform()->position(), {0, 0, 0});
}

TEST_F(AirWalls, HidingDuringTheRiseStopsTheRiseAndSinksFromThere) {
  WriteScript("data/airwall/Hall.txt", kWalls);
  SceneAirWallHelp::Parse("Hall");
  SceneAirWallHelp::showItemByIndex(4);
  // The rise is cut off near -3, since -6 + 4 x 0.76 = -2.96.
  Run(0.76);
  SceneAirWallHelp::hideItemByIndex(4);
  GameObject* wall = Wall(4);
  Run(0.76);
  // A rise still running beside the sinking would hold the wall higher than this.
  EXPECT_LT(wall->transform()->position().y, -4.0f) << "only the sinking moves the wall";
  Run(0.8);
  EXPECT_FALSE(wall->activeSelf());
  engine::ExpectNear(wall->transform()->position(), {0, -6, 0});

  // Showing while it sinks turns it round.
  SceneAirWallHelp::showItemByIndex(4);
  Run(1.6);
  SceneAirWallHelp::hideItemByIndex(4);
  // Half a second is too short to finish sinking, so the wall is still active and between its two
  // ends when it is shown again.
  Run(0.5);
  SceneAirWallHelp::showItemByIndex(4);
  Run(1.6);
  EXPECT_TRUE(wall->activeSelf());
  engine::ExpectNear(wall->transform()->position(), {0, 0, 0});
}

TEST_F(AirWalls, WallsWearTheirModelOrLogWhenTheyHaveNone) {
  WriteScript("data/airwall/Hall.txt", kWalls);
  SceneAirWallHelp::Parse("Hall");
  engine::Debug::ClearRecent();
  SceneAirWallHelp::showItemByIndex(4);
  EXPECT_TRUE(engine::Debug::RecentContains("空气墙预制体名为空", engine::LogType::Error));

  SceneAirWallHelp::showItemByIndex(3);
  GameObject* wall = Wall(3);
  ASSERT_NE(wall, nullptr);
  // The file's angle turns the wall about the vertical axis, and sizeX, sizeY and sizeZ become its
  // scale.
  engine::ExpectSameRotation(wall->transform()->rotation(), engine::Quaternion::Euler(0, 90, 0));
  engine::ExpectNear(wall->transform()->localScale(), {1, 1, 2});
  // The wall exists as soon as it is shown, while its model arrives some frames later.
  StepFrames(12);
  engine::Transform* model = wall->transform()->Find("wallModel");
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->gameObject()->layer(), 0) << "the model keeps its own layer";
}

// Objects at the top of the scene that carry a renderer: a model left lying about.
int StrayModels() {
  int n = 0;
  for (GameObject* go : engine::SceneManager::GetActiveScene()->GetRootGameObjects()) {
    // The search covers the whole subtree of each top object, so a renderer on a nested child
    // counts too. Inactive objects are left out.
    if (go->activeInHierarchy() && go->GetComponentInChildren<engine::MeshRenderer>() != nullptr) ++n;
  }
  return n;
}

TEST_F(AirWalls, AModelArrivingAfterItsWallIsGoneIsHandedBack) {
  WriteScript("data/airwall/Hall.txt", kWalls);
  SceneAirWallHelp::Parse("Hall");
  SceneAirWallHelp::showItemByIndex(3);
  // No frame has run since the show, so the model is still on its way when its wall is removed.
  SceneAirWallHelp::removeAll();
  StepFrames(12);
  AdvanceSeconds(0.5);
  EXPECT_EQ(StrayModels(), 0);
  EXPECT_EQ(GameObject::Find("wallModel"), nullptr);
  EXPECT_EQ(GameObject::Find("AirWallRoot")->transform()->childCount(), 0) << "the root stays";

  SceneAirWallHelp::showItemByIndex(3);
  // The same case by the other route: reading the file again takes the wall away while its model
  // is still loading.
  SceneAirWallHelp::Parse("Hall");
  StepFrames(12);
  AdvanceSeconds(0.5);
  EXPECT_EQ(StrayModels(), 0);
  EXPECT_EQ(GameObject::Find("wallModel"), nullptr);
}

}  // namespace
