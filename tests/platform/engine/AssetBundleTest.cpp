// Asset bundles built by mjpack from the fixture folders: lookup by name and kind, the main
// asset, cross-bundle textures, scenes, unloading, async loads in a task, and bad data.
#include <gtest/gtest.h>

#include <zip.h>

#include "platform/engine/AssetBundle.h"
#include "platform/engine/AudioClip.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Material.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Resources.h"
#include "platform/engine/ResourcesAssets.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Shader.h"
#include "support/AssetTestUtil.h"
#include "support/PlayerFixture.h"

using namespace engine;

// Every test gets its own freshly packed copy of all fixture bundles below out_, so a test may
// unload or reopen bundles without affecting the next one.
class AssetBundleTest : public PlayerFixture {
 protected:
  void SetUp() override {
    // The base fixture goes up first, since out_ is built from its rootPath().
    PlayerFixture::SetUp();
    out_ = rootPath() + "/bundles";
    for (const auto& b : assettest::FixtureBundles()) assettest::PackFixture(b, out_);
  }
  void TearDown() override {
    // Loaded bundles are kept in a list shared by the whole process. Unloading with true also
    // destroys the assets they handed out, so no test finds leftovers of the one before.
    AssetBundle::UnloadAllAssetBundles(true);
    ResourcesAssets::ClearCache();
    PlayerFixture::TearDown();
  }
  std::string out_;
};

TEST_F(AssetBundleTest, FindsAssetsByNameAndKindIgnoringCase) {
  auto tile = AssetBundle::LoadFromFile(out_ + "/models/tile");
  ASSERT_TRUE(tile);
  // Dependencies come back in a fixed order, because the comparison is between whole vectors.
  EXPECT_EQ(tile->dependencies(), (std::vector<std::string>{"shader/common", "textures/face"}));
  // Whole path, path without extension and file stem all name the entry.
  EXPECT_TRUE(tile->LoadAsset<Prefab>("Tile.prefab"));
  EXPECT_TRUE(tile->LoadAsset<Prefab>("tile"));
  EXPECT_TRUE(tile->LoadAsset<Material>("FACE"));
  // The kind is part of the lookup: face.mat matches the name, but asking for a Prefab gives an
  // empty pointer rather than an object of another type.
  EXPECT_FALSE(tile->LoadAsset<Prefab>("face")) << "a material is no prefab";
  EXPECT_FALSE(tile->LoadAsset("missing"));
  auto bytes = tile->LoadAsset<TextAsset>("notes");
  ASSERT_TRUE(bytes);
  // The zero in front and the 255 at the end show that the data stays binary and does not stop at
  // a zero byte.
  EXPECT_EQ(bytes->bytes(), (std::vector<uint8_t>{0, 1, 2, 255}));
  // The same object every time until it is dropped.
  EXPECT_EQ(tile->LoadAsset("tile"), tile->LoadAsset("Tile"));
  // Names are listed in lower case with their extensions, even though lookups accept other
  // spellings.
  EXPECT_EQ(tile->GetAllAssetNames(), (std::vector<std::string>{"tile.prefab", "face.mat", "notes.bytes"}));
}

TEST_F(AssetBundleTest, MainAssetIsTheDeclaredOneElseTheFirstEntry) {
  auto tile = AssetBundle::LoadFromFile(out_ + "/models/tile");
  // The cast gives null both for a missing main asset and for one of another kind, so the
  // assertion below covers both.
  auto main = std::dynamic_pointer_cast<Prefab>(tile->mainAsset());
  ASSERT_TRUE(main);
  EXPECT_EQ(main->rootName(), "Tile");
  auto face = AssetBundle::LoadFromFile(out_ + "/textures/face");
  EXPECT_TRUE(std::dynamic_pointer_cast<Texture2D>(face->mainAsset()));
}

TEST_F(AssetBundleTest, BundleShadersAreFoundWhileLoaded) {
  EXPECT_FALSE(Shader::Find("Mahjong/Tile"));
  // Made before any bundle offers the shader, this material still has a shader object, but one
  // that reports itself as unsupported.
  Material early("Mahjong/Tile");
  EXPECT_FALSE(early.shader()->isSupported());
  auto common = AssetBundle::LoadFromFile(out_ + "/shader/common");
  ASSERT_TRUE(common);
  auto shader = common->LoadAsset<Shader>("tile");
  ASSERT_TRUE(shader);
  EXPECT_EQ(shader->name(), "Mahjong/Tile");
  // Loading the asset is what the global lookup sees: Find returns the very same object, not a
  // copy.
  EXPECT_EQ(Shader::Find("Mahjong/Tile"), shader);
  EXPECT_EQ(early.shader(), shader.get());  // a material naming it picks it up
  // The test gives up its own reference first, so nothing held here can keep the shader findable
  // after the unload.
  shader.reset();
  common->Unload(true);
  EXPECT_FALSE(Shader::Find("Mahjong/Tile"));
}

