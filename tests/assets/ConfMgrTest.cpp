// Configuration tables: frame slicing and progress of the load, skipped and damaged tables,
// where table files are found, lookups that map on first use, mapping failures, records built
// from value maps, and the file-text helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/AssetThread.h"
#include "assets/ConfMgr.h"
#include "assets/ModelConfig.h"
#include "assets/ModelInfo.h"
#include "core/AppPath.h"
#include "core/KivLoadingAgent.h"
#include "foundation/ByteArray.h"
#include "foundation/DebugTool.h"
#include "foundation/FileProxy.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "support/LoadingRecorder.h"
#include "support/PlayerFixture.h"
#include "support/PoolTestUtil.h"

using KivBundle::ModelConfig;
using KivBundle::ModelInfo;
using KivUtils::ConfMgr;

namespace {

using pooltest::TableBytes;
using Rows = pooltest::TableRows;

// Each key repeats the record's Id: ConfigRows(2) gives keys m0 and m1, with paths model/m0 and
// model/m1.
Rows ConfigRows(int n) {
  Rows rows;
  for (int i = 0; i < n; ++i)
    rows.emplace_back("m" + std::to_string(i),
                      R"({"Id":"m)" + std::to_string(i) + R"(","ResPath":"model/m)" + std::to_string(i) + R"("})");
  return rows;
}
// The key is the decimal text of the numeric ID. InfoRows(1, 7) gives one row with key "7" and ID
// 7, so a test can pick ids that no other table uses.
Rows InfoRows(int n, int first = 1) {
  Rows rows;
  for (int i = first; i < first + n; ++i)
    rows.emplace_back(std::to_string(i),
                      R"({"ID":)" + std::to_string(i) + R"(,"Model":"m)" + std::to_string(i) + R"("})");
  return rows;
}

using Recorder = mjtest::LoadingRecorder;

}  // namespace

// Gives each test an empty set of tables under a private config folder, plus helpers that write
// tables, run the load frame by frame and search the log. The managers under test are static, so
// state left by one test would reach the next unless it is reset here.
class ConfMgrTest : public PlayerFixture {
 protected:
  // The base fixture goes first because persistentPath() comes from it. ConfigPath is assigned
  // after Clear so that the reset does not touch the new value.
  void SetUp() override {
    PlayerFixture::SetUp();
    KivLauncher::KivLoadingAgent::Reset();
    KivUtils::DebugTool::Reset();
    KivFile::FileProxy::ResetHandler();
    AppPath::Clear();
    AppPath::ConfigPath = persistentPath() + "/config";
  }
  // ConfMgr is released first: its pending load holds a callback that writes to this fixture, and
  // that must not run once the fixture is gone.
  void TearDown() override {
    ConfMgr::Release();
    KivBundle::AssetThread::Release();
    KivLauncher::KivLoadingAgent::Reset();
    KivUtils::DebugTool::Reset();
    AppPath::Clear();
    PlayerFixture::TearDown();
    KivFile::FileProxy::ResetHandler();
  }

  void WriteTable(const std::string& name, const std::string& bytes) { WriteFile(AppPath::ConfigPath, name, bytes); }
  // Starts the load; `completions` counts the calls of its callback.
  void Load() {
    // The callback captures this fixture, so the load has to end or be released before the fixture
    // does.
    ConfMgr::Instance()->Create([this] { ++completions; });
  }
  // Steps frames until the load completes; the number of frames it took, or -1.
  int LoadToEnd(int limit = 20) {
    // The counter is tested after each frame and is not reset here. A test that loads again must
    // set completions to 0 first, or the old count makes this return 1 after a single frame.
    Load();
    for (int frame = 1; frame <= limit; ++frame) {
      StepFrames(1);
      if (completions > 0) return frame;
    }
    return -1;
  }
  // Counts log lines, not occurrences: a line that holds the fragment twice adds one.
  static size_t MessagesWith(const std::string& fragment) {
    const auto& lines = KivUtils::DebugTool::Lines();
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.find(fragment) != std::string::npos; }));
  }

  int completions = 0;
};

