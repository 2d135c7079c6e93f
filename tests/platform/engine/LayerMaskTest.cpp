// The layer table, masks and the collision matrix, with the edges: unknown names, -1 and
// numbers outside 0..31 never shift by a negative count and never change the matrix.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Tags.h"
#include "support/PlayerFixture.h"

using engine::LayerMask;
using engine::Physics;

class LayerMaskTest : public PlayerFixture {};

TEST_F(LayerMaskTest, NamesAndNumbersRoundTrip) {
  std::set<int32_t> numbers;
  for (const auto& e : LayerMask::NamedLayers()) {
    // Both directions are checked for each entry, so a name and its number cannot drift apart.
    EXPECT_EQ(LayerMask::NameToLayer(e.name), e.layer) << e.name;
    EXPECT_EQ(LayerMask::LayerToName(e.layer), e.name);
    EXPECT_TRUE(numbers.insert(e.layer).second) << "two names share layer " << e.layer;
  }
  EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(LayerMask::NameToLayer("TransparentFX"), 1);
  EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
  for (const char* game : {"Role", "MainRole", "Ground", "GroundMask", "BlockCameraMask", "BlockWallMask", "Teleporter",
                           "Drop", "Title", "Npc", "Trap", "CGRole", "OcclusionMask", "SceneEffectMask", "AirWallMask",
                           "TransparentFXNpc", "NoMainCamera"}) {
    // Just the range is checked, so game layers may be renumbered from 8 upwards without breaking
    // this test.
    EXPECT_GE(LayerMask::NameToLayer(game), 8) << game;
  }
}

TEST_F(LayerMaskTest, UnknownNamesAndNumbersAreNeutral) {
  // Names must match exactly: a different case or a trailing space makes them unknown.
  struct Case {
    const char* name;
  } names[] = {{"Missing"}, {""}, {"role"}, {"Role "}};
  for (const auto& c : names) EXPECT_EQ(LayerMask::NameToLayer(c.name), -1) << "'" << c.name << "'";
  // 3 and 31 are valid layer numbers without a name, and they answer with the same empty string as
  // numbers out of range.
  for (int32_t layer : {-1, -32, 32, 33, 1000, 3, 31}) EXPECT_EQ(LayerMask::LayerToName(layer), "") << layer;
  // Shift counts cut to five bits would turn 32 and 64 into 0 and -31 into 1. Everything would
  // then seem to contain them, so the range has to be tested before the shift.
  for (int32_t layer : {-1, -31, 32, 64, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(LayerMask::LayerBit(layer), 0) << layer;
    EXPECT_FALSE(LayerMask::Contains(LayerMask::Everything, layer)) << layer;
  }
  // Layer 31 is the sign bit, so its mask is negative. Mask tests must compare with 0 for
  // inequality, not for being greater.
  EXPECT_EQ(LayerMask::LayerBit(31), INT32_MIN);
  EXPECT_EQ(LayerMask::LayerBit(0), 1);
}

TEST_F(LayerMaskTest, GetMaskSkipsUnknownNames) {
  const int32_t role = LayerMask::NameToLayer("Role");
  const int32_t ui = LayerMask::NameToLayer("UI");
  EXPECT_EQ(LayerMask::GetMask({"Role", "UI"}), (1 << role) | (1 << ui));
  // An unknown name maps to -1, and shifting by that is undefined, so it has to be left out before
  // the mask is built.
  EXPECT_EQ(LayerMask::GetMask({"Role", "Missing", ""}), 1 << role);
  EXPECT_EQ(LayerMask::GetMask({"Missing"}), 0);
  // Bits are combined with or, not added: UI is layer 5, so naming it twice gives 32 and not 64.
  EXPECT_EQ(LayerMask::GetMask(std::vector<std::string>{"UI", "UI"}), 1 << ui);
}

TEST_F(LayerMaskTest, CollisionMatrixIsSymmetricAndResets) {
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 10));
  Physics::IgnoreLayerCollision(8, 10);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(8, 10));
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(10, 8));
  // The mask has the opposite sense of the ignore flag: a set bit means the layers do collide. For
  // layer 8, bit 10 is now clear and bit 9 still set.
  EXPECT_EQ(Physics::GetLayerCollisionMask(8) & (1 << 10), 0);
  EXPECT_NE(Physics::GetLayerCollisionMask(8) & (1 << 9), 0);
  Physics::IgnoreLayerCollision(8, 8);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(8, 8));
  // The pair is undone with its layers swapped, which must reach the same entry, while layer 8
  // against itself stays ignored.
  Physics::IgnoreLayerCollision(10, 8, false);
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 10));
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(8, 8));
  Physics::IgnoreLayerCollision(31, 0);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(0, 31));
  Physics::Reset();
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 8));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(0, 31));
}

TEST_F(LayerMaskTest, CollisionMatrixRefusesLayersOutsideTheTable) {
  // One bad side is enough to refuse a pair, whichever side it is.
  for (auto [a, b] : {std::pair{-1, 8}, {8, -1}, {32, 0}, {-1, -1}, {INT32_MIN, 5}}) {
    engine::Debug::ClearRecent();
    Physics::IgnoreLayerCollision(a, b);
    EXPECT_TRUE(engine::Debug::RecentContains("between 0 and 31", engine::LogType::Error)) << a << "," << b;
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(a, b));
  }
  // Looks at all 1024 entries, since a bad number that wrapped would mark some other pair; 32 cut
  // to five bits is layer 0. ASSERT stops at the first hit.
  for (int32_t i = 0; i < 32; ++i)
    for (int32_t j = 0; j < 32; ++j) ASSERT_FALSE(Physics::GetIgnoreLayerCollision(i, j)) << i << "," << j;
  EXPECT_EQ(Physics::GetLayerCollisionMask(-1), 0);
}

TEST_F(LayerMaskTest, GameObjectRefusesLayersOutsideTheTable) {
  auto* go = engine::GameObject::Create("x");
  // Set to 8 first, so that a refused change can be told from a fall back to layer 0.
  go->layer(8);
  for (int32_t bad : {-1, 32, 100}) {
    engine::Debug::ClearRecent();
    go->layer(bad);
    EXPECT_EQ(go->layer(), 8);
    EXPECT_TRUE(engine::Debug::RecentContains("range [0...31]", engine::LogType::Error));
  }
}

TEST_F(LayerMaskTest, TagTableHoldsTheEngineAndGameTags) {
  for (const char* tag :
       {"Untagged", "MainCamera", "MainUI", "MainPlayer", "MapTrigger", "StoryCamera", "light", "sky", "cloud"})
    EXPECT_TRUE(engine::Tags::IsDefined(tag)) << tag;
  EXPECT_FALSE(engine::Tags::IsDefined("mainui"));
  EXPECT_FALSE(engine::Tags::IsDefined(""));
  // A set drops duplicates, so equal sizes mean that no tag is listed twice.
  std::set<std::string> unique(engine::Tags::All().begin(), engine::Tags::All().end());
  EXPECT_EQ(unique.size(), engine::Tags::All().size());
}
