// The piece record: its model record from the ModelInfo table (with the fallback record and the
// error when the id has none), its JSON form, and the record as scripts build and read it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/AssetThread.h"
#include "assets/ConfMgr.h"
#include "assets/ModelInfo.h"
#include "board/ChessBindings.h"
#include "board/ChessData.h"
#include "board/ChessPool.h"
#include "core/AppPath.h"
#include "core/KivLoadingAgent.h"
#include "foundation/FileProxy.h"
#include "foundation/KivJson.h"
#include "platform/engine/Debug.h"
#include "platform/lua/State.h"
#include "support/PlayerFixture.h"
#include "support/PoolTestUtil.h"

using KivBundle::ModelInfo;
using KivUtils::ConfMgr;

namespace {

// The error message puts the id directly after this text, so appending an id to it matches the
// report for that id.
constexpr const char* kMissing = "模型配置(ModelInfo)不存在,ID";

// A ModelInfo table file with one record per id; record i has model "m<i>" and scale i / 10.
std::string InfoTable(const std::vector<int32_t>& ids) {
  pooltest::TableRows rows;
  for (int32_t id : ids) {
    // The id is both the row key and the ID field inside the record. For id 3, std::to_string(3 /
    // 10.0) writes "0.300000", which reads back as a Scale of 0.3f.
    rows.emplace_back(std::to_string(id), R"({"ID":)" + std::to_string(id) + R"(,"Model":"m)" + std::to_string(id) +
                                              R"(","Scale":)" + std::to_string(id / 10.0) + "}");
  }
  return pooltest::TableBytes(rows);
}

// Counts only Error entries still in the recent log. LoadTables clears that log at its end, so a
// count covers what happened after the tables were loaded.
size_t ErrorsWith(const std::string& fragment) {
  size_t n = 0;
  for (const auto& e : engine::Debug::Recent())
    if (e.type == engine::LogType::Error && e.message.find(fragment) != std::string::npos) ++n;
  return n;
}

}  // namespace

// Every test starts and ends with the static path, loader and file handler state reset, since
// these outlive a single test. Tests that need ModelInfo records call LoadTables first.
class ChessDataTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    KivLauncher::KivLoadingAgent::Reset();
    KivFile::FileProxy::ResetHandler();
    AppPath::Clear();
    // Set after Clear and below the fixture's own persistent path, which is where LoadTables
    // writes its table file.
    AppPath::ConfigPath = persistentPath() + "/config";
  }
  void TearDown() override {
    ConfMgr::Release();
    KivBundle::AssetThread::Release();
    KivLauncher::KivLoadingAgent::Reset();
    AppPath::Clear();
    PlayerFixture::TearDown();
    KivFile::FileProxy::ResetHandler();
  }
  // Loads the configuration tables with a ModelInfo table of `ids` (none: no table file).
  void LoadTables(const std::vector<int32_t>& ids) {
    // The file has to be in place before Create starts the load.
    if (!ids.empty()) WriteFile(AppPath::ConfigPath, "ModelInfo.txt", InfoTable(ids));
    bool done = false;
    ConfMgr::Instance()->Create([&] { done = true; });
    // Loading completes over frames, so the loop steps until the callback has fired and gives up
    // after 20 frames.
    for (int i = 0; i < 20 && !done; ++i) StepFrames(1);
    // A failed ASSERT returns from this helper only. The calling test is marked as failed but runs
    // on.
    ASSERT_TRUE(done);
    // Drops whatever loading logged, so ErrorsWith counts only messages caused by the test itself.
    engine::Debug::ClearRecent();
  }
};

TEST_F(ChessDataTest, ChangModelTakesTheRecordOrFallsBackOnModelTwoWithAnError) {
  struct Case {
    const char* what;
    std::vector<int32_t> table;
    int32_t asked;
    int32_t expected;  // ID of the record taken; 0 for none
    bool error;
  };
  // With a table of {2, 7}, asking for 99 yields record 2 and one error, while asking for 2 yields
  // the same record without an error. The fallback is thus visible only through the log.
  const Case cases[] = {
      {"a record of the id", {2, 7}, 7, 7, false},
      {"the fallback record itself", {2, 7}, 2, 2, false},
      {"no record: the fallback", {2, 7}, 99, 2, true},
      {"negative id: the fallback", {2, 7}, -1, 2, true},
      {"neither record", {7}, 99, 0, true},
      {"no table at all", {}, 5, 0, true},
  };
  for (const Case& c : cases) {
    // The tables belong to a singleton, so the previous case's records must go before the next
    // table is loaded.
    ConfMgr::Release();
    LoadTables(c.table);
    ChessData d;
    d.ChangModel(c.asked);
    if (c.expected == 0) {
      EXPECT_EQ(d.Model(), nullptr) << c.what;
    } else {
      ASSERT_NE(d.Model(), nullptr) << c.what;
      EXPECT_EQ(d.Model()->ID, c.expected) << c.what;
    }
    EXPECT_EQ(ErrorsWith(kMissing + std::to_string(c.asked)), c.error ? 1u : 0u) << c.what;
    // Matches the text with no id, so it would also count a report about record 2. When both 99
    // and 2 are absent the total must still be 1.
    EXPECT_EQ(ErrorsWith(kMissing), c.error ? 1u : 0u) << c.what << ": only the asked id is reported";
  }
}

