// Scene loads through the scene-level entry and the game world's loader over an mjpack scene
// bundle: progress and completion calls to the scripts, the repeated and absent names that
// complete at once, level pools and the cache sweep after the load, and a missing bundle.
#include <gtest/gtest.h>
#include "support/Fixtures.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/KivLuaCall.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "support/LuaCallRecorder.h"
#include "support/PoolTestUtil.h"
#include "world/SceneAssetHelper.h"
#include "world/SceneLoadHelper.h"

using namespace KivBundle;
using KivWorld::SceneLoadHelper;

// Runs real scene loads against a bundle packed for the test and watches them through the recorded
// script calls: id 21 for progress and id 10 for the end. Some tests go through SceneAssetHelper,
// which keeps the state, level type and last name and answers a repeated name at once. Others call
// SceneLoadHelper directly, which fetches the bundle, loads the scene and runs the finish or
// failure action. Loading moves on only as frames are stepped, so the tests step until the wanted
// call arrives and then a few frames more to catch extra ones.
class SceneBundleTest : public pooltest::PoolFixture {
 protected:
  // The bundle is packed into the streaming folder before the pools start. Calls made during
  // start-up are cleared last, so each test counts from zero.
  void SetUp() override {
    PoolFixture::SetUp();
    log_ = std::make_shared<mjtest::LuaCallRecorder>();
    KivLuaCallMgr::Register(log_);
    assettest::Pack(mjtest::FolderFixtures("world") + "/scenemap/hall", streamingPath() + "/scenemap/hall/hall");
    ASSERT_TRUE(StartPools(assettest::FixtureBundles()));
    log_->calls.clear();
  }
  // The scene helpers are released first, while the call manager and the pools they work with are
  // still there.
  void TearDown() override {
    SceneAssetHelper::Release();
    SceneLoadHelper::Release();
    KivLuaCallMgr::Release();
    PoolFixture::TearDown();
  }
  // Steps until call 10 has arrived `count` times in all; false when it does not within the limit.
  bool StepUntilComplete(int count = 1, int limit = 30) {
    // The count is checked before stepping, so a call that has already arrived costs no frame. It
    // is a total since the last clear, not the number of new calls.
    for (int i = 0; i < limit; ++i) {
      if (log_->Count(10) >= count) return true;
      StepFrames(1);
    }
    // The last step of the loop may itself bring the call, so the count is read once more.
    return log_->Count(10) >= count;
  }
  std::shared_ptr<mjtest::LuaCallRecorder> log_;
};

TEST_F(SceneBundleTest, LoadsTheScenesBundleThenTheSceneAndTellsTheScriptsOnce) {
  SceneAssetHelper* helper = SceneAssetHelper::Instance();
  EXPECT_TRUE(SceneAssetHelper::IsInit());
  EXPECT_EQ(helper->State(), SceneAssetHelper::SceneState::Transitions);
  helper->LoadLevel(std::string("hall"));
  // The name serves as both folder and bundle, so "hall" becomes "scenemap/hall/hall".
  EXPECT_EQ(SceneLoadHelper::Instance()->curSceneSource(), "scenemap/hall/hall");
  EXPECT_EQ(log_->Count(10), 0);
  EXPECT_EQ(helper->State(), SceneAssetHelper::SceneState::Transitions);
  ASSERT_TRUE(StepUntilComplete());

  EXPECT_EQ(helper->State(), SceneAssetHelper::SceneState::Gameing);
  EXPECT_EQ(helper->Type(), SceneAssetHelper::LevelType::Other);
  EXPECT_EQ(helper->SceneName(), std::optional<std::string>("hall"));
  EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "hall");
  EXPECT_NE(engine::GameObject::Find("Static"), nullptr);
  EXPECT_NE(engine::GameObject::Find("MapDynamicObj"), nullptr);

  // Progress first (the share of bundle parts loaded, then the scene phase), call 10 last.
  ASSERT_GE(log_->calls.size(), 2u);
  EXPECT_EQ(log_->calls.back().id, 10);
  EXPECT_TRUE(log_->calls.back().args.empty()) << "call 10 carries no arguments";
  bool sawWholeBundle = false;
  // Stops before the last call, which is the completion, so each call seen here has to be
  // progress.
  for (size_t i = 0; i + 1 < log_->calls.size(); ++i) {
    const auto& c = log_->calls[i];
    ASSERT_EQ(c.id, 21);
    ASSERT_EQ(c.args.size(), 2u);
    // The typed read gives null when the argument holds another type, so this checks the type as
    // well as the value.
    const float* share = c.args[0].as<float>();
    ASSERT_NE(share, nullptr) << "progress is a 32-bit float";
    EXPECT_GE(*share, 0.0f);
    EXPECT_LE(*share, 1.0f);
    sawWholeBundle |= *share == 1.0f;
    ASSERT_NE(c.args[1].as<std::string>(), nullptr);
    EXPECT_EQ(*c.args[1].as<std::string>(), "玩命加载场景中........");
  }
  EXPECT_TRUE(sawWholeBundle) << "the bundle's only part reports 1 of 1";
  StepFrames(10);
  EXPECT_EQ(log_->Count(10), 1) << "one completion per load";
}

