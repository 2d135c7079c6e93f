// Runs `mjpack tables` as a process, then loads what it wrote with ConfMgr; bad inputs fail
// with a non-zero exit and leave the output folder as it was.
#include <gtest/gtest.h>
#include "support/Fixtures.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "assets/AssetThread.h"
#include "assets/ConfMgr.h"
#include "assets/ModelConfig.h"
#include "assets/ModelInfo.h"
#include "core/AppPath.h"
#include "foundation/ByteArray.h"
#include "support/FilesTestUtil.h"
#include "support/PlayerFixture.h"
#include "support/ToolRun.h"

namespace fs = std::filesystem;
using KivBundle::ModelConfig;
using KivBundle::ModelInfo;
using KivUtils::ConfMgr;

namespace {

// Gives back the tool's exit code. ToolErr::Keep leaves the error text in its own field, which is
// moved to *err if the caller passed a pointer and dropped otherwise.
int RunMjpack(const std::string& args, std::string* err = nullptr) {
  mjtest::ToolResult r = mjtest::RunTool("mjpack", args, mjtest::ToolErr::Keep);
  if (err) *err = std::move(r.err);
  return r.rc;
}

// Single quotes keep a path with spaces together as one argument; the path itself must not contain
// a single quote.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// The keys of a table file, read with the byte buffer.
std::vector<std::string> KeysOf(const std::string& file) {
  // A table file is a 32-bit record count followed by that many pairs of strings, the key first in
  // each pair.
  KivUtils::ByteArray b(filestest::ReadBytes(file));
  const int32_t count = b.ReadInt();
  std::vector<std::string> keys;
  for (int32_t i = 0; i < count; ++i) {
    keys.push_back(b.ReadUTFString());
    // The second string of a pair is read only to move on to the next key.
    b.ReadUTFString();
  }
  // Leftover bytes would mean that the count and the pairs disagree. This is a non-fatal check, so
  // the keys read so far still reach the caller's comparison.
  EXPECT_EQ(b.BytesAvailable(), 0);
  return keys;
}

}  // namespace

class MjpackTables : public PlayerFixture {
 protected:
  // The manager, the asset thread and the configured path are static state that outlives a test.
  // They are reset before the base fixture goes down, so the next test does not start with this
  // one's tables.
  void TearDown() override {
    ConfMgr::Release();
    KivBundle::AssetThread::Release();
    AppPath::Clear();
    PlayerFixture::TearDown();
  }
};

TEST_F(MjpackTables, WritesTablesThatConfMgrLoads) {
  filestest::TempDir out;
  // This subfolder does not exist yet, so the run also shows that the tool creates its output
  // folder.
  const std::string config = out / "config";
  ASSERT_EQ(RunMjpack("tables " + Quote(mjtest::FolderFixtures("apps") + "/tables") + " " + Quote(config)), 0);
  // The keys are compared as a list, so order counts: 1001, 7, 2 is neither numeric nor
  // alphabetical order and can only come from the input.
  EXPECT_EQ(KeysOf(config + "/ModelConfig.txt"), (std::vector<std::string>{"mahjong_tile", "dice", "desk"}));
  EXPECT_EQ(KeysOf(config + "/ModelInfo.txt"), (std::vector<std::string>{"1001", "7", "2"})) << "in input order";

  // The path is set before Create so that the load reads the folder the tool has just written.
  AppPath::ConfigPath = config;
  bool done = false;
  ConfMgr::Instance()->Create([&] { done = true; });
  // Completion is reported through a callback while frames are stepped. The limit of five frames
  // turns a lost callback into a failure at the next line rather than an endless loop.
  for (int i = 0; i < 5 && !done; ++i) StepFrames(1);
  ASSERT_TRUE(done);

  // ModelConfig is looked up by a string key and ModelInfo, further down, by an integer. The path
  // with Chinese characters shows that non-ASCII text survives both the writing and the loading.
  auto desk = ConfMgr::Get<ModelConfig>("desk");
  ASSERT_NE(desk, nullptr);
  EXPECT_EQ(desk->ResPath, "model/桌子/desk");
  ASSERT_NE(ConfMgr::Get<ModelConfig>("dice"), nullptr);
  EXPECT_EQ(ConfMgr::Get<ModelConfig>("dice")->ResPath, "model/dice");

  auto tile = ConfMgr::Get<ModelInfo>(1001);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->Model, "mahjong_tile");
  // Values such as 0.35 and 0.001 have no exact binary form, so floats are compared with a small
  // tolerance. The ModelPos numbers are exact in binary and can be compared with ==.
  EXPECT_FLOAT_EQ(tile->Scale, 1.25f);
  EXPECT_FLOAT_EQ(tile->height, 0.5f);
  EXPECT_FLOAT_EQ(tile->width, 0.35f);
  EXPECT_FLOAT_EQ(tile->moveSpeed, 0.001f);
  EXPECT_EQ(tile->ModelPos, (std::vector<float>{0.0f, 0.5f, -1.25f}));
  EXPECT_EQ(tile->effectsColor1, "#FFCC00");
  EXPECT_EQ(tile->effectId, 3);
  auto dice = ConfMgr::Get<ModelInfo>(7);
  ASSERT_NE(dice, nullptr);
  EXPECT_FLOAT_EQ(dice->Scale, 0.8f);
  auto desk2 = ConfMgr::Get<ModelInfo>(2);
  ASSERT_NE(desk2, nullptr);
  EXPECT_FLOAT_EQ(desk2->selectScale, 1.5f);
  EXPECT_FLOAT_EQ(desk2->patrolGapTimeMax, 12.75f);
}