TEST_F(ChessDataTest, ChangModelSharesTheTableRecordAndReplacesAnEarlierOne) {
  LoadTables({2, 3, 4});
  ChessData a, b;
  a.ChangModel(3);
  b.ChangModel(3);
  ASSERT_NE(a.Model(), nullptr);
  // Compares pointers and not contents: both pieces must hold the very same record object.
  EXPECT_EQ(a.Model(), b.Model()) << "one mapped record per id";
  EXPECT_FLOAT_EQ(a.Model()->Scale, 0.3f);
  a.ChangModel(4);
  EXPECT_EQ(a.Model()->ID, 4);
  EXPECT_EQ(a.Model()->Model, "m4");
}

// Runs without the fixture and its tables, so the model record can come only from the nested
// _Model object.
TEST(ChessDataJson, FieldsReadAndWriteUnderTheirNamesWithTheModelRecordNested) {
  engine::Debug::SetConsoleEcho(false);
  auto d = KivJson::Json::ToObject<ChessData>(
      R"({"id":12,"type":1,"index":3,"skinId":40,"ownerPos":2,"color":-1,"_value":55,"_Model":{"ID":40,"Model":"desk"}})");
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->ID(), 12);
  EXPECT_EQ(d->Type(), 1);
  EXPECT_EQ(d->index, 3);
  EXPECT_EQ(d->SkinId(), 40);
  EXPECT_EQ(d->OwnerPos(), 2);
  EXPECT_EQ(d->Color(), -1);
  EXPECT_EQ(d->Value(), 55);
  ASSERT_NE(d->Model(), nullptr);
  EXPECT_EQ(d->Model()->Model, "desk");

  // Reads the serialised text back instead of comparing strings, so the order and layout of the
  // fields do not matter.
  auto back = KivJson::Json::ToObject<ChessData>(KivJson::Json::Serialize(*d));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->id, 12);
  EXPECT_EQ(back->_value, 55);
  ASSERT_NE(back->Model(), nullptr);
  EXPECT_EQ(back->Model()->ID, 40);

  // Keys absent from the JSON leave their defaults: a null model record and type 0.
  auto bare = KivJson::Json::ToObject<ChessData>(R"({"id":5})");
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->Model(), nullptr) << "no model record until one is given";
  EXPECT_EQ(bare->Type(), 0);
}

TEST_F(ChessDataTest, ScriptsBuildRecordsThatTheRegistryShares) {
  LoadTables({2, 8});
  lua::State state;
  lua::Binder b(state);
  // The bindings must be registered before the script runs, since its first line already
  // constructs a ChessData.
  RegisterChessBindings(b);
  // The script covers both ways to construct a record, ChessData() and ChessData.New(). Its
  // variables are globals so that state.Get can read them afterwards.
  state.DoString(R"(
    d = ChessData()
    d.ID = 41; d.Type = 3; d.SkinId = 8; d.OwnerPos = 2; d.Color = 7; d.Value = -9
    d:ChangModel(d.SkinId)
    model, scale = d.Model.Model, d.Model.Scale
    e = ChessData.New()
    noModel = e.Model == nil
  )");
  auto d = state.Get<std::shared_ptr<ChessData>>("d");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->id, 41);
  EXPECT_EQ(d->type, 3);
  EXPECT_EQ(d->skinId, 8);
  EXPECT_EQ(d->ownerPos, 2);
  EXPECT_EQ(d->color, 7);
  EXPECT_EQ(d->_value, -9);
  ASSERT_NE(d->Model(), nullptr);
  EXPECT_EQ(d->Model()->ID, 8);
  EXPECT_EQ(state.Get<std::string>("model"), "m8");
  // Record 8 has Scale 8 / 10, read here through the script's view of the record.
  EXPECT_FLOAT_EQ(state.Get<float>("scale"), 0.8f);
  EXPECT_TRUE(state.Get<bool>("noModel"));

  // The registry keeps the script's own object: a later write from the script is seen.
  ChessPool pool;
  // Passes on the shared pointer taken from the script, so the script, this test and the pool all
  // refer to one object.
  pool.AddData(d->id, d);
  state.DoString("d.OwnerPos = 3");
  EXPECT_EQ(pool.GetData(41)->OwnerPos(), 3);

  // The model record is shared by every piece that uses it: scripts cannot write it.
  EXPECT_ANY_THROW(state.DoString("d.Model.Scale = 5"));
  EXPECT_FLOAT_EQ(d->Model()->Scale, 0.8f);
  // A skin without a record falls back from the script too.
  state.DoString("d:ChangModel(1234); fallback = d.Model.ID");
  EXPECT_EQ(state.Get<int32_t>("fallback"), 2);
  EXPECT_EQ(ErrorsWith(std::string(kMissing) + "1234"), 1u);
}
