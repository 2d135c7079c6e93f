// The game's layers by name, the pairs that never collide and recursive layer setting.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "core/GameTagLayers.h"
#include "core/LayerHelper.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Physics.h"
#include "support/PlayerFixture.h"

using engine::GameObject;
using engine::LayerMask;
using engine::Physics;

// Checks the layer constants against the engine's own layer names, the collision pairs that one
// setup call switches off, the recursive layer setter and the tag strings. The fixture adds
// nothing to PlayerFixture. Collision results are read back from the engine's matrix, so
// InitPhysicsManager has to run before anything is asked of it. The setter tests build small
// object trees, set some layers by hand and then look at which ones the call changed.
class LayerHelperTest : public PlayerFixture {};

TEST_F(LayerHelperTest, EveryNamedLayerExistsAndIsDistinct) {
  const std::pair<int32_t, const char*> fields[] = {
      {LayerHelper::Default, "Default"},
      {LayerHelper::TransparentFX, "TransparentFX"},
      {LayerHelper::Role, "Role"},
      {LayerHelper::MainRole, "MainRole"},
      {LayerHelper::UI, "UI"},
      {LayerHelper::Ground, "Ground"},
      {LayerHelper::GroundMask, "GroundMask"},
      {LayerHelper::BlockCameraMask, "BlockCameraMask"},
      {LayerHelper::BlockWallMask, "BlockWallMask"},
      {LayerHelper::Teleporter, "Teleporter"},
      {LayerHelper::Drop, "Drop"},
      {LayerHelper::Title, "Title"},
      {LayerHelper::Npc, "Npc"},
      {LayerHelper::Trap, "Trap"},
      {LayerHelper::CGRole, "CGRole"},
      {LayerHelper::OcclusionMask, "OcclusionMask"},
      {LayerHelper::SceneEffectMask, "SceneEffectMask"},
      {LayerHelper::AirWallMask, "AirWallMask"},
      {LayerHelper::TransparentFXNpc, "TransparentFXNpc"},
      {LayerHelper::NoMainCamera, "NoMainCamera"},
  };
  // Insertion reports false for a number already in the set, so two constants that share a layer
  // fail at the second one, with its name in the message.
  std::set<int32_t> seen;
  for (const auto& [layer, name] : fields) {
    EXPECT_TRUE(LayerMask::IsValidLayer(layer)) << name;
    EXPECT_EQ(LayerMask::LayerToName(layer), name);
    EXPECT_TRUE(seen.insert(layer).second) << name;
  }
  // Matches the rows of the table above. A new layer needs a row there and a higher count here.
  EXPECT_EQ(seen.size(), 20u);
  EXPECT_EQ(LayerMask::NameToLayer("NotAGameLayer"), -1);
  // An unknown name looks up as -1, and Mask must turn that into an empty mask. Shifting 1 by a
  // negative count is undefined in C++, so -1 needs its own case.
  EXPECT_EQ(LayerHelper::Mask(-1), 0);
  EXPECT_EQ(LayerHelper::Mask(LayerHelper::Role), 1 << LayerHelper::Role);
}

TEST_F(LayerHelperTest, InitPhysicsManagerIgnoresExactlyTheListedPairs) {
  LayerHelper::InitPhysicsManager();
  using L = LayerHelper;
  // Role objects pass through each other and through Default; Role still hits Ground.
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(L::Role, L::Role));
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(L::Default, L::Role));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(L::Role, L::Ground));
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(L::Default, L::Ground));
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(L::GroundMask, L::AirWallMask));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(L::MainRole, L::Ground));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(L::MainRole, L::MainRole));

  // 36 pairs, counted once each (a layer with itself once).
  int pairs = 0;
  // Starting b at a visits each unordered pair once, 32 * 33 / 2 = 528 checks. The total catches
  // an extra ignored pair that the single checks above would miss.
  for (int32_t a = 0; a < 32; ++a)
    for (int32_t b = a; b < 32; ++b) pairs += Physics::GetIgnoreLayerCollision(a, b) ? 1 : 0;
  EXPECT_EQ(pairs, 36);
  // A collision mask of -1 has all 32 bits set, so these layers still collide with every layer.
  for (int32_t never : {L::Teleporter, L::Title, L::Npc, L::SceneEffectMask, L::NoMainCamera}) {
    EXPECT_EQ(Physics::GetLayerCollisionMask(never), -1) << LayerMask::LayerToName(never);
  }
  // The setup must set each pair to ignored, not flip it. Flipping would bring the count back to 0
  // on this second call.
  LayerHelper::InitPhysicsManager();  // again: same matrix
  pairs = 0;
  for (int32_t a = 0; a < 32; ++a)
    for (int32_t b = a; b < 32; ++b) pairs += Physics::GetIgnoreLayerCollision(a, b) ? 1 : 0;
  EXPECT_EQ(pairs, 36);
}

