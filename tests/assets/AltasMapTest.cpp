// The atlas map component: sprites by position and by lower-cased name, repeated names, the
// map of live objects, components and object templates, and the atlas pool finding the map on
// a bundle's template through the UI plug-in factory.
#include <gtest/gtest.h>
#include "support/Fixtures.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assets/AltasMap.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Texture.h"
#include "support/PoolTestUtil.h"
#include "ui/UIPluginFactory.h"

using namespace KivBundle;

namespace {

// The texture is only there to give the sprite something to refer to; the name is what the map's
// lookup works with.
std::shared_ptr<engine::Sprite> MakeSprite(const std::string& name) {
  auto tex = std::make_shared<engine::Texture2D>(4, 4, name);
  return std::make_shared<engine::Sprite>(tex, engine::Rect(0, 0, 4, 4), engine::Vector2(0.5f, 0.5f), name);
}

// The game's factory: answers with the object's AltasMap.
class GameFactory : public KivUI::IUIPluginFactory {
 public:
  // The pool asks for the map through this interface, so this forward is what connects it to the
  // AltasMap component.
  KivUI::IAltasMap* GetAltasMap(engine::Object* obj) override { return AltasMap::GetAltasMap(obj); }
};

}  // namespace

class AltasMapTest : public pooltest::PoolFixture {};

TEST_F(AltasMapTest, SpritesByPositionWithinTheListOnly) {
  AltasMap map;
  // The empty slot in the middle keeps its position, so "c" stays at index 2 instead of moving up
  // to 1.
  map.Sprites = {MakeSprite("a"), nullptr, MakeSprite("c")};
  struct Case {
    int32_t index;
    const char* name;  // null: absent
  };
  // The valid positions are 0 to 2. -1 and 3 lie just outside, the two extremes guard against an
  // index that wraps in a conversion, and 1 is in range but has no sprite.
  const Case cases[] = {{-1, nullptr},       {0, "a"}, {1, nullptr}, {2, "c"}, {3, nullptr}, {INT32_MIN, nullptr},
                        {INT32_MAX, nullptr}};
  for (const auto& c : cases) {
    auto s = map.GetSprite(c.index);
    if (c.name == nullptr) {
      EXPECT_EQ(s, nullptr) << c.index;
    } else {
      ASSERT_NE(s, nullptr) << c.index;
      EXPECT_EQ(s->name(), c.name);
    }
  }
}

TEST_F(AltasMapTest, NamesAreStoredLowerCasedAndLookedUpExactlyAsGiven) {
  AltasMap map;
  // The null entry has no name to index, so building the name index has to pass over it.
  map.Sprites = {MakeSprite("East_Wind"), nullptr, MakeSprite("dot1")};
  // Nothing has called Initlize here, so the first lookup by name has to build the index itself.
  ASSERT_NE(map.GetSprite(std::string("east_wind")), nullptr);
  EXPECT_EQ(map.GetSprite(std::string("east_wind"))->name(), "East_Wind");
  EXPECT_EQ(map.GetSprite(std::string("East_Wind")), nullptr) << "the lookup does not lower-case its argument";
  EXPECT_EQ(map.GetSprite(std::string("DOT1")), nullptr);
  // A name already in lower case is found as it is, and the answer is the very object from the
  // list.
  EXPECT_EQ(map.GetSprite(std::string("dot1")), map.Sprites[2]);
  EXPECT_EQ(map.GetSprite(std::string("")), nullptr);
  EXPECT_EQ(map.GetSprite(std::string("missing")), nullptr);
}

TEST_F(AltasMapTest, ARepeatedNameIsLoggedOnceEachTimeAndTheFirstKept) {
  AltasMap map;
  // The first three names all become "bam" in the index. The second and third are repeats, which
  // makes two errors, and "other" causes none.
  map.Sprites = {MakeSprite("Bam"), MakeSprite("bam"), MakeSprite("BAM"), MakeSprite("other")};
  int errors = 0;
  std::vector<std::string> messages;
  // Only errors are counted, so ordinary log lines cannot disturb the numbers below.
  engine::Debug::AddLogHandler([&](const std::string& msg, const std::string&, engine::LogType type) {
    if (type == engine::LogType::Error) {
      ++errors;
      messages.push_back(msg);
    }
  });
  map.Initlize();
  ASSERT_EQ(errors, 2);
  // rfind with position 0 tests for a prefix. The message begins with the sprite's own spelling,
  // so "BAM" is reported in capitals although its key is "bam".
  EXPECT_EQ(messages[0].rfind("bam  ", 0), 0u) << messages[0];
  EXPECT_EQ(messages[1].rfind("BAM  ", 0), 0u) << messages[1];
  EXPECT_EQ(map.GetSprite(std::string("bam")), map.Sprites[0]);
  // The index is made once: later lookups and calls log nothing more.
  map.Initlize();
  map.GetSprite(std::string("other"));
  EXPECT_EQ(errors, 2);
}