TEST_F(AssetBundleTest, MaterialTexturesResolveInLoadedBundles) {
  auto tile = AssetBundle::LoadFromFile(out_ + "/models/tile");
  // Without the texture bundle the slot stays empty.
  auto lonely = tile->LoadAsset<Material>("face");
  // A missing texture does not fail the material; it loads with an empty slot.
  ASSERT_TRUE(lonely);
  EXPECT_EQ(lonely->mainTexture(), nullptr);
  // A loaded material is handed out again as the same object, so the bundle is unloaded with its
  // assets and reopened to get one whose texture is looked up afresh.
  tile->Unload(true);

  // The texture bundle must be open before the material is loaded, as the first half of the test
  // shows.
  auto face = AssetBundle::LoadFromFile(out_ + "/textures/face");
  tile = AssetBundle::LoadFromFile(out_ + "/models/tile");
  auto mat = tile->LoadAsset<Material>("face");
  ASSERT_TRUE(mat);
  EXPECT_EQ(mat->shaderName(), "Mobile/Diffuse");
  // Comparing pointers shows that the material shares the texture object the bundle hands out.
  EXPECT_EQ(mat->mainTexture(), face->LoadAsset<Texture2D>("face").get());
  EXPECT_FLOAT_EQ(mat->mainTextureOffset().x, 0.125f);
  EXPECT_FLOAT_EQ(mat->mainTextureScale().x, 0.5f);
  EXPECT_FLOAT_EQ(mat->GetFloat("_Cutoff"), 0.25f);
  EXPECT_FLOAT_EQ(mat->color().g, 0.5f);
}

TEST_F(AssetBundleTest, SpritesComeFromTextureEntries) {
  auto face = AssetBundle::LoadFromFile(out_ + "/textures/face");
  // One texture entry answers to two kinds: asked for as a Sprite it gives a sprite over the same
  // texture object that a Texture2D request returns.
  auto sprite = face->LoadAsset<Sprite>("face");
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->texture(), face->LoadAsset<Texture2D>("face").get());
  EXPECT_FLOAT_EQ(sprite->rect().width, 2.0f);
  auto audio = AssetBundle::LoadFromFile(out_ + "/audio/ding");
  EXPECT_FALSE(audio->LoadAsset<Sprite>("ding"));
  auto clip = audio->LoadAsset<AudioClip>("ding");
  ASSERT_TRUE(clip);
  // The wave file holds 11025 frames at 22050 per second, which makes 0.5 seconds.
  EXPECT_FLOAT_EQ(clip->length(), 0.5f);
}