// The tree is root with plate, fx and sibling below it, under below plate, and fxChild below fx.
// The setter has to leave the layer of plate and fx alone and still walk on into their children.
TEST_F(LayerHelperTest, SetLayerRecursivelyKeepsTitleAndTransparentFXButVisitsTheirChildren) {
  auto* root = GameObject::Create("root");
  auto* plate = GameObject::Create("plate");
  auto* under = GameObject::Create("under");
  auto* fx = GameObject::Create("fx");
  auto* fxChild = GameObject::Create("fxChild");
  auto* sibling = GameObject::Create("sibling");
  plate->transform()->SetParent(root->transform());
  under->transform()->SetParent(plate->transform());
  fx->transform()->SetParent(root->transform());
  fxChild->transform()->SetParent(fx->transform());
  sibling->transform()->SetParent(root->transform());
  plate->layer(LayerHelper::Title);
  fx->layer(LayerHelper::TransparentFX);
  sibling->SetActive(false);  // inactive objects are set too

  LayerHelper::SetLayerRecursively(root, LayerHelper::Role);
  EXPECT_EQ(root->layer(), LayerHelper::Role);
  EXPECT_EQ(plate->layer(), LayerHelper::Title);
  // This object is reached only through plate, so a walk that stopped at a Title object would fail
  // here.
  EXPECT_EQ(under->layer(), LayerHelper::Role);
  EXPECT_EQ(fx->layer(), LayerHelper::TransparentFX);
  EXPECT_EQ(fxChild->layer(), LayerHelper::Role);
  EXPECT_EQ(sibling->layer(), LayerHelper::Role);
}

TEST_F(LayerHelperTest, SetLayerRecursivelyWithAnUnknownLayerChangesNothing) {
  auto* root = GameObject::Create("root");
  auto* child = GameObject::Create("child");
  child->transform()->SetParent(root->transform());
  // Both objects start on a known layer, so a write to either one would show in the checks below.
  root->layer(LayerHelper::Ground);
  child->layer(LayerHelper::Ground);
  // The lookup gives -1, which lies outside 0 to 31. The setter must log the range error and leave
  // the whole tree as it was, root included.
  LayerHelper::SetLayerRecursively(root, LayerMask::NameToLayer("Missing"));
  EXPECT_EQ(root->layer(), LayerHelper::Ground);
  EXPECT_EQ(child->layer(), LayerHelper::Ground);
  EXPECT_TRUE(engine::Debug::RecentContains("range [0...31]", engine::LogType::Error));
  LayerHelper::SetLayerRecursively(nullptr, LayerHelper::Role);  // nothing
  // The pointer is handed over again after the object is destroyed, so the setter has to recognise
  // a destroyed object as well as a null one.
  engine::Object::DestroyImmediate(root);
  LayerHelper::SetLayerRecursively(root, LayerHelper::Role);  // destroyed: nothing
}

TEST_F(LayerHelperTest, TagNamesMatchTheProject) {
  EXPECT_EQ(GameTagLayers::MainCamera, "MainCamera");
  EXPECT_EQ(GameTagLayers::MainUITag, "MainUI");
  EXPECT_EQ(GameTagLayers::MainPlayerTag, "MainPlayer");
  EXPECT_EQ(GameTagLayers::StorycameraTag, "StoryCamera");
  // Layer names go through the engine's lookup instead of a string comparison, which ties the name
  // constant and the number constant to the same layer.
  EXPECT_EQ(LayerMask::NameToLayer(GameTagLayers::RoleLayer), LayerHelper::Role);
  EXPECT_EQ(LayerMask::NameToLayer(GameTagLayers::GroundMaskLayer), LayerHelper::GroundMask);
  EXPECT_STREQ(CGCmd::CGEnvironmentAudio, "App_PlayEnvironmentAudio");
}