TEST_F(SceneBundleTest, TheSceneAskedForLastCompletesAtOnceEvenWhileItLoads) {
  SceneAssetHelper* helper = SceneAssetHelper::Instance();
  helper->LoadLevel(std::string("hall"));
  // The name matches the one asked for last, so this call is answered on the spot, although the
  // first load has not yet run a frame.
  helper->LoadLevel(std::string("hall"));
  EXPECT_EQ(log_->Ids(), std::vector<int32_t>{10}) << "answered before the load has started its work";
  EXPECT_EQ(helper->State(), SceneAssetHelper::SceneState::Gameing);
  // Two in all: the immediate answer and the one from the load that was already under way.
  ASSERT_TRUE(StepUntilComplete(2)) << "and the load still completes";
  EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "hall");

  // Asked again after the load: at once, with no bundle request and no progress.
  log_->calls.clear();
  helper->LoadLevel(std::string("hall"));
  EXPECT_EQ(log_->Ids(), std::vector<int32_t>{10});
  // An idle asset manager shows that no bundle was asked for.
  EXPECT_EQ(AssetMgr::Instance()->Status(), AssetMgr::WorkStatus::Idle);
  StepFrames(10);
  EXPECT_EQ(log_->Ids(), std::vector<int32_t>{10}) << "nothing was loaded";
}

TEST_F(SceneBundleTest, AnAbsentNameFirstCompletesAtOnce) {
  SceneAssetHelper* helper = SceneAssetHelper::Instance();
  // Sets the level type to Game without sending a call, so the change to Other below comes from
  // the absent name.
  helper->LoadGameLevel(3);
  EXPECT_EQ(helper->Type(), SceneAssetHelper::LevelType::Game);
  helper->LoadLevel(std::nullopt);
  EXPECT_EQ(log_->Ids(), std::vector<int32_t>{10});
  EXPECT_EQ(helper->Type(), SceneAssetHelper::LevelType::Other);
  EXPECT_EQ(helper->State(), SceneAssetHelper::SceneState::Gameing);
  EXPECT_FALSE(helper->SceneName().has_value());
  // Extra frames would bring out a load that had been started after all.
  StepFrames(10);
  EXPECT_EQ(log_->Ids(), std::vector<int32_t>{10});
}

TEST_F(SceneBundleTest, APoolOfOneLevelGoesWithTheSceneLoad) {
  pooltest::Recorder r;
  PoolMgr::CreatePool("models/tile", r.Obj("level"), false, PoolType::Level, PoolUseType::Model, 10, 1);
  StepFrames(6);
  // The pool has to exist before the load, or its absence afterwards would prove nothing.
  ASSERT_TRUE(PoolCacheMgr::Instance()->pool("models/tile"));
  SceneAssetHelper::Instance()->LoadLevel(std::string("hall"));
  ASSERT_TRUE(StepUntilComplete());
  EXPECT_FALSE(PoolCacheMgr::Instance()->pool("models/tile")) << "a pool of one level goes with the load";
}

TEST_F(SceneBundleTest, AMissingBundleReportsTheFailureWithCall10) {
  SceneAssetHelper* helper = SceneAssetHelper::Instance();
  helper->LoadLevel(std::string("nowhere"));
  EXPECT_EQ(SceneLoadHelper::Instance()->curSceneSource(), "scenemap/nowhere/nowhere");
  ASSERT_TRUE(StepUntilComplete());
  const auto& done = log_->calls.back();
  // Success and failure share id 10. Scripts can tell them apart by the argument: none on success,
  // the reason on failure.
  EXPECT_EQ(done.id, 10);
  ASSERT_EQ(done.args.size(), 1u) << "the failure carries its reason";
  ASSERT_NE(done.args[0].as<std::string>(), nullptr);
  EXPECT_NE(done.args[0].as<std::string>()->find("scenemap/nowhere/nowhere"), std::string::npos);
  EXPECT_NE(engine::SceneManager::GetActiveScene()->name(), "nowhere");
  EXPECT_EQ(helper->State(), SceneAssetHelper::SceneState::Transitions) << "not playing a level";
  StepFrames(10);
  EXPECT_EQ(log_->Count(10), 1);
  // Asked again, the name loads again (and fails again) rather than completing at once.
  helper->LoadLevel(std::string("nowhere"));
  // Still one straight after the call: a name whose load failed is not treated as the current
  // scene.
  EXPECT_EQ(log_->Count(10), 1);
  ASSERT_TRUE(StepUntilComplete(2));
}

