// mjclient's own bounds and clean-up: the temporary data folder goes whatever way a run ends,
// a long run keeps a bounded record of what the scripts printed, and a bad input token is cut
// in the message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/FilesTestUtil.h"
#include "support/ToolRun.h"

namespace fs = std::filesystem;

namespace {

const std::string kDemo = mjtest::DemoFolder();

using Folder = filestest::TempDir;

// Runs mjclient with `tmp` as its temporary folder; standard error joins the output.
mjtest::ToolResult Client(const std::string& tmp, const std::string& args) {
  return mjtest::RunTool("mjclient", args, mjtest::ToolErr::Join, "TMPDIR=" + tmp);
}

int DataFolders(const std::string& tmp) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(tmp)) n += e.path().filename().string().rfind("mjclient-data-", 0) == 0;
  return n;
}

TEST(MjclientRunLimits, TheTemporaryDataFolderGoesOnEveryExit) {
  Folder streaming, tmp, input;
  ASSERT_EQ(mjtest::RunTool("mjpack", "game " + kDemo + " " + streaming.path()).rc, 0);
  input.Write("bad.txt", "keydown=Nope\n");
  struct Case {
    const char* what;
    std::string args;
    int rc;
  } cases[] = {
      {"a clean run", kDemo + " --streaming " + streaming.path() + " --frames 30", 0},
      {"a failed start-up", kDemo + " --frames 10", 1},  // no resource zip
      {"a bad input file", kDemo + " --frames 5 --input " + input.path() + "/bad.txt", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = Client(tmp.path(), c.args);
    EXPECT_EQ(r.rc, c.rc) << r.out;
    EXPECT_EQ(DataFolders(tmp.path()), 0);
  }
}

TEST(MjclientRunLimits, ALongRunKeepsTheFirstAndLastScriptLinesAndTheirCount) {
  Folder game, streaming, tmp;
  fs::copy(kDemo, game.path(), fs::copy_options::recursive);
  game.Write("scripts/main.lua", "function Main() for i = 1, 5000 do print('line ' .. i) end end\n");
  ASSERT_EQ(mjtest::RunTool("mjpack", "game " + game.path() + " " + streaming.path()).rc, 0);
  auto r = Client(tmp.path(), game.path() + " --streaming " + streaming.path() + " --frames 10");
  EXPECT_NE(r.out.find("  script output, 5000 lines\n    line 1\n"), std::string::npos) << r.out.substr(0, 2000);
  EXPECT_NE(r.out.find("    line 200\n    ... 4600 lines not kept ...\n    line 4801\n"), std::string::npos);
  EXPECT_NE(r.out.find("    line 5000\n"), std::string::npos);
  EXPECT_EQ(r.out.find("    line 201\n"), std::string::npos);
  EXPECT_LT(r.out.size(), 20000u);
}

TEST(MjclientRunLimits, ABadInputTokenIsCutInTheMessage) {
  Folder input, tmp;
  input.Write("input.txt", "wait=2\nkeydown=" + std::string(1 << 20, 'Q') + "\n");
  auto r = Client(tmp.path(), kDemo + " --frames 5 --input " + input.path() + "/input.txt");
  EXPECT_EQ(r.rc, 2);
  EXPECT_NE(r.out.find("line 2: unknown key 'QQQQ"), std::string::npos) << r.out.substr(0, 400);
  EXPECT_LT(r.out.size(), 1000u);
}

}  // namespace