// With 450 and 10 records, the frames read 300, then the remaining 150, then 10. The second frame
// has room for 150 more records but still leaves the second table for the third frame.
TEST_F(ConfMgrTest, ReadsThreeHundredRecordsPerEndOfFrameAndStartsEachTableInANewStep) {
  WriteTable("ModelConfig.txt", TableBytes(ConfigRows(450)));
  WriteTable("ModelInfo.txt", TableBytes(InfoRows(10)));
  auto rec = std::make_shared<Recorder>();
  KivLauncher::KivLoadingAgent::Register(rec);
  Load();
  ConfMgr* mgr = ConfMgr::Current();
  ASSERT_NE(mgr, nullptr);
  EXPECT_EQ(mgr->JsonTextCount(), 0u) << "the step that starts the task reads nothing";
  StepFrames(1);
  EXPECT_EQ(mgr->JsonTextCount(), 300u);
  EXPECT_TRUE(mgr->HasJsonText<ModelConfig>("m299"));
  EXPECT_FALSE(mgr->HasJsonText<ModelConfig>("m300"));
  StepFrames(1);
  EXPECT_EQ(mgr->JsonTextCount(), 450u) << "the first table ends; the second is not read in the same step";
  EXPECT_EQ(completions, 0);
  // This lookup maps m449 and thereby drops its JSON text, which is why the count below is 450 - 1
  // + 10 = 459 and not 460.
  ASSERT_NE(ConfMgr::Get<ModelConfig>("m449"), nullptr) << "records of a table already read are found while loading";
  EXPECT_EQ(ConfMgr::Get<ModelInfo>(1), nullptr);
  StepFrames(1);
  EXPECT_EQ(mgr->JsonTextCount(), 459u);
  EXPECT_EQ(completions, 1) << "complete runs in the step that reads the last record";
  EXPECT_TRUE(mgr->isAllComplete());
  StepFrames(3);
  EXPECT_EQ(completions, 1);

  // One progress report per record: 450 from the first table and 10 from the second.
  ASSERT_EQ(rec->calls.size(), 460u);
  for (const auto& [state, p] : rec->calls) EXPECT_EQ(state, KivLauncher::KivLoadingAgent::STATE_CONFIG);
  // Each of the two tables owns half of the bar, whatever its size. Record 1 of 450 gives 1/450 of
  // 0.5, which is 1/900; record 450 gives 0.5; the first of the next 10 gives 0.5 + 0.05 = 0.55.
  EXPECT_FLOAT_EQ(rec->calls.front().second, 1.0f / 900.0f);
  EXPECT_FLOAT_EQ(rec->calls[449].second, 0.5f);
  EXPECT_FLOAT_EQ(rec->calls[450].second, 0.55f);
  EXPECT_FLOAT_EQ(rec->calls.back().second, 1.0f);
  // Equal neighbours would pass; what is ruled out is progress that moves backwards.
  EXPECT_TRUE(std::is_sorted(rec->calls.begin(), rec->calls.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; }));
  EXPECT_EQ(rec->lastTip, "Loading...");
}

// An absent table and one with a zero count are treated alike: no text is kept, and the callback
// still arrives on the second frame. The number of texts is just the row count of the tables that
// have rows.
TEST_F(ConfMgrTest, MissingAndEmptyTablesAreSkippedAndTheLoadCompletes) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    int frames;    // steps until complete
    size_t texts;  // JSON texts kept
  };
  const Case cases[] = {
      {"first table missing: the second opens in the first step", {{"ModelInfo.txt", TableBytes(InfoRows(3))}}, 2, 3},
      {"first table empty", {{"ModelConfig.txt", TableBytes({})}, {"ModelInfo.txt", TableBytes(InfoRows(3))}}, 2, 3},
      {"second table missing", {{"ModelConfig.txt", TableBytes(ConfigRows(2))}}, 2, 2},
      {"second table empty", {{"ModelConfig.txt", TableBytes(ConfigRows(2))}, {"ModelInfo.txt", TableBytes({})}}, 2, 2},
      {"no table at all", {}, 2, 0},
      {"both empty", {{"ModelConfig.txt", TableBytes({})}, {"ModelInfo.txt", TableBytes({})}}, 2, 0},
  };
  for (const Case& c : cases) {
    // Each case starts without an instance, with the counter at 0 and with no files, so a table
    // written by the case before cannot stand in for one that should be missing.
    ConfMgr::Release();
    completions = 0;
    std::filesystem::remove_all(AppPath::ConfigPath);
    for (const auto& [name, bytes] : c.files) WriteTable(name, bytes);
    EXPECT_EQ(LoadToEnd(), c.frames) << c.what;
    EXPECT_EQ(ConfMgr::Current()->JsonTextCount(), c.texts) << c.what;
  }
}