TEST_F(AltasMapTest, TheMapOfObjectsComponentsAndTemplates) {
  EXPECT_EQ(AltasMap::GetAltasMap(nullptr), nullptr);

  auto* go = engine::GameObject::Create("atlas");
  EXPECT_EQ(AltasMap::GetAltasMap(go), nullptr) << "an object without the component";
  auto* map = go->AddComponent<AltasMap>();
  map->AltasName = "common";
  EXPECT_EQ(AltasMap::GetAltasMap(go), map);
  // Any component will do as a starting point: from the transform the lookup goes to its object
  // and finds the map there.
  EXPECT_EQ(AltasMap::GetAltasMap(go->transform()), map) << "a component of the object";
  EXPECT_EQ(AltasMap::GetAltasMap(map)->GetAltasName(), "common");
  // The same pointer is passed again after the object has been destroyed, and the answer has to be
  // null rather than the former component.
  engine::Object::DestroyImmediate(go);
  EXPECT_EQ(AltasMap::GetAltasMap(go), nullptr) << "a destroyed object";

  // The template is never instantiated in this test, so the atlas name has to come from the
  // component data inside it.
  auto withMap = engine::Prefab::FromJson(
      "Map", R"({"name":"Map","components":[{"type":"AltasMap","fields":{"AltasName":"mahjong"}}]})");
  auto without = engine::Prefab::FromJson("Plain", R"({"name":"Plain","children":[{"name":"c"}]})");
  ASSERT_TRUE(withMap && without);
  KivUI::IAltasMap* fromTemplate = AltasMap::GetAltasMap(withMap.get());
  ASSERT_NE(fromTemplate, nullptr);
  EXPECT_EQ(fromTemplate->GetAltasName(), "mahjong");
  // The second call gives the same pointer, so callers may compare results and no new map is made
  // for each call.
  EXPECT_EQ(AltasMap::GetAltasMap(withMap.get()), fromTemplate) << "read once per template";
  EXPECT_EQ(AltasMap::GetAltasMap(without.get()), nullptr);
  // The shared pointer still holds the template, but it now counts as destroyed, so the map
  // remembered for it must no longer be handed out.
  engine::Object::DestroyImmediate(withMap.get());
  EXPECT_EQ(AltasMap::GetAltasMap(withMap.get()), nullptr);
}

TEST_F(AltasMapTest, ABuiltTemplateCarriesTheAtlasName) {
  auto prefab = engine::Prefab::FromJson(
      "Map", R"({"name":"Map","components":[{"type":"AltasMap","fields":{"AltasName":"common"}}]})");
  ASSERT_TRUE(prefab);
  // Instantiating creates a live object, whose component must have received the field from the
  // JSON text.
  engine::GameObject* go = prefab->Instantiate();
  ASSERT_NE(go, nullptr);
  auto* map = go->GetComponent<AltasMap>();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->GetAltasName(), "common");
  // Written back out with the same field.
  auto again = engine::Prefab::FromGameObject(go);
  ASSERT_TRUE(again);
  // This check looks for the exact text, so it also relies on the JSON being written without
  // spaces around the colon.
  EXPECT_NE(again->ToJson().find(R"("AltasName":"common")"), std::string::npos) << again->ToJson();
}

TEST_F(AltasMapTest, TheAtlasPoolLocksTheTextureBundleTheTemplateNames) {
  const std::string fixtures = mjtest::FolderFixtures("assets");
  // Two bundles are needed: "atlas/icons" holds the template, and "altas/common" stands for the
  // texture atlas that the map on the template names.
  assettest::Pack(fixtures + "/atlas/icons", streamingPath() + "/atlas/icons");
  const std::string common = rootPath() + "/src/common";
  std::filesystem::create_directories(common);
  std::filesystem::copy_file(fixtures + "/atlas/icons/icon.png", common + "/common.png");
  assettest::Pack(common, streamingPath() + "/altas/common");
  // Written after both bundles are packed so that it can list them, then copied under the resource
  // root, where start-up looks for it.
  assettest::WriteManifest(streamingPath(), "res");
  std::filesystem::create_directories(res_);
  std::filesystem::copy_file(streamingPath() + "/res.mainfest", res_ + "/res.mainfest");
  // Registered before the pool is created, because the pool finds the map on the template through
  // this factory.
  KivUI::UIPluginFactory::Register(std::make_shared<GameFactory>());
  bool started = false;
  PoolMgr::initilizeAsyc(res_, "res", [&](bool ok) { started = ok; });
  // Start-up answers through a callback, so frames are stepped until it arrives, ten at most.
  for (int i = 0; i < 10 && !started; ++i) StepFrames(1);
  ASSERT_TRUE(started);

  pooltest::Recorder r;
  // The texture bundle is loaded on its own first, with a callback that does nothing, so that it
  // is already cached when the pool is created.
  AssetLoader::WWW("altas/common", AssetComplete(CallbackOwner::Static(), [](const std::string&, auto) {}));
  StepFrames(6);
  ASSERT_TRUE(AssetLoader::GetAsset("altas/common"));
  // The starting point for the comparison: a plain load leaves the bundle unlocked, so a lock seen
  // later comes from the pool.
  EXPECT_FALSE(AssetLoader::GetAsset("altas/common")->IsLock());

  // Only "atlas/icons" is named in this call. The pool can learn of "altas/common" only from the
  // AltasMap on the "icon" template.
  PoolMgr::Create("atlas/icons", "icon", r.Asset("icon"), false, PoolType::Global, PoolUseType::Atlas, 10, 1);
  StepFrames(6);
  ASSERT_EQ(r.answers.size(), 1u);
  EXPECT_TRUE(r.answers[0].ok);
  EXPECT_TRUE(AssetLoader::GetAsset("altas/common")->IsLock()) << "the map on the template named the atlas";
  EXPECT_FALSE(engine::Debug::RecentContains("图集映射找不到", engine::LogType::Error));
}
