// The asset cache: the live window, named assets, locks, permanent markers, keys in any case,
// and the minute sweep.
#include <gtest/gtest.h>

#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Scene.h"
#include "support/AssetsFixture.h"

using namespace KivBundle;

class AssetCacheTest : public AssetsFixture {
 protected:
  // One packed bundle serves all the tests; its contents matter less than the keys and times of
  // the entries made from it.
  void SetUp() override {
    AssetsFixture::SetUp();
    assettest::PackFixture("models/tile", rootPath() + "/b");
    cache = AssetCache::Instance();
  }
  // Every entry reads the same bundle file, and the url serves only as its key. The new entry is
  // returned even if the cache kept an older one under that key.
  std::shared_ptr<KivAsset> Add(const std::string& url) {
    auto bundle = engine::AssetBundle::LoadFromFile(rootPath() + "/b/models/tile");
    auto e = std::make_shared<KivAsset>(url, bundle);
    cache->AddObject(e);
    return e;
  }
  // Moves the wall clock without stepping any frames, so in these tests entries go only when
  // removeUnUsed is called directly.
  static void AdvanceMs(int64_t ms) { engine::Clock::Instance().AdvanceWallClock(ms); }
  AssetCache* cache = nullptr;
};

TEST_F(AssetCacheTest, TheTenSecondWindowIsStrict) {
  auto e = Add("models/tile");
  e->Content();  // first read: stamps now
  // At 9999 ms the entry is kept; one more millisecond makes it exactly 10000 and it is released.
  // The window therefore covers ages below ten seconds, not ten seconds itself.
  AdvanceMs(9999);
  cache->removeUnUsed();
  EXPECT_TRUE(cache->GetObject("models/tile"));
  AdvanceMs(1);
  cache->removeUnUsed();
  EXPECT_FALSE(cache->GetObject("models/tile"));
  // The test still holds a pointer to the entry, so this shows that the sweep disposes its bundle
  // and does not merely drop the cache's reference.
  EXPECT_TRUE(e->Asset() == nullptr) << "a released entry is disposed";
}

TEST_F(AssetCacheTest, NamedAssetsLocksAndMarkersKeepEntries) {
  auto named = Add("models/named");
  // The asset is requested by a path in mixed case and recorded under its last part in lower case,
  // "tile". Having such a named asset keeps the entry through the sweep.
  ASSERT_TRUE(named->LoadAsset("Some/Path/TILE"));
  EXPECT_EQ(named->AssetsCollection().count("tile"), 1u);
  auto locked = Add("models/locked");
  locked->setLock(true);
  struct Case {
    const char* url;
    bool permanent;
  };
  // Some words in the url make an entry permanent. Containing "atlas" is not enough:
  // "ui/activityatlas" is swept, while "x/commonatlas" stays.
  const Case cases[] = {{"ui/mainatlas_big", true}, {"shader/common", true},     {"font/hei", true},
                        {"x/commonatlas", true},    {"ui/activityatlas", false}, {"ui/roleiconatlas_map", true},
                        {"ui/plain", false}};
  // Expiring everything takes the ten-second window out of play, so whatever survives does so
  // because of its name, its lock or its named asset.
  for (const Case& c : cases) Add(c.url)->setExpired();
  named->setExpired();
  locked->setExpired();
  AdvanceMs(60000);
  cache->removeUnUsed();
  EXPECT_TRUE(cache->GetObject("models/named"));
  EXPECT_TRUE(cache->GetObject("models/locked"));
  for (const Case& c : cases) EXPECT_EQ(static_cast<bool>(cache->GetObject(c.url)), c.permanent) << c.url;
}

TEST_F(AssetCacheTest, KeysAreLowerCaseForLookupAndRemoval) {
  auto e = Add("Models/MixedCase");
  EXPECT_EQ(cache->GetObject("MODELS/mixedcase"), e);
  EXPECT_EQ(AssetCache::GetAsset("models/MIXEDCASE"), e);
  // An expired entry can be released at once, without moving the clock.
  e->setExpired();
  cache->removeUnUsed();
  EXPECT_FALSE(cache->GetObject("models/mixedcase")) << "removed under the key it was stored with";
  EXPECT_EQ(cache->count(), 0);
  // An existing entry is never replaced.
  auto first = Add("a/b");
  // "a/b" and "A/B" are the same key, so the cache ignores this second entry and goes on answering
  // with the first.
  Add("A/B");
  EXPECT_EQ(cache->GetObject("a/b"), first);
}

TEST_F(AssetCacheTest, ShortNamesAndSprites) {
  KivAsset e("x");
  // The short name is what follows the last slash, in lower case; a name without a slash is only
  // lower-cased.
  EXPECT_EQ(e.GetRealABName("Ui/Atlas/Big_Icon"), "big_icon");
  EXPECT_EQ(e.GetRealABName("Plain"), "plain");
  EXPECT_FALSE(e.LoadAsset("anything")) << "no bundle";
  EXPECT_FALSE(e.LoadSprite("anything"));
}

TEST_F(AssetCacheTest, MinuteTimerSweepsAndForeignIdsDoNothing) {
  EXPECT_EQ(cache->recycleTime(), 1);
  auto e = Add("models/old");
  e->setExpired();
  // The sweep is a timer callback that receives the timer's id. An id other than the cache's own
  // must do nothing, even with an expired entry waiting.
  cache->recycleRes(cache->recycleTimer() + 1000, 0);
  EXPECT_TRUE(cache->GetObject("models/old"));
  // 61 seconds is just past the one-minute interval, so the cache's own timer fires and sweeps.
  AdvanceSeconds(61.0);
  EXPECT_FALSE(cache->GetObject("models/old"));
  EXPECT_TRUE(engine::Debug::RecentContains("DO GC RECYCLE RES", engine::LogType::Log));
}

TEST_F(AssetCacheTest, ASceneLoadAloneDoesNotSweep) {
  // The sweep after a scene load belongs to the scene loader; the engine's notice is not one.
  auto e = Add("models/old");
  e->setExpired();
  engine::SceneManager::NotifySceneLoaded(engine::SceneManager::CreateScene("next"), engine::LoadSceneMode::Single);
  EXPECT_TRUE(cache->GetObject("models/old"));
  // The entry was releasable all along: the explicit call removes it without any change to its
  // state.
  AssetCache::ClearUnused();
  EXPECT_FALSE(cache->GetObject("models/old"));
}

TEST_F(AssetCacheTest, AddAssetRefStampsTheDependenciesOnly) {
  WriteFile(res_, "m.mainfest", ManifestBytes({{"models/top", {"models/dep"}}}));
  bool done = false;
  // The manifest has to be in place before AddAssetRef, which takes the list of dependencies from
  // it.
  MAssetBundleManifest::Initilize(res_, "m", [&](MAssetBundleManifest*, bool) { done = true; });
  StepFrames(1);
  ASSERT_TRUE(done);
  auto top = Add("models/top");
  auto dep = Add("models/dep");
  top->setExpired();
  dep->setExpired();
  // Both entries are expired at this point. The call gives "models/dep" a fresh time but leaves
  // "models/top" alone, so the sweep takes only the bundle that was named.
  AssetLoader::AddAssetRef("models/top");
  cache->removeUnUsed();
  EXPECT_FALSE(cache->GetObject("models/top"));
  EXPECT_TRUE(cache->GetObject("models/dep"));
}