// Damage ends the reading of the table at the bad record. Records before it stay usable, the other
// table is unaffected and the completion callback still runs.
TEST_F(ConfMgrTest, DamagedTablesKeepWhatReadsAndTheLoadGoesOn) {
  const std::string three = TableBytes(InfoRows(3));
  // Announces two records but holds one and a half: record 1 is whole, and record 2 has its key
  // followed by a text length of 500 with no bytes behind it.
  KivUtils::ByteArray half;
  half.WriteInt(2);
  half.WriteUTF("1");
  half.WriteUTF(R"({"ID":1})");
  half.WriteUTF("2");
  half.WriteInt(500);  // a text length past the end of the file
  // Here the 500 stands where the key of record 2 would begin, so the length of the key itself
  // runs past the end. The count is the largest int, so a reader that looped on it without
  // stopping at the damage would not finish within the frame limit.
  KivUtils::ByteArray endless;
  endless.WriteInt(0x7fffffff);
  endless.WriteUTF("1");
  endless.WriteUTF(R"({"ID":1})");
  endless.WriteInt(500);
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> found;  // ModelInfo ids that read
    const char* logged;              // a fragment of the error or warning logged
  };
  // The TableBytes form with a number writes that number as the count whatever the rows are: 5
  // above two rows makes the reader fail at record 3 of 5. Cutting three bytes off a good table
  // damages just the last text, so records 1 and 2 still read.
  const Case cases[] = {
      {"count above the records", TableBytes(5, InfoRows(2)), {"1", "2"}, "the file ends at record 3 of 5"},
      {"file cut inside a text", three.substr(0, three.size() - 3), {"1", "2"}, "the file ends at record 3 of 3"},
      {"data text runs past the end", std::string(half.View().begin(), half.View().end()), {"1"}, "ends at record 2"},
      {"negative count", TableBytes(-4, InfoRows(2)), {}, "no record count"},
      {"too short for a count", std::string("\x01\x00", 2), {}, "no record count"},
      {"huge count", TableBytes(0x7fffffff, InfoRows(1)), {"1"}, "of 2147483647"},
      {"huge count, then a text past the end",
       std::string(endless.View().begin(), endless.View().end()),
       {"1"},
       "ends at record 2 of 2147483647"},
      {"repeated key keeps the first",
       TableBytes({{"1", R"({"ID":1,"Model":"first"})"}, {"1", R"({"ID":1,"Model":"second"})"}, {"2", R"({"ID":2})"}}),
       {"1", "2"},
       "key 1 repeats"},
  };
  for (const Case& c : cases) {
    ConfMgr::Release();
    // The message search below covers all recent log entries, so those of the case before must go
    // first.
    engine::Debug::ClearRecent();
    completions = 0;
    WriteTable("ModelConfig.txt", TableBytes(ConfigRows(1)));
    WriteTable("ModelInfo.txt", c.bytes);
    EXPECT_GT(LoadToEnd(), 0) << c.what;
    EXPECT_NE(ConfMgr::Get<ModelConfig>("m0"), nullptr) << c.what;
    for (const std::string& id : c.found) EXPECT_NE(ConfMgr::Get<ModelInfo>(id), nullptr) << c.what << " id " << id;
    // Each successful lookup above turned one text into a record and removed the text. A remainder
    // of zero therefore proves that the table gave no record beyond the ids listed.
    EXPECT_EQ(ConfMgr::Current()->JsonTextCount(), 0u) << c.what << ": nothing but the listed records read";
    bool logged = false;
    for (const auto& e : engine::Debug::Recent()) logged = logged || e.message.find(c.logged) != std::string::npos;
    EXPECT_TRUE(logged) << c.what;
  }
  // Works on the instance left by the last case, the one with the repeated key. A case added after
  // it would change what this checks.
  auto first = ConfMgr::Get<ModelInfo>(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Model, "first");
}

