// Model loads over real tables and mjpack bundles: numeric model ids through ModelInfo and
// ModelConfig to a pooled instance, model ids in any case, the failures answered at once
// (no record, no model name, no path record), withdrawals, and callbacks whose owner is gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/AssetUtils.h"
#include "assets/ConfMgr.h"
#include "assets/ModelLoader.h"
#include "core/AppPath.h"
#include "foundation/FileProxy.h"
#include "platform/engine/Lifetime.h"
#include "support/PoolTestUtil.h"

using namespace KivBundle;
using KivUtils::ConfMgr;
using pooltest::Recorder;

using pooltest::TableBytes;

class ModelLoaderTest : public pooltest::TablePoolFixture {
 protected:
  void SetUp() override {
    TablePoolFixture::SetUp();
    // Model ids are stored in lower case; "Tile" in ModelInfo reaches "tile" in ModelConfig.
    WriteFile(AppPath::ConfigPath, "ModelConfig.txt",
              TableBytes({{"tile", R"({"Id":"tile","ResPath":"Models/Tile"})"},
                          {"broken", R"({"Id":"broken","ResPath":"models/nowhere"})"}}));
    WriteFile(AppPath::ConfigPath, "ModelInfo.txt",
              TableBytes({{"1001", R"({"ID":1001,"Model":"Tile","Scale":1.5})"},
                          {"5", R"({"ID":5,"Model":""})"},
                          {"6", R"({"ID":6,"Model":"Ghost"})"},
                          {"7", R"({"ID":7,"Model":"broken"})"}}));
    ASSERT_TRUE(LoadTables());
    ASSERT_TRUE(StartPools(assettest::FixtureBundles()));
  }
  static void LoadModel(int32_t id, PoolObjectCallback cb) {
    ModelLoader::Load(id, std::move(cb), false, PoolType::UseTime, PoolUseType::Model, 10, 1);
  }
  void Settle() { StepFrames(6); }
};

TEST_F(ModelLoaderTest, ANumericIdReachesAnInstanceOfItsModelsBundle) {
  Recorder r;
  LoadModel(1001, r.Obj("piece"));
  EXPECT_TRUE(r.answers.empty()) << "the bundle loads over the next frames";
  Settle();
  ASSERT_EQ(r.answers.size(), 1u);
  EXPECT_EQ(r.answers[0].id, "models/tile") << "answered with the lower-cased bundle path";
  EXPECT_TRUE(r.answers[0].ok);
  ASSERT_TRUE(r.answers[0].obj);
  EXPECT_EQ(r.answers[0].obj->GetComponent<PoolObj>()->ResId(), "models/tile");
  auto pool = PoolCacheMgr::Instance()->pool("models/tile");
  ASSERT_TRUE(pool);
  EXPECT_EQ(pool->PType(), PoolType::UseTime);
  EXPECT_EQ(pool->PUType(), PoolUseType::Model);

  // A second load of the same model is served by the pool before Load returns.
  LoadModel(1001, r.Obj("again"));
  ASSERT_EQ(r.answers.size(), 2u);
  EXPECT_TRUE(r.answers[1].obj);
  EXPECT_NE(r.answers[1].obj.get(), r.answers[0].obj.get());
}

TEST_F(ModelLoaderTest, FailuresWithoutAModelAreAnsweredBeforeLoadReturns) {
  struct Case {
    int32_t id;
    const char* answeredId;
  };
  const Case cases[] = {
      {42, "42"},    // no ModelInfo record
      {-3, "-3"},    // no record either, negative id in its decimal text
      {5, "5"},      // a record without a model name
      {6, "ghost"},  // a model id that ModelConfig lacks, lower-cased
  };
  for (const auto& c : cases) {
    Recorder r;
    LoadModel(c.id, r.Obj());
    ASSERT_EQ(r.answers.size(), 1u) << c.id;
    EXPECT_EQ(r.answers[0].id, c.answeredId);
    EXPECT_FALSE(r.answers[0].ok);
    EXPECT_FALSE(r.answers[0].obj);
  }
  EXPECT_EQ(PoolTaskMgr::Instance()->taskCount(), 0) << "nothing was requested from the pools";
}

TEST_F(ModelLoaderTest, AModelWhoseBundleIsMissingFailsThroughThePools) {
  Recorder r;
  LoadModel(7, r.Obj());
  Settle();
  ASSERT_EQ(r.answers.size(), 1u);
  EXPECT_EQ(r.answers[0].id, "models/nowhere");
  EXPECT_FALSE(r.answers[0].ok);
  EXPECT_FALSE(r.answers[0].obj);
}

TEST_F(ModelLoaderTest, ModelIdsInAnyCaseFindTheLowerCaseRecord) {
  Recorder r;
  AssetUtils::Load("TILE", r.Obj("upper"), false, PoolType::Level, PoolUseType::Model, 10, 1);
  AssetUtils::Load("Ghost", r.Obj("unknown"), false, PoolType::Level, PoolUseType::Model, 10, 1);
  ASSERT_EQ(r.Tags(), std::vector<std::string>{"unknown"}) << "the unknown id is answered at once";
  EXPECT_EQ(r.answers[0].id, "ghost");
  EXPECT_FALSE(r.answers[0].ok);
  Settle();
  ASSERT_EQ(r.answers.size(), 2u);
  EXPECT_EQ(r.answers[1].tag, "upper");
  EXPECT_EQ(r.answers[1].id, "models/tile");
  EXPECT_TRUE(r.answers[1].obj);
}

TEST_F(ModelLoaderTest, UnLoadWithdrawsOnlyThatCallbacksWaitingRequest) {
  Recorder r;
  LoadModel(1001, r.Obj("withdrawn"));
  AssetUtils::Load("tile", r.Obj("kept"), false, PoolType::UseTime, PoolUseType::Model, 10, 1);
  ModelLoader::UnLoad(1001, r.Obj("withdrawn"));
  // Ids without a record, or whose model has no path record, withdraw nothing.
  ModelLoader::UnLoad(42, r.Obj("kept"));
  ModelLoader::UnLoad(6, r.Obj("kept"));
  AssetUtils::UnLoad("ghost", r.Obj("kept"));
  Settle();
  ASSERT_EQ(r.Tags(), std::vector<std::string>{"kept"});
  EXPECT_TRUE(r.answers[0].obj);
}

TEST_F(ModelLoaderTest, AnImmediateFailureSkipsACallbackWhoseOwnerIsGone) {
  int calls = 0;
  {
    engine::Lifetime owner;
    auto cb = PoolObjectCallback::Token(owner.token(), &calls,
                                        [&](const std::string&, bool, engine::GameObject*) { ++calls; });
    owner.End();
    LoadModel(42, cb);
    AssetUtils::Load("ghost", cb, false, PoolType::UseTime, PoolUseType::Model, 10, 1);
  }
  LoadModel(42, nullptr);  // no callback at all
  EXPECT_EQ(calls, 0);
}
