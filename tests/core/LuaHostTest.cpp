// The Lua host on "LuaSvrProxy": start order, script lookup loose and in the script archive,
// scene loads, quit, the collection period and LuaDataCache.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/LuaDataCache.h"
#include "core/LuaMgr.h"
#include "core/LuaSvr.h"
#include "foundation/FileProxy.h"
#include "foundation/MurFS.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "platform/engine/Scene.h"
#include "support/PlayerFixture.h"

namespace {

// Runs the Lua host on small scripts written by each test and checks what they did, in order.
// Scripts call record, a function bound in SetUp that appends to this list, which is cleared
// before each host test. The usual path is to write main.lua, call LuaMgr::initilize and compare
// the list. Tests that restart the host call Release and step one frame first. The LuaDataCache
// test at the end uses neither the host nor the list.
std::vector<std::string> gEvents;

class LuaHostTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    gEvents.clear();
    root = persistentPath() + "/scripts";
    LuaSvr::scriptPath = [this] { return root; };
    LuaSvr::ClearBindings();
    // Adds record on top of the core API. The core bindings do not depend on this list: after the
    // clearing above, the first test still finds LuaCallMgr.
    LuaSvr::AddBindings([](lua::Binder& b) { b.fn("record", [](const std::string& e) { gEvents.push_back(e); }); });
    KivFile::FileProxy::ResetHandler();
    // The base script runs before the bindings are registered.
    Script("Lua/base.lua", "BASE = (BASE or 0) + 1");
  }
  void TearDown() override {
    LuaMgr::Release();
    KivFile::FileProxy::Release();
    PlayerFixture::TearDown();
    // The binding list is static, so record would otherwise stay registered for later tests.
    LuaSvr::ClearBindings();
    KivFile::FileProxy::ResetHandler();
  }
  void Script(const std::string& rel, const std::string& code) { WriteFile(root, rel, code); }
  // Packs the script folder into an archive, removes the loose copies and opens the archive.
  void PackAndRemoveLoose() {
    std::vector<std::string> files;
    for (auto& e : std::filesystem::recursive_directory_iterator(root))
      if (e.is_regular_file()) files.push_back(e.path().string());
    // The archive lies beside the script folder, not in it, so removing the folder leaves it in
    // place.
    std::string pkg = persistentPath() + "/scripts.pkg";
    auto writer = MurFS::MurFSFileWriter::GetWriter(pkg);
    writer->WriteFiles(root, files);
    // The writer is finished before the loose files go and before the archive is opened for
    // reading.
    writer->Dispose();
    std::filesystem::remove_all(root);
    KivFile::FileProxy::Initilize(pkg);
  }
  // A borrowed pointer; LuaMgr keeps ownership of the host.
  LuaSvr* Host() { return LuaMgr::luaSvr.get(); }

  std::string root;
};

// The first line runs while the script loads, before Main is called. It records BASE, which shows
// whether the base script ran earlier, and math.type shows that the scene index arrives as an
// integer.
const char* kMain = R"(
  record('main ran, base=' .. tostring(BASE) .. ', callmgr=' .. tostring(LuaCallMgr ~= nil))
  function Main() record('Main') end
  function OnLevelWasLoaded(index) record('level ' .. index .. ' ' .. math.type(index)) end
  function OnApplicationQuit() record('quit') end
)";

TEST_F(LuaHostTest, StartsInOrderAndForwardsScenesAndQuit) {
  Script("main.lua", kMain);
  LuaMgr::initilize();
  ASSERT_NE(Host(), nullptr);
  // base=1 means the base script ran exactly once, ahead of main.lua.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"main ran, base=1, callmgr=true", "Main"}));
  // -1 stands for no collection timer, which is what the failed starts further down leave behind.
  EXPECT_NE(Host()->gcTimerId(), -1);
  EXPECT_EQ(Host()->gcPeriodMinutes(), 5);
  auto* go = engine::GameObject::Find("LuaSvrProxy");
  ASSERT_NE(go, nullptr);
  EXPECT_NE(go->GetComponent<lua::LuaLooper>(), nullptr);

  engine::Scene* scene = engine::SceneManager::CreateScene("desk");
  // The index must be set before the notice, because OnLevelWasLoaded receives it.
  scene->buildIndex(3);
  engine::SceneManager::NotifySceneLoaded(scene, engine::LoadSceneMode::Single);
  EXPECT_EQ(gEvents.back(), "level 3 integer");

  LuaMgr::Release();
  // The checks for the quit call and for the vanished proxy object come after one full frame.
  StepFrames(1);
  EXPECT_EQ(gEvents.back(), "quit");
  EXPECT_EQ(engine::GameObject::Find("LuaSvrProxy"), nullptr);
  // Quit runs once, whatever comes first.
  engine::Player::RaiseQuit();
  EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "quit"), 1);
}