// The check for repeated keys has to cover mapped records as well as waiting texts. Once m0 is
// mapped its text is gone, and a check of texts alone would take the second m0 as new.
TEST_F(ConfMgrTest, RepeatedKeyOfAnAlreadyMappedRecordKeepsTheMappedOne) {
  // A lookup during the load maps a record before the same key turns up again in the table.
  Rows rows = ConfigRows(301);
  // Row 301 gets the key of row 1. The first frame reads 300 rows and so stops just before it,
  // which leaves room for the lookup in between.
  rows.back() = {"m0", R"({"Id":"m0","ResPath":"later"})"};
  WriteTable("ModelConfig.txt", TableBytes(rows));
  Load();
  StepFrames(1);
  auto mapped = ConfMgr::Get<ModelConfig>("m0");
  ASSERT_NE(mapped, nullptr);
  // One frame reads the repeated row and ends the table; the next finds no ModelInfo table and
  // completes the load.
  StepFrames(2);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(ConfMgr::Get<ModelConfig>("m0"), mapped);
  EXPECT_EQ(mapped->ResPath, "model/m0");
  EXPECT_FALSE(ConfMgr::Current()->HasJsonText<ModelConfig>("m0"));
}

// The cases that expect no file differ from the right name by letter case alone, so they need a
// file system that tells upper from lower case.
TEST_F(ConfMgrTest, TablesAreFoundLooseOrPackagedAndLowerCasedOnPhones) {
  struct Case {
    engine::Platform platform;
    std::string root;  // where the file is written
    std::string name;
    bool found;
  };
  const std::string loose = AppPath::ConfigPath, packaged = streamingPath();
  const Case cases[] = {
      {engine::Platform::LinuxPlayer, loose, "ModelInfo.txt", true},
      {engine::Platform::LinuxPlayer, packaged, "ModelInfo.txt", true},
      {engine::Platform::LinuxPlayer, loose, "modelinfo.txt", false},
      {engine::Platform::IPhone, loose, "modelinfo.txt", true},
      {engine::Platform::IPhone, packaged, "modelinfo.txt", true},
      {engine::Platform::IPhone, loose, "ModelInfo.txt", false},
  };
  for (const Case& c : cases) {
    ConfMgr::Release();
    completions = 0;
    // Both roots are emptied because either one can supply the table; a leftover in the other
    // would hide a miss.
    std::filesystem::remove_all(loose);
    std::filesystem::remove_all(packaged);
    engine::Application::SetPlatform(c.platform);
    // Drops the handler after the platform has changed, so one set up under the previous case's
    // platform is not carried into this load.
    KivFile::FileProxy::ResetHandler();
    WriteFile(c.root, c.name, TableBytes(InfoRows(1, 7)));
    const std::string where = c.name + " in " + c.root + " on " + engine::PlatformName(c.platform);
    EXPECT_GT(LoadToEnd(), 0) << where;
    EXPECT_EQ(ConfMgr::Get<ModelInfo>(7) != nullptr, c.found) << where;
  }
  // The platform is still the IPhone of the last case, so both the full path and the relative name
  // come out in lower case.
  EXPECT_EQ(ConfMgr::FileOf("ModelInfo").fullPath, loose + "/modelinfo.txt");
  EXPECT_EQ(ConfMgr::FileOf("ModelInfo").relName, "modelinfo.txt");
}

