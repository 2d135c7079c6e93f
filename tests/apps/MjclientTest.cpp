// Runs the built mjclient over game folders as a process and reads its report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "support/FilesTestUtil.h"
#include "support/ToolRun.h"

namespace fs = std::filesystem;

namespace {

using Result = mjtest::ToolResult;
using mjtest::RunTool;
const std::string kDemo = mjtest::DemoFolder();

// The report from its "script output" line on: what the scripts printed and the errors.
std::string ScriptSection(const std::string& out) {
  size_t at = out.find("  script output");
  return at == std::string::npos ? std::string() : out.substr(at);
}

using TempFolder = filestest::TempDir;

// The demo's resource zip, packed into a temporary streaming folder.
class PackedDemo {
 public:
  explicit PackedDemo(const std::string& game = kDemo) : game_(game) {
    rc_ = RunTool("mjpack", "game " + game + " " + streaming_.path()).rc;
  }
  bool ok() const { return rc_ == 0 && !streaming_.path().empty(); }
  Result Run(const std::string& extra) const {
    return RunTool("mjclient", game_ + " --streaming " + streaming_.path() + " " + extra);
  }
  const std::string& streaming() const { return streaming_.path(); }

 private:
  std::string game_;
  TempFolder streaming_;
  int rc_ = -1;
};

TEST(Mjclient, BootsTheDemoThroughAppMainToTheScriptsMain) {
  PackedDemo demo;
  ASSERT_TRUE(demo.ok());
  Result r = demo.Run("--frames 300");
  ASSERT_EQ(r.rc, 0) << r.out;
  for (const char* line : {
           "  frames      300 at 30 fps\n",
           // Creation, first frame (install), archive and manifest, tables over two frames, Main.
           "  start-up    scripts' Main\n"
           "    frame 0    AppMain created\n"
           "    frame 1    internal resource check\n"
           "    frame 2    bundle manifest\n"
           "    frame 3    configuration tables\n"
           "    frame 5    scripts' Main\n",
           // The tables report stage 2 (a report per record); the scripts report stage 4 up to
           // the full bar.
           "    stage 2   11 reports, to 1.00, bar 0.60\n",
           "    stage 4   2 reports, to 1.00, bar 1.00\n",
           // The scripts hid the screen once their files were in.
           "  loading     bar 0.024 0% tip \"\" hidden\n",
           "  lua         started\n",
           "    demo: Main, ting calculator reachable\n",
           // The input area listens through LuaExtend; its event comes from the queue.
           "    demo: input listening, 6 wide\n",
           "    demo: language en after Dispatch returned\n",
           // The table area: a whole table through the creation queue, from the model bundles.
           "    demo: table queued 147 pieces\n",
           // The count is the queue's: the dice area's die is among the pieces. The camera
           // area's template loads through the same queue, a frame ahead of the pieces.
           "    demo: table of 148 pieces built within 5 frames, table id 9000, countdown 15\n",
           // The desk's template carries a dissolve effect that its fields start at 1 and fade
           // in over a second of game time.
           "    demo: table dissolve 0.97\n",
           "    demo: table dissolve 0.50 after 15 frames\n",
           // The table's cameras through the piece facade: the tagged table camera with its 2D
           // child, pointed at the table; a scripted tap picks a tile, a drag turns the pitch up
           // to its limit and a shake locks the input while it runs.
           "    demo: table camera MainCamera tagged MainCamera with Camera2D, the main camera true\n",
           "    demo: table camera at yaw 0 pitch 30, distance 34.8\n",
           "    demo: table tap picks tile 18\n",
           "    demo: table drag turns the pitch from 30 to 50\n",
           "    demo: table shake for 2 frames, input locked true, then false\n",
           // The dice area: a die rolls through its animator and lands; the sound area plays a
           // one-shot to its end on the game clock, then stops a second one by id (the effects
           // area's skill sound took play id 2).
           "    demo: dice 9100 rolls 4 from idle\n",
           "    demo: dice roll after 2 frames\n",
           "    demo: dice show after 38 frames\n",
           "    demo: sound 1 playing\n",
           "    demo: sound 1 done after 17 frames\n",
           "    demo: sound 3 stopped by id\n",
           // The effects area: a skill effect between two tiles with a forced shake and a sound,
           // a beam from a die that grows to the tile and is removed, a pick-up that lands.
           "    demo: effects started, 3 running\n",
           "    demo: effects skill 501 begins, 3 running, show count 1, camera shake on\n",
           "    demo: effects beam 502 begins from die 9001 to tile 2\n",
           "    demo: effects pick-up 503 landed on tile 3 after 31 frames\n",
           "    demo: effects skill 501 done after 32 frames with Skill(Clone), show count 1\n",
           "    demo: effects beam reached the tile after 35 frames, length 3.04\n",
           "    demo: effects beam removed, 0 running\n",
           "    demo: effects after 60 frames, 0 running, show count 0\n",
           // The boot area names a background picture; without an atlas table it is the default sprite.
           "    demo: boot background default\n",
           // The world area: a scene's air walls rise from its side file, dressed with the die
           // model; a player walks into the scene's trigger area (call 16 with tag 7) and a fog
           // volume; a piece walks a three-point route and jumps for 0.6 s (18 frames). The route's
           // frame count is read from the scripts' frame counter, whose place in the frame's update
           // order shifts once the tween area has started the tween driver first.
           "    demo: world walls rising, wall 1 at y -6.00\n",
           "    demo: call 16\n"
           "    demo: world area 7 entered after 25 frames at z 3.75\n",
           "    demo: world wall 1 risen to y 0.00 dressed\n",
           "    demo: world fog colour 0.65 0.40 0.35 after 25 frames, grounded true\n",
           "    demo: world piece reached its route's end (58.00, 6.00) after 87 frames\n",
           "    demo: world piece jumped, down after 18 frames\n",
           // The role effects area: four boxes merge into one mesh; the tapped tile
           // flashes red for 0.2 s, then the queued fade-out runs its 0.5 s and, disposed,
           // leaves the tile opaque.
           "    demo: roleeffects boxes merged into 96 vertices, TableBoxes (48 tri), parts destroyed true\n",
           "    demo: roleeffects tile 18 hit colour 1.00 0.25 0.25, fade-out waiting true\n",
           "    demo: roleeffects fade-out after 8 frames, hit colour back to 0.00, queue 3001\n",
           "    demo: roleeffects fade-out done after 23 frames, alpha 1.00\n",
           "    demo: xTing {1,2,2,3,5,6,7,13,14,15,16,16,16,19} lai 19 -> {1,3,5,6,13,14,16,19}\n",
           "    demo: second 1, frame 29, ting {1,2,3,4,5,6,7,8,9,11,12,13,15} lai 27 -> {15,27}\n",
           "    demo: second 4, frame 119, ting {1,1,1,2,3,4,5,6,7,8,9,9,9} lai 0 -> {1,2,3,4,5,6,7,8,9}\n",
           // The tween area: wind tiles slide in one after another through the tween facade, each
           // callback with its tile; a spinner's sheet plays once; a panel fades to a third; five
           // seconds in, a float text rises over the score.
           "    demo: tween area: 4 tiles sliding in, 2 panel graphics fading, spinner playing once\n",
           "    demo: tween tile 1 in at x -300 after 15 frames\n",
           "    demo: tween spinner stopped at step 7 after 22 frames\n",
           "    demo: tween tile 4 in at x 60 after 33 frames\n",
           "    demo: tween panel faded to 0.35 after 45 frames\n",
           "    demo: tween float text rises over 得分 1200 after 149 frames\n",
           "    demo: quit after 296 frames, 9 s, 296 ting calls, 1258 winning tiles\n",
           "  errors      0\n",
       }) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin\n" << r.out;
  }
  // The quit line is the scripts' last word, printed once.
  EXPECT_EQ(r.out.find("demo: quit"), r.out.rfind("demo: quit"));
}

