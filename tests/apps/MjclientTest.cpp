// Runs the built mjclient over game folders as a process and reads its report.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string kDemo = std::string(MJ_FIXTURES) + "/../../samples/demo";

struct Result {
  int rc = -1;
  std::string out;
};

Result RunTool(const std::string& program, const std::string& args) {
  const std::string cmd = std::string(MJ_BIN_DIR) + "/apps/" + program + "/" + program + " " + args + " 2>/dev/null";
  Result r;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
  int status = pclose(pipe);
  r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The report from its "script output" line on: what the scripts printed and the errors.
std::string ScriptSection(const std::string& out) {
  size_t at = out.find("  script output");
  return at == std::string::npos ? std::string() : out.substr(at);
}

class TempFolder {
 public:
  TempFolder() {
    std::string tmpl = (fs::temp_directory_path() / "mjclient-XXXXXX").string();
    path_ = mkdtemp(tmpl.data()) != nullptr ? tmpl : std::string();
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  void Write(const std::string& rel, const std::string& text) const {
    fs::path p = fs::path(path_) / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }

 private:
  std::string path_;
};

TEST(Mjclient, RunsTheDemoScriptsThroughTheLuaHost) {
  Result r = RunTool("mjclient", kDemo + " --frames 300");
  ASSERT_EQ(r.rc, 0) << r.out;
  for (const char* line : {
           "  frames      300 at 60 fps\n",
           "  lua         started\n",
           "    demo: Main, ting calculator reachable\n",
           "    demo: xTing {1,2,2,3,5,6,7,13,14,15,16,16,16,19} lai 19 -> {1,3,5,6,13,14,16,19}\n",
           "    demo: second 1, frame 59, ting {1,2,3,4,5,6,7,8,9,11,12,13,15} lai 27 -> {15,27}\n",
           "    demo: second 4, frame 239, ting {1,1,1,2,3,4,5,6,7,8,9,9,9} lai 0 -> {1,2,3,4,5,6,7,8,9}\n",
           "    demo: quit after 300 frames, 5 s, 300 ting calls, 1275 winning tiles\n",
           "  errors      0\n",
       }) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin\n" << r.out;
  }
  // The quit line is the scripts' last word, printed once.
  EXPECT_EQ(r.out.find("demo: quit"), r.out.rfind("demo: quit"));
}

TEST(Mjclient, RunsTheSameFromTheScriptArchive) {
  TempFolder game;
  ASSERT_FALSE(game.path().empty());
  fs::copy(kDemo, game.path(), fs::copy_options::recursive);
  const std::string scripts = game.path() + "/scripts";
  ASSERT_EQ(RunTool("mjpack", "archive " + scripts + " " + scripts + "/scripts.pkg").rc, 0);
  fs::remove(scripts + "/main.lua");
  fs::remove_all(scripts + "/Lua");

  Result loose = RunTool("mjclient", kDemo + " --frames 300");
  Result packed = RunTool("mjclient", game.path() + " --frames 300");
  ASSERT_EQ(packed.rc, 0) << packed.out;
  EXPECT_NE(packed.out.find("(loose, then archive scripts.pkg)"), std::string::npos) << packed.out;
  EXPECT_FALSE(ScriptSection(packed.out).empty());
  EXPECT_EQ(ScriptSection(packed.out), ScriptSection(loose.out));
}

TEST(Mjclient, FailedStartsAreReportedAndFailTheRun) {
  struct Case {
    const char* name;
    const char* file;
    const char* text;
    const char* error;
  } cases[] = {
      {"no scripts", nullptr, nullptr, "require Lua.base error can't find Lua/base.lua"},
      {"Main raises", "scripts/main.lua", "function Main() error('no table today') end", "no table today"},
      {"unreadable archive", "scripts/scripts.pkg", "not an archive", "cannot read the script archive"},
  };
  for (const Case& c : cases) {
    TempFolder game;
    ASSERT_FALSE(game.path().empty());
    if (c.file != nullptr) {
      game.Write("scripts/Lua/base.lua", "");
      game.Write(c.file, c.text);
    }
    Result r = RunTool("mjclient", game.path() + " --frames 10");
    EXPECT_EQ(r.rc, 1) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find("  frames      10 at"), std::string::npos) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find(c.error), std::string::npos) << c.name << "\n" << r.out;
  }
}

TEST(Mjclient, BadArgumentsAreRefused) {
  for (const std::string& args :
       {std::string(), std::string("/nonexistent/game"), kDemo + " --frames", kDemo + " --frames -3",
        kDemo + " --frames ten", kDemo + " " + kDemo, kDemo + " --input", kDemo + " --input /nonexistent/input.txt"}) {
    EXPECT_EQ(RunTool("mjclient", args).rc, 2) << args;
  }
}

TEST(Mjclient, ScriptsSeeTheScriptedInputFrameByFrame) {
  TempFolder game;
  game.Write("scripts/Lua/base.lua", "");
  game.Write("scripts/main.lua", R"(
    function Main() print("main") end
    function Update()
      if Input.GetKeyDown(KeyCode.Space) then print("space down at frame " .. Time.frameCount) end
      if Input.GetKeyUp("space") then print("space up at frame " .. Time.frameCount) end
      for i = 0, Input.touchCount - 1 do
        local t = Input.GetTouch(i)
        print("touch " .. t.fingerId .. " phase " .. t.phase .. " at " .. t.position.x .. "," .. t.position.y)
      end
    end
  )");
  game.Write("input.txt", "# two quiet frames\nwait=2\nkeydown=Space touch=3,began,5,6\n\nkeyup=Space touch=3,ended,5,6\n");
  Result r = RunTool("mjclient", game.path() + " --frames 6 --input " + game.path() + "/input.txt");
  ASSERT_EQ(r.rc, 0) << r.out;
  EXPECT_NE(ScriptSection(r.out).find("    main\n"
                                      "    space down at frame 3\n"
                                      "    touch 3 phase 0 at 5.0,6.0\n"
                                      "    touch 3 phase 2 at 5.0,6.0\n"
                                      "    space up at frame 5\n"
                                      "    touch 3 phase 3 at 5.0,6.0\n"
                                      "  errors      0\n"),
            std::string::npos)
      << r.out;
  // Without a file the run has no input at all.
  r = RunTool("mjclient", game.path() + " --frames 6");
  ASSERT_EQ(r.rc, 0) << r.out;
  EXPECT_EQ(r.out.find("space"), std::string::npos) << r.out;
}

TEST(Mjclient, ABadInputScriptStopsTheRunWithItsLine) {
  TempFolder tmp;
  tmp.Write("input.txt", "wait=2\nkeydown=Escape\nkeydown=NotAKey\n");
  const std::string cmd = std::string(MJ_BIN_DIR) + "/apps/mjclient/mjclient " + kDemo + " --frames 5 --input " +
                          tmp.path() + "/input.txt 2>&1";
  Result r;
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
  int status = pclose(pipe);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
  EXPECT_NE(r.out.find("line 3: unknown key 'NotAKey'"), std::string::npos) << r.out;
}

}  // namespace