// Loading keeps records as JSON text. The first Get by key builds the record and later lookups, by
// number or by text, return that same object, while Select and ContainsKey see just the records
// already built.
TEST_F(ConfMgrTest, KeyLookupsMapOnceAndShareTheRecord) {
  WriteTable("ModelConfig.txt", TableBytes(ConfigRows(3)));
  WriteTable("ModelInfo.txt",
             TableBytes({{"7", R"({"ID":7,"Model":"tile","Scale":1.5,"height":0.25,"selectScale":0,"effectScale":2,
                              "effectsColor1":"#ff0000","ModelPos":[1,2.5,-3],"effectId":12,"attackRange":4})"},
                         {"8", R"({"ID":8,"Model":"dice"})"},
                         {"9", R"({"ID":9})"}}));
  ASSERT_GT(LoadToEnd(), 0);
  ConfMgr* mgr = ConfMgr::Instance();

  EXPECT_TRUE(mgr->Select<ModelInfo>().empty()) << "nothing is mapped before a key lookup";
  EXPECT_EQ(mgr->Select<ModelInfo>(8), nullptr) << "the id form of Select never maps";
  EXPECT_FALSE(mgr->ContainsKey<ModelInfo>(8));
  EXPECT_FALSE(mgr->ContainsKey<ModelInfo>("8"));

  // The number 7 and the text "7" lead to the same entry, as the pointer comparison further down
  // shows.
  auto seven = ConfMgr::Get<ModelInfo>(7);
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->ID, 7);
  EXPECT_EQ(seven->UniqueID(), "7");
  EXPECT_EQ(seven->Model, "tile");
  EXPECT_FLOAT_EQ(seven->Scale, 1.5f);
  EXPECT_FLOAT_EQ(seven->height, 0.25f);
  EXPECT_FLOAT_EQ(seven->effectScale, 2.0f);
  EXPECT_EQ(seven->effectsColor1, "#ff0000");
  EXPECT_EQ(seven->ModelPos, (std::vector<float>{1.0f, 2.5f, -3.0f}));
  EXPECT_EQ(seven->effectId, 12);
  EXPECT_FLOAT_EQ(seven->attackRange, 4.0f);
  EXPECT_FALSE(mgr->HasJsonText<ModelInfo>("7")) << "the JSON text goes once mapped";
  EXPECT_EQ(ConfMgr::Get<ModelInfo>("7"), seven);
  EXPECT_EQ(mgr->Select<ModelInfo>(7), seven);

  // Nine is asked for before eight on purpose: the list must then be 7, 9, 8, which neither key
  // order nor file order would give.
  auto nine = ConfMgr::Get<ModelInfo>("9");
  auto eight = ConfMgr::Get<ModelInfo>(8);
  ASSERT_TRUE(eight && nine);
  EXPECT_TRUE(mgr->ContainsKey<ModelInfo>(8));
  EXPECT_EQ(mgr->Select<ModelInfo>(), (std::vector<std::shared_ptr<ModelInfo>>{seven, nine, eight}))
      << "in the order they were mapped";
  // Record 9 has no Model in its text, so the field stays empty and the filter drops it.
  EXPECT_EQ(mgr->Select<ModelInfo>([](const ModelInfo& r) { return !r.Model.empty(); }),
            (std::vector<std::shared_ptr<ModelInfo>>{seven, eight}));

  auto config = ConfMgr::Get<ModelConfig>("m1");
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->ResPath, "model/m1");
  EXPECT_EQ(config->UniqueID(), "m1");
  // Three config rows were read, but m1 alone has been looked up. The rows of m0 and m2 are still
  // text and do not appear.
  EXPECT_EQ(mgr->Select<ModelConfig>().size(), 1u) << "each type has its own records";

  EXPECT_EQ(ConfMgr::Get<ModelInfo>(70), nullptr);
  EXPECT_EQ(ConfMgr::Get<ModelConfig>("M1"), nullptr) << "keys are compared exactly";
  EXPECT_EQ(KivUtils::DebugTool::Lines().size(), 0u) << "an unknown key is no error";

  // Dispose empties the mapped records but leaves the instance usable, so the pointer may still be
  // queried.
  mgr->Dispose();
  EXPECT_TRUE(mgr->Select<ModelInfo>().empty());
  EXPECT_FALSE(mgr->ContainsKey<ModelInfo>(7));
}

