// mjclient --launcher over the demo with its patch set packed by `mjpack patch` and served by
// nginx: the launcher applies resources 1.0.1 (a script) and 1.0.2 (a bundle) before the game.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "support/NginxServer.h"
#include "support/ToolRun.h"

namespace fs = std::filesystem;

namespace {

using Result = mjtest::ToolResult;
using mjtest::RunTool;
const std::string kDemo = mjtest::DemoFolder();

std::string LastLine(const std::string& s) {
  std::string t = s;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  const auto nl = t.rfind('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

class MjclientLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mjlaunch-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    work_ = tmpl;
    fs::create_directories(work_ + "/www/patches");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(work_, ec);
  }
  void PatchTwice(const std::string& extra, size_t filler);
  std::string work_;
};

// The demo patched twice, from a server that sends at full speed and from one that takes a few
// seconds per patch (the launcher's frames wait for the network, so a slow download does not
// end a run of --frames N).
TEST_F(MjclientLauncherTest, TheDemoIsPatchedTwiceFromNginxBeforeItStarts) {
  struct Case {
    const char* extra;
    size_t filler;                                   // bytes of incompressible data added to the first patch
  } cases[] = {{"", 0}, {"limit_rate 4k;", 12000}};  // the second: about three seconds a patch
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    std::error_code ec;
    fs::remove_all(work_, ec);
    fs::create_directories(work_ + "/www/patches");
    PatchTwice(c.extra, c.filler);
  }
}

void MjclientLauncherTest::PatchTwice(const std::string& extra, size_t filler) {
  ASSERT_EQ(RunTool("mjpack", "game " + kDemo + " " + work_ + "/streaming").rc, 0);
  // The patch set: 1.0.1 carries a script, 1.0.2 a bundle packed from its folder.
  std::string p1src = kDemo + "/patches/1.0.1";
  if (filler > 0) {
    p1src = work_ + "/p1";
    fs::copy(kDemo + "/patches/1.0.1", p1src, fs::copy_options::recursive);
    std::string bytes(filler, '\0');
    uint32_t x = 2463534242u;
    for (char& b : bytes) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      b = static_cast<char>(x & 0xFF);
    }
    fs::create_directories(p1src + "/res");
    std::ofstream(p1src + "/res/filler.bin", std::ios::binary) << bytes;
  }
  Result p1 = RunTool("mjpack", "patch " + p1src + " " + work_ + "/www/patches/p1.zip 1.0.0 1.0.1");
  ASSERT_EQ(p1.rc, 0) << p1.out;
  ASSERT_EQ(
      RunTool("mjpack", "bundle " + kDemo + "/patches/1.0.2/bundles/demo/patchnote " + work_ + "/p2/res/demo/patchnote")
          .rc,
      0);
  Result p2 = RunTool("mjpack", "patch " + work_ + "/p2 " + work_ + "/www/patches/p2.zip 1.0.1 1.0.2");
  ASSERT_EQ(p2.rc, 0) << p2.out;
  EXPECT_TRUE(
      std::regex_search(LastLine(p1.out), std::regex(R"(^\{"srcver": "1.0.0", "dstver": "1.0.1", "size": \d+, )"
                                                     R"("package": "p1.zip", "filecrc": "[A-Za-z0-9+/]{27}="\}$)")))
      << p1.out;
  std::ofstream(work_ + "/www/list.json") << "{\"lst\": [" << LastLine(p1.out) << ", " << LastLine(p2.out) << "]}";
  mjtest::NginxServer web(work_ + "/www", extra);
  ASSERT_TRUE(web.ok()) << web.error();
  std::string base = web.Url("");
  base.pop_back();
  std::ofstream(work_ + "/www/version.json")
      << R"({"info": {"clientVersion": "1.0.0", "resourceVersion": "1.0.2", "resourceUrl": ")" << base
      << R"(/patches", "updateListUrl": ")" << base << R"(/list.json"}})";
  // The demo as shipped, its settings pointing at the patch server.
  const std::string game = work_ + "/game";
  fs::copy(kDemo, game, fs::copy_options::recursive);
  for (const char* cfg : {"AppCfg.json", "AppCfg_debug.json"}) {
    const std::string path = game + "/resources/Cfg/" + cfg;
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = std::regex_replace(ss.str(), std::regex(R"("update_url": *"[^"]*")"),
                                          "\"update_url\": \"" + base + "/version.json\"");
    text = std::regex_replace(text, std::regex(R"("needUpdate": *false)"), "\"needUpdate\": true");
    std::ofstream(path) << text;
  }
  Result r = RunTool("mjclient", game + " --launcher --streaming " + work_ + "/streaming --frames 60");
  ASSERT_EQ(r.rc, 0) << r.out;
  for (const char* line :
       {"versions 1.0.0.1.0.2\n", "    Updating...(0/2)\n", "    Updating...(1/2)\n",
        "    demo: launcher patched to resource version 1.0.1\n", "  lua         started\n", "  errors      0\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin\n" << r.out;
  }
  EXPECT_EQ(r.out.find("demo: launcher resources as shipped"), std::string::npos) << r.out;
  EXPECT_EQ(web.CountRequests("GET /patches/p1.zip", 1), 1);
  EXPECT_EQ(web.CountRequests("GET /patches/p2.zip", 1), 1);
}

}  // namespace