TEST_F(MjpackTables, BadInputFailsAndWritesNothing) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    const char* message;  // a fragment of the error text
  };
  const std::string goodConfig = R"([{"Id":"a","ResPath":"p/a"}])";
  // Each row is one run. In the row with the differing key, the outer key "7" meets a record whose
  // ID is 8, and the conflict is refused. The row with two files pairs a valid ModelConfig with a
  // broken ModelInfo, so it passes only if no table is written before all inputs have been
  // converted.
  const Case cases[] = {
      {"not JSON", {{"ModelInfo.json", "[{\"ID\":1,"}}, "ModelInfo.json"},
      {"neither array nor object", {{"ModelInfo.json", "42"}}, "expected an array"},
      {"record not an object", {{"ModelInfo.json", "[1]"}}, "must be a JSON object"},
      {"value does not map", {{"ModelInfo.json", R"([{"ID":1.5}])"}}, "record 0"},
      {"repeated key", {{"ModelConfig.json", R"([{"Id":"a"},{"Id":"a"}])"}}, "key \"a\" repeats"},
      {"no key", {{"ModelConfig.json", R"([{"ResPath":"x"}])"}}, "has no key"},
      {"object key differs from the record's", {{"ModelInfo.json", R"({"7":{"ID":8}})"}}, "own key is \"8\""},
      {"unknown record type", {{"Sound.json", "[]"}}, "no record type \"Sound\""},
      {"one bad file stops the others", {{"ModelConfig.json", goodConfig}, {"ModelInfo.json", "[{"}}, "ModelInfo.json"},
      {"no JSON files", {}, "no .json files"},
  };
  for (const Case& c : cases) {
    // New folders for every case, so that one case's files cannot influence the next.
    filestest::TempDir in, out;
    for (const auto& [name, text] : c.files) filestest::Write(in / name, text);
    // An output file from an earlier run. A failing run must neither overwrite nor remove it,
    // which the comparison with "kept" checks below.
    filestest::Write(out / "ModelConfig.txt", "kept");
    std::string err;
    // Exit code 1 stands for input that could not be converted; a wrong command line gives 2, as
    // checked after the loop.
    EXPECT_EQ(RunMjpack("tables " + Quote(in.path()) + " " + Quote(out.path()), &err), 1) << c.what;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
    EXPECT_EQ(filestest::Read(out / "ModelConfig.txt"), "kept") << c.what;
    // This table was not there beforehand, so its presence would mean that the failed run had
    // written something.
    EXPECT_FALSE(fs::exists(out / "ModelInfo.txt")) << c.what;
  }
  std::string err;
  // With only one of the two folders given, the tool prints its usage, including the record types
  // it knows.
  EXPECT_EQ(RunMjpack("tables onlyone", &err), 2);
  EXPECT_NE(err.find("usage: mjpack tables"), std::string::npos);
  EXPECT_NE(err.find("ModelConfig, ModelInfo"), std::string::npos);
}
