/*
 * Checks that unloading a cached asset makes the next load build a new object, while whoever holds
 * the old one can go on using it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/Material.h"
#include "platform/engine/Resources.h"
#include "platform/engine/ResourcesAssets.h"
#include "support/PlayerFixture.h"

using namespace engine;

class UnloadAssetTest : public PlayerFixture {};

TEST_F(UnloadAssetTest, UnloadedAssetIsDecodedAfreshAndHoldersKeepTheirs) {
  WriteFile(resourcesPath(), "mats/QuadMat.mat", R"({"shader": "UI/Default"})");
  auto a = Resources::Load<Material>("mats/QuadMat");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Resources::Load<Material>("mats/QuadMat"), a);  // cached
  EXPECT_TRUE(Resources::UnloadAsset(a.get()));
  auto b = Resources::Load<Material>("mats/QuadMat");
  ASSERT_NE(b, nullptr);
  // The pointers can be compared because a still holds the old object, so its address cannot be
  // reused.
  EXPECT_NE(b, a);
  EXPECT_EQ(a->shaderName(), "UI/Default");       // still usable by its holder
  EXPECT_FALSE(Resources::UnloadAsset(a.get()));  // no longer loaded
  EXPECT_FALSE(Resources::UnloadAsset(nullptr));
  // Made directly, not through Load, so there is nothing to unload.
  auto own = std::make_shared<Material>("Standard");
  EXPECT_FALSE(Resources::UnloadAsset(own.get()));
}