TEST_F(SceneBundleTest, NamesThatLeaveTheSceneFolderAreRefused) {
  for (const char* name : {"../hall", "a/b", "a\\b", "..", ""}) {
    log_->calls.clear();
    int finished = 0;
    std::string why;
    // A refusal reaches the failure action inside the call itself, so the reason can be read
    // before any frame is stepped.
    SceneLoadHelper::Instance()->Load(
        name, [&] { ++finished; }, [&](const std::string& r) { why = r; });
    EXPECT_NE(why.find("refused"), std::string::npos) << name;
    StepFrames(5);
    EXPECT_EQ(finished, 0) << name;
    EXPECT_EQ(AssetMgr::Instance()->Status(), AssetMgr::WorkStatus::Idle) << name << ": nothing requested";
  }
  EXPECT_TRUE(SceneLoadHelper::IsSafeSceneName("hall"));
  // A single dot and an underscore are allowed within a name, though ".." is refused above.
  EXPECT_TRUE(SceneLoadHelper::IsSafeSceneName("hall_2.v1"));
}

TEST_F(SceneBundleTest, EachPhaseReportsItsOwnProgress) {
  SceneAssetHelper::Instance()->LoadLevel(std::string("hall"));
  ASSERT_TRUE(StepUntilComplete());
  std::vector<float> reports;
  for (const auto& c : log_->calls) {
    // The completion call shares the list but carries no progress, so its missing argument must
    // not be read.
    if (c.id != 21) continue;
    const float* p = c.args[0].as<float>();
    ASSERT_NE(p, nullptr);
    reports.push_back(*p);
  }
  // The bundle phase ends at 1 of 1; the scene phase follows with a third of the engine's
  // progress, starting again below it.
  const auto whole = std::find(reports.begin(), reports.end(), 1.0f);
  // Must hold before the next line, which steps one past the entry found.
  ASSERT_NE(whole, reports.end());
  const std::vector<float> scene(whole + 1, reports.end());
  ASSERT_FALSE(scene.empty()) << "the scene phase reports too";
  float last = 0.0f;
  for (float p : scene) {
    EXPECT_GE(p, last);
    // The small allowance is for rounding in the 32-bit division by three.
    EXPECT_LE(p, 1.0f / 3.0f + 1e-6f);
    last = p;
  }
}

TEST_F(SceneBundleTest, ALaterLoadReplacesTheNameAndTheFinishAction) {
  int first = 0, second = 0;
  SceneLoadHelper::Instance()->Load("nowhere", [&] { ++first; });
  // Comes before any frame has run, so the first name is replaced while its load is still waiting.
  // "nowhere" has no bundle, so the active scene also shows which request won.
  SceneLoadHelper::Instance()->Load("hall", [&] { ++second; });
  for (int i = 0; i < 30 && second == 0; ++i) StepFrames(1);
  // Further frames give a second run of either action the chance to show itself.
  StepFrames(10);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1) << "the finish action runs once";
  EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "hall");
  // One scene task: the level was loaded once, so "Static" exists once.
  int statics = 0;
  // Each match adds one, so a scene loaded twice would give 2.
  for (auto* go : engine::SceneManager::GetActiveScene()->GetRootGameObjects()) statics += go->name() == "Static";
  EXPECT_EQ(statics, 1);
}

TEST_F(SceneBundleTest, ALoadDuringTheScenePhaseStopsTheEarlierSceneTask) {
  int first = 0, second = 0;
  SceneLoadHelper::Instance()->Load("hall", [&] { ++first; });
  // Step until the scene phase has begun (a progress report of at most a third after the bundle).
  for (int i = 0; i < 30 && log_->Count(21) < 2; ++i) StepFrames(1);
  // The name is the same, yet the loader starts afresh and takes the new action. The immediate
  // answer to a repeated name belongs to SceneAssetHelper, not to this class.
  SceneLoadHelper::Instance()->Load("hall", [&] { ++second; });
  for (int i = 0; i < 40 && second == 0; ++i) StepFrames(1);
  StepFrames(10);
  // The first action must not run, even though its bundle had finished and its scene was loading
  // when it was replaced.
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST_F(SceneBundleTest, AReleasedLoaderGoesQuiet) {
  int finished = 0;
  SceneLoadHelper::Instance()->Load("hall", [&] { ++finished; });
  SceneLoadHelper::Release();
  // Thirty frames is the limit the other tests allow for a whole load, so the action would have
  // run by now had the loader kept going.
  StepFrames(30);
  EXPECT_EQ(finished, 0);
}
