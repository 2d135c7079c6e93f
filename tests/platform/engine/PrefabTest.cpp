// Prefabs as JSON object trees: fields read before Awake, poses, activity, round trips, and
// malformed trees refused with a reason.
#include <gtest/gtest.h>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Prefab.h"
#include "support/AssetTestUtil.h"
#include "support/PlayerFixture.h"

using namespace engine;
using assettest::FixtureMarker;

class PrefabTest : public PlayerFixture {};

namespace {
// Copies the file's bytes unchanged into a string, which is the form the JSON parsers take.
std::string Text(const std::string& path) {
  auto b = assettest::ReadBytes(path);
  return std::string(b.begin(), b.end());
}
std::string TileJson() { return Text(assettest::kSources + "/models/tile/Tile.prefab"); }
}  // namespace

// Checks the object built from Tile.prefab against the values in that file. The marker records its
// value when Awake runs, so finding 7 there proves that the fields were filled in first and not
// afterwards.
TEST_F(PrefabTest, InstantiateBuildsTheTreeWithFieldsReadBeforeAwake) {
  std::string error;
  auto prefab = Prefab::FromJson("Tile", TileJson(), &error);
  ASSERT_TRUE(prefab) << error;
  GameObject* go = prefab->Instantiate();
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->name(), "Tile(Clone)");
  auto* marker = go->GetComponent<FixtureMarker>();
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->valueAtAwake, 7);
  EXPECT_EQ(marker->label, "east");
  EXPECT_DOUBLE_EQ(marker->weight, 1.5);
  EXPECT_TRUE(marker->lit);
  EXPECT_FLOAT_EQ(go->transform()->localPosition().y, 2.0f);
  EXPECT_NEAR(go->transform()->localEulerAngles().y, 90.0f, 1e-3);
  EXPECT_FLOAT_EQ(go->transform()->localScale().z, 2.0f);
  ASSERT_EQ(go->transform()->childCount(), 2);
  GameObject* face = go->transform()->GetChild(0)->gameObject();
  EXPECT_EQ(face->name(), "Face");
  // The child is switched off by its own flag while the root stays active, so activity is read for
  // each object separately.
  EXPECT_FALSE(face->activeSelf());
  EXPECT_EQ(face->layer(), 5);
  EXPECT_EQ(face->tag(), "Tile");
  EXPECT_TRUE(go->activeInHierarchy());
}

TEST_F(PrefabTest, InstantiateUnderAParentKeepsTheLocalPose) {
  auto prefab = Prefab::FromJson("Tile", TileJson());
  auto* parent = GameObject::Create("table");
  parent->transform()->position(Vector3(10, 0, 0));
  GameObject* go = prefab->Instantiate(parent->transform());
  EXPECT_EQ(go->transform()->parent(), parent->transform());
  // The parent is neither turned nor scaled, so the world x is the sum 10 + 1, where 1 is the
  // tile's own local x. Keeping the world pose instead would have given 1.
  EXPECT_FLOAT_EQ(go->transform()->position().x, 11.0f);
}

// The value and the enabled flag are changed on the live object, so the text must come from its
// present state and not from the prefab it was built from.
TEST_F(PrefabTest, LiveObjectsRoundTripThroughJson) {
  auto prefab = Prefab::FromJson("Tile", TileJson());
  GameObject* first = prefab->Build();
  first->GetComponent<FixtureMarker>()->value = 42;
  first->GetComponent<FixtureMarker>()->enabled(false);
  std::string text = ObjectTree::Serialize(first);
  GameObject* copy = ObjectTree::Deserialize(text);
  ASSERT_NE(copy, nullptr);
  auto* m = copy->GetComponent<FixtureMarker>();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->value, 42);
  EXPECT_FALSE(m->enabled());
  // Comparing the whole text also covers what the checks above leave out, and it needs the output
  // to be the same each time, including the order of its keys.
  EXPECT_EQ(ObjectTree::Serialize(copy), text);
  EXPECT_EQ(Prefab::FromGameObject(copy)->ToJson(), text);
}

TEST_F(PrefabTest, UnknownComponentTypesAreSkippedWithAnError) {
  // An unknown type does not make parsing fail. The known component stands after it in the list,
  // which shows that the rest of the list is still handled.
  auto prefab = Prefab::FromJson("x", R"({"name":"x","components":[{"type":"NoSuchThing"},{"type":"FixtureMarker"}]})");
  ASSERT_TRUE(prefab);
  GameObject* go = prefab->Instantiate();
  EXPECT_NE(go->GetComponent<FixtureMarker>(), nullptr);
  EXPECT_TRUE(Debug::RecentContains("NoSuchThing", LogType::Error));
}