TEST(Mjclient, ASecondStartFindsTheInstalledArchive) {
  PackedDemo demo;
  ASSERT_TRUE(demo.ok());
  TempFolder data;
  Result first = demo.Run("--frames 120 --data " + data.path());
  ASSERT_EQ(first.rc, 0) << first.out;
  EXPECT_TRUE(fs::exists(data.path() + "/mjgame/scripts/scripts.pkg"));
  EXPECT_FALSE(fs::exists(data.path() + "/mjgame/res.zip"));  // the copied zip goes after the unpack
  // The second start needs no install, and the scripts run the same.
  fs::remove_all(demo.streaming());
  Result second = demo.Run("--frames 120 --data " + data.path());
  ASSERT_EQ(second.rc, 0) << second.out;
  EXPECT_NE(second.out.find("    frame 1    bundle manifest\n"), std::string::npos) << second.out;
  // The same lines up to the quit line, which counts one frame more (Main came a frame sooner).
  auto untilQuit = [](const std::string& out) {
    std::string section = ScriptSection(out);
    return section.substr(0, section.find("    demo: quit"));
  };
  EXPECT_FALSE(untilQuit(second.out).empty());
  EXPECT_EQ(untilQuit(second.out), untilQuit(first.out));
}

TEST(Mjclient, FailedStartsAreReportedAndFailTheRun) {
  const std::string noManifest =
      "{\"absRootPath\": \"mjgame/\", \"absScriptPath\": \"scripts/\", \"absResourcePath\": \"res/\", "
      "\"absCfgPath\": \"Cfg/\", \"absConfigPath\": \"config/\", \"mainfest\": \"none\", "
      "\"entryCfg\": \"AppCfg.json\", \"platformCfg\": \"PlatformCfg.json\", \"appTag\": \"demo\"}";
  struct Case {
    const char* name;
    bool pack;
    std::string file;  // written over a copy of the demo, before packing when `beforePack`
    std::string text;
    bool beforePack;
    std::string expect;
  } cases[] = {
      {"no resource zip", false, "", "", false,
       "  loading     bar 1.000 100% tip \"<color=#e20003ff>初始化文件系统失败,请重启哦~~</color>\" shown\n"},
      {"no manifest", true, "resources/Cfg/CoreCfg.json", noManifest, false,
       "  loading     bar 1.000 100% tip \"<color=#e20003ff>初始化游戏资源失败,请重启哦~~</color>\" shown\n"},
      {"Main raises", true, "scripts/main.lua", "function Main() error('no table today') end", true, "no table today"},
  };
  for (const Case& c : cases) {
    TempFolder game;
    ASSERT_FALSE(game.path().empty());
    fs::copy(kDemo, game.path(), fs::copy_options::recursive);
    if (!c.file.empty() && c.beforePack) game.Write(c.file, c.text);
    PackedDemo demo(game.path());
    ASSERT_TRUE(demo.ok()) << c.name;
    if (!c.file.empty() && !c.beforePack) game.Write(c.file, c.text);
    if (!c.pack) fs::remove_all(demo.streaming());
    Result r = demo.Run("--frames 10");
    EXPECT_EQ(r.rc, 1) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find("  frames      10 at"), std::string::npos) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find(c.expect), std::string::npos) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find("  lua         did not start\n"), std::string::npos) << c.name << "\n" << r.out;
  }
}

