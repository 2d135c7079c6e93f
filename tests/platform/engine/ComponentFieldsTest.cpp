// Colliders and renderers in prefabs: shapes as vectors, materials by asset name (an unknown
// name keeps its slot empty), a material found in a bundle beside a prefab of the same name,
// and the fields written back the way they were read.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/engine/Collider.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Material.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/ResourcesAssets.h"
#include "support/MathExpect.h"
#include "support/PlayerFixture.h"

using namespace engine;

class ComponentFieldsTest : public PlayerFixture {
 protected:
  // The cache is emptied before the base teardown so that a material loaded from this test's files
  // cannot answer a lookup in a later test.
  void TearDown() override {
    ResourcesAssets::ClearCache();
    PlayerFixture::TearDown();
  }
};

TEST_F(ComponentFieldsTest, ShapesAndMaterialsComeFromThePrefabAndGoBackTheSameWay) {
  // The file must exist before the prefab asks for its materials. The prefab names it relative to
  // the resources folder and without the extension.
  WriteFile(resourcesPath(), "mats/red.mat", R"({"shader": "Standard", "colors": {"_Color": [1, 0, 0, 1]}})");
  const char* json = R"({
    "name": "Piece",
    "components": [
      {"type": "BoxCollider", "fields": {"center": [0, 0.5, 0], "size": [1, 2, 0.5], "isTrigger": true}},
      {"type": "MeshRenderer", "fields": {"materials": ["mats/red", "nowhere", "mats/red"], "sortingOrder": 3}}
    ],
    "children": [
      {"name": "s", "components": [{"type": "SphereCollider", "fields": {"center": [1, 0, 0], "radius": 0.25}}]},
      {"name": "c", "components": [{"type": "CapsuleCollider",
                                    "fields": {"radius": 0.3, "height": 1.5, "direction": 2, "enabled": false}}]}
    ]})";
  std::string error;
  auto prefab = Prefab::FromJson("Piece", json, &error);
  ASSERT_TRUE(prefab) << error;
  GameObject* go = prefab->Instantiate();
  auto* box = go->GetComponent<BoxCollider>();
  ASSERT_NE(box, nullptr);
  ExpectNear(box->center(), Vector3(0, 0.5f, 0));
  ExpectNear(box->size(), Vector3(1, 2, 0.5f));
  EXPECT_TRUE(box->isTrigger());
  // Centre plus half the size: (0, 0.5, 0) + (0.5, 1, 0.25) gives (0.5, 1.5, 0.25).
  ExpectNear(box->bounds().max(), Vector3(0.5f, 1.5f, 0.25f));  // the shape reaches the cast queries
  auto* sphere = go->transform()->Find("s")->gameObject()->GetComponent<SphereCollider>();
  EXPECT_FLOAT_EQ(sphere->radius(), 0.25f);
  ExpectNear(sphere->center(), Vector3(1, 0, 0));
  auto* capsule = go->transform()->Find("c")->gameObject()->GetComponent<CapsuleCollider>();
  EXPECT_EQ(capsule->direction(), 2);
  EXPECT_FLOAT_EQ(capsule->height(), 1.5f);
  EXPECT_FALSE(capsule->enabled());

  auto* r = go->GetComponent<MeshRenderer>();
  // The count is asserted, not merely expected, because the lines below index all three slots.
  ASSERT_EQ(r->sharedMaterials().size(), 3u);
  ASSERT_NE(r->sharedMaterials()[0], nullptr);
  EXPECT_EQ(r->sharedMaterials()[0]->GetColor("_Color"), Color(1, 0, 0, 1));
  EXPECT_EQ(r->sharedMaterials()[1], nullptr) << "an unknown name keeps its slot";
  // Naming a material twice yields the same object, not two equal copies.
  EXPECT_EQ(r->sharedMaterials()[2], r->sharedMaterials()[0]);
  EXPECT_EQ(r->sortingOrder(), 3);

  // The JSON is made from the live object, so it shows what the components hold rather than the
  // text they came from. Parsing and dumping it again gives compact text, so the searches below
  // don't depend on how ToJson lays out its output.
  const nlohmann::json back = nlohmann::json::parse(Prefab::FromGameObject(go)->ToJson());
  std::string text = back.dump();
  EXPECT_NE(text.find(R"("center":[0.0,0.5,0.0])"), std::string::npos) << text;
  // The empty slot is written as an empty string, keeping the third material in place; the unknown
  // name itself is not retained.
  EXPECT_NE(text.find(R"("materials":["mats/red","","mats/red"])"), std::string::npos) << text;
  // A vector must be written as one array, not as a separate key for each axis.
  EXPECT_EQ(text.find("center.x"), std::string::npos);
}