TEST_F(AssetBundleTest, UnloadFalseKeepsLoadedObjectsUnloadTrueDestroysThem) {
  auto tile = AssetBundle::LoadFromFile(out_ + "/models/tile");
  auto prefab = tile->LoadAsset<Prefab>("tile");
  tile->Unload(false);
  // The shared pointer keeps the C++ object in memory, so a destroyed bundle can still be asked
  // for its state and for assets, which it then refuses.
  EXPECT_TRUE(tile->destroyed());
  EXPECT_FALSE(prefab->destroyed());
  EXPECT_NE(prefab->Instantiate(), nullptr);
  EXPECT_FALSE(tile->LoadAsset("tile")) << "an unloaded bundle loads nothing";

  // After an unload the same path can be opened again as a new bundle.
  auto again = AssetBundle::LoadFromFile(out_ + "/models/tile");
  auto p2 = again->LoadAsset<Prefab>("tile");
  // The handle is taken while the prefab is alive. It must read as null after the unload although
  // p2 still owns the memory, because it follows the destroyed state and not the reference count.
  Handle<Object> handle(p2.get());
  again->Unload(true);
  EXPECT_TRUE(p2->destroyed());
  EXPECT_EQ(handle.get(), nullptr);
  EXPECT_EQ(p2->Instantiate(), nullptr);
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(AssetBundleTest, UnloadUnusedDropsOnlyWhatNobodyHolds) {
  auto tile = AssetBundle::LoadFromFile(out_ + "/models/tile");
  auto held = tile->LoadAsset("tile");
  // The shared pointer returned here dies at the end of the statement and the raw pointer holds
  // nothing, so this asset counts as unused while held protects the other.
  Object* dropped = tile->LoadAsset("notes").get();
  // Only a lower bound is checked, as other unheld assets may go in the same pass.
  EXPECT_GE(ResourcesAssets::UnloadUnusedAssets(), 1);
  EXPECT_EQ(tile->LoadAsset("tile"), held);
  // The bundle itself is still open, so a dropped asset is simply loaded again. The old address is
  // not compared, because the allocator may hand it out once more.
  EXPECT_NE(tile->LoadAsset("notes").get(), nullptr);
  (void)dropped;
}

namespace {
class BundleAwaiter : public Behaviour {
 public:
  std::shared_ptr<AssetBundle> got;
  // Set as the last step of Run, so a true value means got has been assigned, though it may be
  // empty if the load failed.
  bool done = false;
  // The path is taken by value so that it lives in the coroutine frame; a reference to the
  // caller's temporary string would dangle once the task is suspended.
  Task Run(std::string path) {
    auto req = AssetBundle::LoadFromFileAsync(path);
    // The request's bundle is read only after this wait is over.
    co_await req;
    got = req->assetBundle();
    done = true;
  }
};
}  // namespace

TEST_F(AssetBundleTest, AsyncLoadIsAwaitedByATask) {
  auto* go = GameObject::Create("host");
  auto* host = go->AddComponent<BundleAwaiter>();
  host->StartCoroutine(host->Run(out_ + "/textures/face"));
  // One frame must be enough for the request to finish and for the task to run to its end.
  StepFrames(1);
  ASSERT_TRUE(host->done);
  ASSERT_TRUE(host->got);
  EXPECT_TRUE(host->got->Contains("face"));
}

TEST_F(AssetBundleTest, SceneBundlesMakeTheirScenesLoadable) {
  auto scenes = AssetBundle::LoadFromFile(out_ + "/scenes/table");
  ASSERT_TRUE(scenes->isStreamedSceneAssetBundle());
  EXPECT_EQ(scenes->GetAllScenePaths(), (std::vector<std::string>{"table.scene"}));
  // The scene is asked for by its stem, table, while the bundle lists it as table.scene. The
  // switch is checked only after a frame has been stepped.
  SceneManager::LoadScene("table");
  StepFrames(1);
  ASSERT_EQ(SceneManager::GetActiveScene()->name(), "table");
  EXPECT_NE(GameObject::Find("Desk/Seat0"), nullptr);
  EXPECT_NE(GameObject::Find("Light"), nullptr);
}

TEST_F(AssetBundleTest, BadDataIsAnErrorNotACrash) {
  std::string error;
  EXPECT_FALSE(AssetBundle::LoadFromFile(out_ + "/nothing", &error));
  EXPECT_NE(error.find("Unable to open"), std::string::npos);
  EXPECT_FALSE(AssetBundle::LoadFromMemory({}, &error));
  // These bytes open with the ZIP entry signature and then break off, so a right beginning alone
  // must not pass as a bundle.
  EXPECT_FALSE(AssetBundle::LoadFromMemory({'P', 'K', 3, 4, 0, 0, 1}, &error));
  // A truncated bundle.
  auto bytes = assettest::ReadBytes(out_ + "/models/tile");
  // A ZIP archive keeps its directory at the end, so the half that is kept has entries but no
  // directory.
  bytes.resize(bytes.size() / 2);
  EXPECT_FALSE(AssetBundle::LoadFromMemory(bytes, &error));
  EXPECT_TRUE(Debug::RecentContains("", LogType::Error));
}

TEST_F(AssetBundleTest, EntriesThatEscapeTheBundleAreRefused) {
  const std::string path = rootPath() + "/evil.zip";
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zf, nullptr);
  zip_fileinfo info{};
  // The entry name climbs out of the archive root with a parent step. One such entry makes the
  // whole load fail, not just that entry.
  ASSERT_EQ(zipOpenNewFileInZip(zf, "../outside.txt", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6), ZIP_OK);
  zipWriteInFileInZip(zf, "x", 1);
  zipCloseFileInZip(zf);
  // Closing writes the archive's directory, so it has to happen before the bundle is opened.
  zipClose(zf, nullptr);
  std::string error;
  EXPECT_FALSE(AssetBundle::LoadFromFile(path, &error));
  EXPECT_NE(error.find("unsafe"), std::string::npos);
}

TEST_F(AssetBundleTest, BuiltInResourcesLoadTheSameKinds) {
  // Three files share the stem Models/Tile, and the requested kind decides which one is loaded.
  // The picture serves both Texture2D and Sprite.
  WriteFile(resourcesPath(), "Models/Tile.prefab", R"({"name":"BuiltTile"})");
  WriteFile(resourcesPath(), "Models/Tile.mat", R"({"shader":"Unlit"})");
  auto bytes = assettest::ReadBytes(assettest::kSources + "/textures/face/face.png");
  WriteFile(resourcesPath(), "Models/Tile.png", std::string(bytes.begin(), bytes.end()));
  auto prefab = Resources::Load<Prefab>("Models/Tile");
  ASSERT_TRUE(prefab);
  EXPECT_EQ(prefab->rootName(), "BuiltTile");
  EXPECT_EQ(Resources::Load<Material>("Models/Tile")->shaderName(), "Unlit");
  EXPECT_EQ(Resources::Load<Texture2D>("Models/Tile")->width(), 2);
  EXPECT_TRUE(Resources::Load<Sprite>("Models/Tile"));
  // No file with this stem holds audio, so the result is empty.
  EXPECT_FALSE(Resources::Load<AudioClip>("Models/Tile"));
  EXPECT_EQ(Resources::Load<Prefab>("Models/Tile"), prefab) << "loaded once, then shared";
  // With the test's last reference to the prefab gone, the cache can drop it, and the count is at
  // least one.
  prefab.reset();
  EXPECT_GE(ResourcesAssets::UnloadUnusedAssets(), 1);
}