// Two kinds of failure differ here. Valid JSON with a value that does not fit its field is logged
// at each lookup and its text is kept; text that cannot be parsed is dropped without a log line.
TEST_F(ConfMgrTest, RecordsThatDoNotMapAreReportedOnEveryLookupAndRetried) {
  WriteTable(
      "ModelInfo.txt",
      TableBytes(
          {{"5", R"({"ID":1.5})"}, {"6", R"({"ID":6,"Scale":"big"})"}, {"7", R"({"ID":)"}, {"8", R"({"ID":8})"}}));
  ASSERT_GT(LoadToEnd(), 0);
  ConfMgr* mgr = ConfMgr::Instance();
  EXPECT_EQ(ConfMgr::Get<ModelInfo>(5), nullptr);
  EXPECT_EQ(MessagesWith("数据模板[ModelInfo]解析错误=>"), 1u);
  // The message ends with the key after a full-width stop. That stop takes three bytes in UTF-8
  // and the digit one, hence the comparison of the last four bytes. The reference is read before
  // the next lookup logs again.
  const std::string& line = KivUtils::DebugTool::Lines().back();
  EXPECT_TRUE(line.size() > 4 && line.compare(line.size() - 4, 4, "。5") == 0) << line;
  EXPECT_EQ(ConfMgr::Get<ModelInfo>(5), nullptr);
  EXPECT_EQ(MessagesWith("数据模板[ModelInfo]解析错误=>"), 2u) << "one message per lookup";
  EXPECT_TRUE(mgr->HasJsonText<ModelInfo>("5")) << "the text stays for the next try";
  EXPECT_EQ(ConfMgr::Get<ModelInfo>(6), nullptr);
  EXPECT_EQ(MessagesWith("。6"), 1u);

  // A text that is no JSON gives no record and no message; it is not tried again.
  EXPECT_EQ(ConfMgr::Get<ModelInfo>(7), nullptr);
  // Two messages come from the lookups of key 5 and one from key 6; the broken text of key 7 adds
  // none.
  EXPECT_EQ(KivUtils::DebugTool::Lines().size(), 3u);
  EXPECT_FALSE(mgr->HasJsonText<ModelInfo>("7"));
  EXPECT_FALSE(mgr->ContainsKey<ModelInfo>(7));

  auto eight = ConfMgr::Get<ModelInfo>(8);
  ASSERT_NE(eight, nullptr);
  EXPECT_EQ(mgr->Select<ModelInfo>(), (std::vector<std::shared_ptr<ModelInfo>>{eight}))
      << "keys that gave no record are not listed";
}