TEST_F(LuaHostTest, QuitOnApplicationQuitDisposesTheState) {
  Script("main.lua", kMain);
  LuaMgr::initilize();
  // Taken before the quit, because the host object outlives its Lua state: the quit disposes the
  // state, stops the timer and drops the level callback, and the host can still be asked about
  // them.
  LuaSvr* host = Host();
  engine::Player::RaiseQuit();
  EXPECT_EQ(gEvents.back(), "quit");
  EXPECT_EQ(host->luaState(), nullptr);
  EXPECT_EQ(host->gcTimerId(), -1);
  EXPECT_FALSE(host->hasOnLevelWasLoaded());
}

TEST_F(LuaHostTest, RequireAndDoFileFindScriptsLooseAndInTheArchive) {
  // The dot in a module name becomes a folder separator, so ui.missing is looked up as
  // ui/missing.lua. The final true in string.find turns pattern matching off, which keeps the dot
  // in the file name literal.
  Script("main.lua", R"(
    local panel = require 'ui.main_panel'
    record(panel.source)
    local ok, err = pcall(require, 'ui.missing')
    record(tostring(ok) .. ' ' .. tostring(string.find(err, "no file 'ui/missing.lua'", 1, true) ~= nil))
    function Main() end
  )");
  // The source is the module name behind Lua's "@" mark, not a disk path, so it reads the same for
  // loose and packed scripts.
  Script("ui/main_panel.lua", "return {source = debug.getinfo(1, 'S').source}");
  // Loose files come first because packing deletes them.
  for (bool archive : {false, true}) {
    gEvents.clear();
    if (archive) PackAndRemoveLoose();
    LuaMgr::initilize();
    EXPECT_EQ(gEvents, (std::vector<std::string>{"@ui.main_panel", "false true"})) << "archive " << archive;
    LuaMgr::Release();
    StepFrames(1);
  }
}

TEST_F(LuaHostTest, RequireKeepsCaseWhileDoFileLowersItOnMobile) {
  Script("main.lua", "require 'UI.Panel' function Main() end");
  Script("UI/Panel.lua", "record('upper panel')");
  LuaMgr::initilize();
  EXPECT_EQ(gEvents.back(), "upper panel");
  LuaMgr::Release();
  StepFrames(1);

  // On Android the start script path is lower-cased: "Lua/base.lua" becomes "lua/base.lua".
  engine::Application::SetPlatform(engine::Platform::Android);
  KivFile::FileProxy::ResetHandler();
  gEvents.clear();
  LuaMgr::initilize();
  // Only "Lua/base.lua" exists, so the lower-cased path finds nothing and the start ends before
  // main.lua runs. That is why no event is recorded.
  EXPECT_TRUE(engine::Debug::RecentContains("require Lua.base error can't find lua/base.lua", engine::LogType::Error));
  EXPECT_TRUE(gEvents.empty());
  LuaMgr::Release();
  StepFrames(1);

  // With a lower-case base script present the start goes through. The module UI.Panel is still
  // found under its mixed-case path, so require does not lower its names.
  Script("lua/base.lua", "LOWER_BASE = true");
  Script("main.lua", "require 'UI.Panel' record('lower base ' .. tostring(LOWER_BASE)) function Main() end");
  gEvents.clear();
  LuaMgr::initilize();
  EXPECT_EQ(gEvents, (std::vector<std::string>{"upper panel", "lower base true"}));
  // The period is 10 minutes on Android, against 5 in the first test.
  EXPECT_EQ(Host()->gcPeriodMinutes(), 10);
}