TEST(Mjclient, RestartFromTheScriptsEndsTheRunThroughTheQuitSequence) {
  TempFolder game;
  ASSERT_FALSE(game.path().empty());
  fs::copy(kDemo, game.path(), fs::copy_options::recursive);
  game.Write("scripts/main.lua", R"(
    local frames = 0
    function Main() UpdateBeat:Add(function() frames = frames + 1; if frames == 3 then MurGameLaucher.Restart() end end) end
    function OnApplicationQuit() print("quit after " .. frames .. " frames") end
  )");
  PackedDemo demo(game.path());
  ASSERT_TRUE(demo.ok());
  Result r = demo.Run("--frames 50");
  ASSERT_EQ(r.rc, 0) << r.out;
  // Main in frame 5, its third tick in frame 7, which is the last.
  EXPECT_NE(r.out.find("  frames      7 at 30 fps\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    quit after 3 frames\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("quit after"), r.out.rfind("quit after")) << r.out;
}

TEST(Mjclient, BadArgumentsAreRefused) {
  for (const std::string& args :
       {std::string(), std::string("/nonexistent/game"), kDemo + " --frames", kDemo + " --frames -3",
        kDemo + " --frames ten", kDemo + " " + kDemo, kDemo + " --input", kDemo + " --input /nonexistent/input.txt",
        kDemo + " --screenshot"}) {
    EXPECT_EQ(RunTool("mjclient", args).rc, 2) << args;
  }
}

TEST(Mjclient, ScriptsSeeTheScriptedInputFrameByFrame) {
  TempFolder game;
  ASSERT_FALSE(game.path().empty());
  fs::copy(kDemo, game.path(), fs::copy_options::recursive);
  game.Write("scripts/main.lua", R"(
    function Main() print("main at frame " .. Time.frameCount) end
    function Update()
      if Input.GetKeyDown(KeyCode.Space) then print("space down at frame " .. Time.frameCount) end
      if Input.GetKeyUp("space") then print("space up at frame " .. Time.frameCount) end
      for i = 0, Input.touchCount - 1 do
        local t = Input.GetTouch(i)
        print("touch " .. t.fingerId .. " phase " .. t.phase .. " at " .. t.position.x .. "," .. t.position.y)
      end
    end
  )");
  PackedDemo demo(game.path());
  ASSERT_TRUE(demo.ok());
  // The scripts run from the fifth frame on (start-up takes the first ones).
  game.Write("input.txt",
             "# eight quiet frames\nwait=8\nkeydown=Space touch=3,began,5,6\n\nkeyup=Space touch=3,ended,5,6\n");
  Result r = demo.Run("--frames 14 --input " + game.path() + "/input.txt");
  ASSERT_EQ(r.rc, 0) << r.out;
  EXPECT_NE(ScriptSection(r.out).find("    space down at frame 9\n"
                                      "    touch 3 phase 0 at 5.0,6.0\n"
                                      "    touch 3 phase 2 at 5.0,6.0\n"
                                      "    space up at frame 11\n"
                                      "    touch 3 phase 3 at 5.0,6.0\n"),
            std::string::npos)
      << r.out;
  // Without a file the run has no input at all.
  r = demo.Run("--frames 14");
  ASSERT_EQ(r.rc, 0) << r.out;
  EXPECT_EQ(r.out.find("space"), std::string::npos) << r.out;
}

TEST(Mjclient, ABadInputScriptStopsTheRunWithItsLine) {
  TempFolder tmp;
  tmp.Write("input.txt", "wait=2\nkeydown=Escape\nkeydown=NotAKey\n");
  Result r = RunTool("mjclient", kDemo + " --frames 5 --input " + tmp.path() + "/input.txt", mjtest::ToolErr::Join);
  EXPECT_EQ(r.rc, 2);
  EXPECT_NE(r.out.find("line 3: unknown key 'NotAKey'"), std::string::npos) << r.out;
}

TEST(Mjclient, ScreenshotWritesTheLastFrameAsPng) {
  TempFolder out;
  std::string shot = out.path() + "/last.png";
  PackedDemo demo;
  ASSERT_TRUE(demo.ok());
  Result r = demo.Run("--frames 120 --screenshot " + shot);
  EXPECT_EQ(r.rc, 0) << r.out;
  EXPECT_NE(r.out.find("  screenshot  " + shot + " ("), std::string::npos) << r.out;
  std::ifstream in(shot, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  // A folder that cannot take the file is an error of the run, not a crash.
  Result bad = demo.Run("--frames 1 --screenshot /nonexistent-folder/x.png");
  EXPECT_EQ(bad.rc, 1);
  EXPECT_NE(bad.out.find("cannot write the screenshot"), std::string::npos) << bad.out;
}

// The phone area logs in and shares through the share SDK stand-in.
TEST(Mjclient, DemoPhoneAreaLogsInAndShares) {
  PackedDemo demo;
  ASSERT_TRUE(demo.ok());
  Result r = demo.Run("--frames 90");
  ASSERT_EQ(r.rc, 0) << r.out;
  for (const char* line :
       {"    demo: phone login authorised 1, state 1, user info received\n", "    demo: phone share on 22, state 1\n",
        "    demo: phone share on 23, state 1\n", "    demo: phone network 2, platform pc\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin\n" << r.out;
  }
}

// The input area prints the events of the demo's scripted input in order, through LuaExtend's
// listeners (the scale through the input manager's), and its timer and language event.
TEST(Mjclient, DemoInputAreaPrintsTheEventOrder) {
  PackedDemo demo;
  ASSERT_TRUE(demo.ok());
  Result r = demo.Run("--frames 60 --input " + kDemo + "/input.txt");
  ASSERT_EQ(r.rc, 0) << r.out;
  // The area's event lines in order (other areas print between them).
  std::vector<std::string> events;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("demo: input ") != std::string::npos && line.find("listening") == std::string::npos)
      events.push_back(line.substr(line.find("demo: input ") + 12));
  }
  const std::vector<std::string> expected = {"touch begin 100,200 (frame 7)", "touch end 100,200 (frame 9)",
                                             "click 100,200 (frame 9)",       "scale +2.0 (frame 14)",
                                             "key down 97 (frame 19)",        "key hold 97 (frame 19)",
                                             "key down 98 (frame 20)",        "key up 97 (frame 22)",
                                             "key hold 98 (frame 22)",        "key up 98 (frame 24)"};
  ASSERT_GE(events.size(), expected.size()) << r.out;
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + expected.size()), expected) << r.out;
  for (const char* line : {"    demo: input listening, 6 wide\n", "    demo: language en after Dispatch returned\n",
                           "    demo: countdown done after 30 frames, id  ,  True  ,  null\n", "  errors      0\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin\n" << r.out;
  }
  // Without the input file the area only listens.
  r = demo.Run("--frames 30");
  EXPECT_NE(r.out.find("    demo: input listening, 6 wide\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("demo: input key"), std::string::npos) << r.out;
}

// The phone area also gets a location fix (call 27, WGS-84), records a voice message, uploads
// and plays it (call 2001 with 4, then 5), and joins a voice room and lists its microphones
// (call 2333), all through the SDK stand-ins.
TEST(Mjclient, DemoPhoneAreaLocatesRecordsAndTalks) {
  PackedDemo demo;
  ASSERT_TRUE(demo.ok());
  Result r = demo.Run("--frames 90");
  ASSERT_EQ(r.rc, 0) << r.out;
  for (const char* line :
       {"    demo: phone location 31.232358257753, 121.469177942607, in 黄浦区\n",
        "    demo: phone voice message of 500 ms uploaded\n", "    demo: phone voice message played: 4 at 3, 5 at 3\n",
        "    demo: phone voice room 1 true, 3 true, 11 {1001}\n", "  errors      0\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin\n" << r.out;
  }
}

}  // namespace

// The UI-animation area: a skeleton plays "enter" then its queued "loop" through the skeletal
// animation widget, a flipbook cycles its four frames, a spinner's sheet plays once through the
// sprite animation widget, a scripted tap on a chat line's link reaches the rich-text widget's
// callback with the link's name, and a scripted drag of 40 pixels turns a model view's die by
// -40 degrees while the view's raw image shows its camera's picture of the die.
TEST(Mjclient, DemoUiAnimAreaPlaysAnimationsTapsALinkAndTurnsAModel) {
  PackedDemo demo;
  ASSERT_TRUE(demo.ok());
  Result r = demo.Run("--frames 120");
  ASSERT_EQ(r.rc, 0) << r.out;
  size_t at = 0;
  for (const char* line : {"    demo: uianim skeleton start enter after 0 frames\n",
                           "    demo: uianim chat line with 1 link and 1 picture\n",
                           "    demo: uianim area: a skeleton, a flipbook and a spinner playing\n",
                           "    demo: uianim flipbook of 4 frames cycled after 9 frames\n",
                           "    demo: uianim skeleton complete enter after 15 frames\n",
                           "    demo: uianim skeleton end enter after 15 frames\n",
                           "    demo: uianim skeleton start loop after 15 frames\n",
                           "    demo: uianim spinner stopped at step 5 after 16 frames\n",
                           "    demo: uianim chat link user:7 clicked after 20 frames\n",
                           "    demo: uianim skeleton complete loop after 45 frames\n",
                           "    demo: uianim model view turned to 320 degrees by a drag after 100 frames\n",
                           "    demo: uianim model view picture 512x512 shows the die: true\n"}) {
    size_t found = r.out.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\nin\n" << r.out;
    if (found != std::string::npos) at = found;
  }
  EXPECT_NE(r.out.find("  errors      0\n"), std::string::npos) << r.out;
}