// The load of 700 records needs frames of 300, 300 and 100 and then one for the second table.
// Release comes after the first of these four.
TEST_F(ConfMgrTest, ReleaseDuringTheLoadStopsItAndALaterLoadStartsOver) {
  WriteTable("ModelConfig.txt", TableBytes(ConfigRows(700)));
  WriteTable("ModelInfo.txt", TableBytes(InfoRows(2)));
  Load();
  StepFrames(1);
  ConfMgr::Release();
  EXPECT_EQ(ConfMgr::Current(), nullptr);
  // Five frames would have been enough to finish the load, so a count of 0 shows that it was
  // stopped and is not merely late.
  StepFrames(5);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(ConfMgr::Current(), nullptr) << "the stopped task touches no instance";

  // A second Create while loading starts over from the first table; only the latest
  // completion is called.
  int first = 0;
  // This callback writes to a local variable and is superseded by the Load below, so the expected
  // value of first stays 0.
  ConfMgr::Instance()->Create([&] { ++first; });
  StepFrames(1);
  Load();
  // The restarted load takes four frames again: 300, 300, 100 and then the two info records. Six
  // leave some slack, and a callback that ran twice would still be noticed.
  for (int i = 0; i < 6; ++i) StepFrames(1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(completions, 1);
  EXPECT_NE(ConfMgr::Get<ModelConfig>("m699"), nullptr);
  EXPECT_NE(ConfMgr::Get<ModelInfo>(2), nullptr);
}

// Fields are matched by name. A name the record lacks is ignored, and a value of the wrong kind is
// logged as an error and leaves its field at the default, without stopping the other fields.
TEST_F(ConfMgrTest, CreateFromValuesSetsTheNamedFields) {
  using KivJson::JsonValue;
  ConfMgr::Values values;
  values["ID"] = JsonValue{int64_t{4}};
  values["Model"] = JsonValue{std::string("mahjong")};
  values["Scale"] = JsonValue{1.25};
  values["ModelPos"] = JsonValue{KivJson::JsonArray{}};
  values["height"] = JsonValue{std::string("tall")};
  values["unknown"] = JsonValue{true};
  engine::Debug::ClearRecent();
  ModelInfo rec = ConfMgr::Create<ModelInfo>(values);
  EXPECT_EQ(rec.ID, 4);
  EXPECT_EQ(rec.Model, "mahjong");
  EXPECT_FLOAT_EQ(rec.Scale, 1.25f);
  EXPECT_TRUE(rec.ModelPos.empty());
  EXPECT_FLOAT_EQ(rec.height, 0.0f) << "a value that does not fit leaves the field unset";
  EXPECT_TRUE(engine::Debug::RecentContains("ID : 4", engine::LogType::Log));
  EXPECT_TRUE(engine::Debug::RecentContains("Model : mahjong", engine::LogType::Log));
  EXPECT_TRUE(engine::Debug::RecentContains("Scale : 1.25", engine::LogType::Log));
  // The empty array writes no log line of its own, unlike the scalar fields above.
  EXPECT_FALSE(engine::Debug::RecentContains("ModelPos :", engine::LogType::Log));
  // The rejected value is logged in its JSON form, with quotes, while the accepted string above is
  // logged bare.
  EXPECT_TRUE(engine::Debug::RecentContains("height : \"tall\"", engine::LogType::Error));

  // The array mixes a fraction with an integer to show that both kinds convert to float elements.
  values["ModelPos"] = JsonValue{KivJson::JsonArray{JsonValue{0.5}, JsonValue{int64_t{2}}}};
  EXPECT_EQ(ConfMgr::Create<ModelInfo>(values).ModelPos, (std::vector<float>{0.5f, 2.0f}));
}

// The form with a type argument and the form with a record argument differ on a missing file: the
// first hands over an empty text, the second no text at all. The log lines differ as well.
TEST_F(ConfMgrTest, DataConfigHandsOverTheTableFileText) {
  const std::string bytes = TableBytes(ConfigRows(1));
  WriteTable("ModelConfig.txt", bytes);
  const std::string full = AppPath::ConfigPath + "/ModelConfig.txt";
  ConfMgr* mgr = ConfMgr::Instance();
  std::optional<std::string> got;
  int calls = 0;
  // The callback runs before getDataConfig returns, since the result is read without stepping a
  // frame. As got keeps the text of the call before, the count of 4 at the end is what proves that
  // each call answered.
  auto keep = [&](std::optional<std::string> text) {
    ++calls;
    got = std::move(text);
  };

  mgr->getDataConfig<ModelConfig>(keep);
  EXPECT_TRUE(engine::Debug::RecentContains("path = " + full + " - True", engine::LogType::Log));
  ASSERT_TRUE(got);
  EXPECT_NE(got->find("model/m0"), std::string::npos);

  mgr->getDataConfig(ModelConfig{}, keep);
  ASSERT_TRUE(got);
  EXPECT_NE(got->find("model/m0"), std::string::npos);

  mgr->getDataConfig<ModelInfo>(keep);
  EXPECT_TRUE(
      engine::Debug::RecentContains("path = " + AppPath::ConfigPath + "/ModelInfo.txt - False", engine::LogType::Log));
  EXPECT_EQ(got, std::optional<std::string>(""));

  mgr->getDataConfig(ModelInfo{}, keep);
  EXPECT_TRUE(engine::Debug::RecentContains("path = " + AppPath::ConfigPath + "/ModelInfo.txt - 文件是否存在: false",
                                            engine::LogType::Log));
  EXPECT_FALSE(got);
  EXPECT_EQ(calls, 4);
}