// Covers three ways a start can end early: no main.lua, no Main function, and a Main that raises
// an error. In each case initilize returns normally and no collection timer is started.
TEST_F(LuaHostTest, StartEndsWhenMainScriptOrMainIsMissing) {
  LuaMgr::initilize();
  EXPECT_TRUE(engine::Debug::RecentContains("require main error can't find main.lua", engine::LogType::Error));
  EXPECT_EQ(Host()->gcTimerId(), -1);
  LuaMgr::Release();
  StepFrames(1);

  Script("main.lua", "record('no Main here')");
  gEvents.clear();
  LuaMgr::initilize();
  EXPECT_EQ(gEvents.back(), "no Main here");
  // A missing function is reported as a plain log entry, while the missing script above is an
  // error.
  EXPECT_TRUE(engine::Debug::RecentContains("Lua function Main not exists", engine::LogType::Log));
  EXPECT_TRUE(engine::Debug::RecentContains("Lua function OnLevelWasLoaded not exists", engine::LogType::Log));
  EXPECT_EQ(Host()->gcTimerId(), -1);

  Script("main.lua", "function Main() error('main failed') end");
  LuaMgr::Release();
  StepFrames(1);
  // Empties the message list so that the next search sees only this start.
  engine::Debug::ClearRecent();
  LuaMgr::initilize();
  // The script error is logged as an exception and does not leave initilize.
  EXPECT_TRUE(engine::Debug::RecentContains("main failed", engine::LogType::Exception));
  EXPECT_EQ(Host()->gcTimerId(), -1);
}

// A second start neither reuses nor removes the first proxy object, so two stay on the persistent
// scene and Main runs once for each.
TEST_F(LuaHostTest, SecondInitilizeMakesASecondHost) {
  Script("main.lua", kMain);
  LuaMgr::initilize();
  LuaMgr::initilize();
  int hosts = 0;
  for (auto* go : engine::SceneManager::persistentScene()->GetRootGameObjects())
    if (go->name() == "LuaSvrProxy") ++hosts;
  EXPECT_EQ(hosts, 2);
  EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "Main"), 2);
}

TEST_F(LuaHostTest, FullCollectionRunsOncePerPeriod) {
  // Stopping the automatic collector leaves only the host's timed collection to free the table.
  // Nothing refers to the table once Main returns, so its __gc call marks the moment of that
  // collection.
  Script("main.lua", R"(
    collectgarbage('stop')
    function Main()
      setmetatable({}, {__gc = function() record('collected') end})
    end
  )");
  LuaMgr::initilize();
  // 290 seconds is just short of the 5 minute period, and 20 more reach 310, just past it. One
  // period has then ended, so one collection is expected.
  AdvanceSeconds(4 * 60 + 50);
  EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "collected"), 0);
  AdvanceSeconds(20);
  EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "collected"), 1);
}

TEST(LuaDataCacheTest, TakenNameIsReplacedOnlyWhenAllowed) {
  engine::Debug::SetConsoleEcho(false);
  auto& cache = LuaDataCache::Instance();
  // The cache is a single shared instance, so entries left by other code are removed first.
  cache.ClearAllDic();
  cache.AddDataToDic("colors", 1, false);
  // The flag false forbids replacing, so the value 1 stays and an error is logged.
  cache.AddDataToDic("colors", 2, false);
  EXPECT_EQ(std::any_cast<int>(cache.GetDataWithDataName("colors")), 1);
  EXPECT_TRUE(
      engine::Debug::RecentContains("cacheDataForLua   已经存在这个数据，而且是不可替换", engine::LogType::Error));
  // The flag of the new call decides: 3 replaces the value although it was first added with false.
  cache.AddDataToDic("colors", 3, true);
  EXPECT_EQ(std::any_cast<int>(cache.GetDataWithDataName("colors")), 3);
  cache.RemoveDataFromDic("colors");
  // A name that is not stored gives an empty value instead of an exception, and removing an absent
  // name does nothing.
  EXPECT_FALSE(cache.GetDataWithDataName("colors").has_value());
  cache.RemoveDataFromDic("absent");
}

}  // namespace