TEST_F(PrefabTest, MalformedTreesAreRefusedWithAReason) {
  struct Case {
    const char* json;
    // A part of the expected message, such as the key at fault, so the full wording can change
    // without breaking the test.
    const char* why;
  };
  // Layer 40 is out of range because a layer mask is an int with 32 bits, one for each layer from
  // 0 to 31.
  const Case cases[] = {
      {"", "not valid JSON"},
      {"[1]", "must be an object"},
      {R"({"position":[1,2]})", "position"},
      {R"({"layer":40})", "layer"},
      {R"({"components":[{"fields":{}}]})", "type"},
      {R"({"children":[3]})", "must be an object"},
      {R"({"active":"yes"})", "active"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Prefab::FromJson("bad", c.json, &error)) << c.json;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.json << " -> " << error;
  }
  // Deep nesting is refused rather than exhausting the stack.
  std::string deep;
  // Each level opens an object and an array, so 5000 rounds nest 10000 deep. The text is well
  // formed, with the closing brackets in matching order, so depth is the only reason to refuse it.
  for (int i = 0; i < 5000; ++i) deep += R"({"children":[)";
  deep += "{}";
  for (int i = 0; i < 5000; ++i) deep += "]}";
  std::string error;
  EXPECT_FALSE(Prefab::FromJson("deep", deep, &error));
}

TEST_F(PrefabTest, ScenesListTheirRoots) {
  std::string error;
  auto scene = SceneAsset::FromJson("table", Text(assettest::kSources + "/scenes/table/table.scene"), &error);
  ASSERT_TRUE(scene) << error;
  EXPECT_EQ(scene->sceneName(), "table");
  EXPECT_EQ(scene->rootCount(), 2);
  // The roots must be a list; an object under that key is refused, even an empty one.
  EXPECT_FALSE(SceneAsset::FromJson("x", R"({"roots":{}})", &error));
}

// The JSON sets three traps for the query: a component of another type stands first, a second
// marker follows the wanted one, and a child carries a marker too. Only the values 3 and "first"
// show that the right one was read.
TEST_F(PrefabTest, RootComponentQueryReadsTheFirstOfItsTypeOnTheRootOnly) {
  auto prefab = Prefab::FromJson("q", R"({"name":"q",
    "components":[{"type":"Other","fields":{"label":"other"}},
                  {"type":"FixtureMarker","fields":{"value":3,"label":"first"}},
                  {"type":"FixtureMarker","fields":{"value":4,"label":"second"}}],
    "children":[{"components":[{"type":"FixtureMarker","fields":{"label":"child"}}]}]})");
  ASSERT_TRUE(prefab);
  FixtureMarker m;
  ASSERT_TRUE(prefab->ReadRootComponent(m));
  EXPECT_EQ(m.value, 3);
  EXPECT_EQ(m.label, "first");
  EXPECT_EQ(m.valueAtAwake, -1);  // read only: nothing was built or woken

  std::string label;
  // This form names the type as text and passes the stored fields to a callback, so no component
  // object is needed to receive them.
  EXPECT_TRUE(prefab->ReadRootComponent("Other", [&](const FieldReader& in) { in.Read("label", label); }));
  EXPECT_EQ(label, "other");
  // Reading must not leave an object called "q" in the scene.
  EXPECT_TRUE(GameObject::Find("q") == nullptr);
}

TEST_F(PrefabTest, RootComponentQueryIsFalseWhenTheRootCarriesNoneOrThePrefabIsGone) {
  auto bare =
      Prefab::FromJson("bare", R"({"children":[{"components":[{"type":"FixtureMarker","fields":{"value":9}}]}]})");
  ASSERT_TRUE(bare);
  FixtureMarker m;
  m.value = 1;
  // The only marker is on the child, which does not count. The value set beforehand shows that a
  // failed read writes nothing, neither the child's 9 nor a default.
  EXPECT_FALSE(bare->ReadRootComponent(m));
  EXPECT_EQ(m.value, 1);  // untouched

  auto prefab = Prefab::FromJson("p", R"({"components":[{"type":"FixtureMarker","fields":{"value":5}}]})");
  ASSERT_TRUE(prefab);
  // The pointer is still held after the prefab is destroyed, so the query below can be made on it.
  // It has to answer false without running the callback.
  Object::DestroyImmediate(prefab.get());
  bool called = false;
  EXPECT_FALSE(prefab->ReadRootComponent("FixtureMarker", [&](const FieldReader&) { called = true; }));
  EXPECT_FALSE(called);
}
