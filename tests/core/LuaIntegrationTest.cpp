// The Lua host together with the services it runs on: the script folder that the settings
// resolve, the collection timer on the timer service's minute beat, and the core-side caller's
// dispatch on the network event bus.
#include <gtest/gtest.h>
#include "support/Fixtures.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/AppNet.h"
#include "core/AppPath.h"
#include "core/AppSetting.h"
#include "core/KivEvent.h"
#include "core/KivLuaCall.h"
#include "core/LuaMgr.h"
#include "core/LuaSvr.h"
#include "core/TimerMgr.h"
#include "foundation/FileProxy.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "support/PlayerFixture.h"

namespace fs = std::filesystem;
using engine::Platform;
using KivTimer::Beat;
using KivTimer::TimerMgr;

namespace {

// Scripts write here through the bound record function. The list outlives the host, so what a
// script records while quitting can still be read after the release.
std::vector<std::string> gEvents;

class LuaIntegrationTest : public PlayerFixture {
 protected:
  // The record binding has to be registered before LuaMgr::initilize, because main.lua calls it
  // while it is being loaded.
  void SetUp() override {
    PlayerFixture::SetUp();
    gEvents.clear();
    AppPath::Clear();
    LuaSvr::scriptPath = &LuaSvr::SettingsScriptPath;
    LuaSvr::ClearBindings();
    LuaSvr::AddBindings([](lua::Binder& b) { b.fn("record", [](const std::string& e) { gEvents.push_back(e); }); });
    KivFile::FileProxy::ResetHandler();
  }
  // The host goes before the timer service, since its quit takes its collection timer out of that
  // service. The bindings are cleared last because a quitting script still calls record.
  void TearDown() override {
    LuaMgr::Release();
    TimerMgr::Release();
    AppSetting::Release();
    PlayerFixture::TearDown();
    AppPath::Clear();
    LuaSvr::ClearBindings();
    KivFile::FileProxy::ResetHandler();
  }
  // A base script and a start script that records where it was found.
  void Scripts(const std::string& folder, const std::string& tag, bool lowerBase = false) {
    // The spelling of the folder matters on a case-sensitive file system: the callers use "lua" on
    // mobile platforms and "Lua" elsewhere. An empty base script is enough here.
    WriteFile(folder, lowerBase ? "lua/base.lua" : "Lua/base.lua", "");
    // The first record runs on loading, before Main is called, so the tag tells which folder's
    // script was taken.
    WriteFile(folder, "main.lua",
              "record('main " + tag + "') function Main() end function OnApplicationQuit() record('quit') end");
  }
  LuaSvr* Host() { return LuaMgr::luaSvr.get(); }
};

TEST_F(LuaIntegrationTest, ScriptsComeFromTheScriptPathTheSettingsResolve) {
  // Before any settings: the persistent data folder's "scripts".
  Scripts(persistentPath() + "/scripts", "default");
  LuaMgr::initilize();
  EXPECT_EQ(gEvents, (std::vector<std::string>{"main default"}));
  LuaMgr::Release();
  StepFrames(1);

  fs::copy(std::string(MJ_FIXTURES) + "/core/resources", resourcesPath(), fs::copy_options::recursive);
  struct Case {
    Platform platform;
    std::string base;
  } cases[] = {{Platform::LinuxPlayer, rootPath()}, {Platform::Android, persistentPath()}};
  for (const Case& c : cases) {
    // The platform decides where the folders resolve, so it is set before the old settings and
    // paths are dropped and loaded again. Without the drop the second case could keep the first
    // one's folder.
    engine::Application::SetPlatform(c.platform);
    KivFile::FileProxy::ResetHandler();
    AppSetting::Release();
    AppPath::Clear();
    AppSetting::initilize();
    const std::string folder = c.base + "/mjgame/scripts/";
    // The scripts are about to be written to this folder, so a wrong one ends the test here.
    ASSERT_EQ(AppPath::ScriptPath, folder);
    Scripts(folder, "settings", engine::Application::isMobilePlatform());
    // Releasing the previous host appended its "quit", which would otherwise stand before the
    // expected entry.
    gEvents.clear();
    LuaMgr::initilize();
    EXPECT_EQ(gEvents, (std::vector<std::string>{"main settings"})) << folder;
    LuaMgr::Release();
    StepFrames(1);
  }
}

TEST_F(LuaIntegrationTest, CollectionIsAMinuteBeatOfTheTimerService) {
  struct Case {
    Platform platform;
    int32_t minutes;
  } cases[] = {{Platform::WindowsPlayer, 5}, {Platform::Android, 10}};
  for (const Case& c : cases) {
    engine::Application::SetPlatform(c.platform);
    KivFile::FileProxy::ResetHandler();
    const std::string folder = persistentPath() + "/scripts";
    WriteFile(folder, engine::Application::isMobilePlatform() ? "lua/base.lua" : "Lua/base.lua", "");
    // With the automatic collector stopped, the unreachable table that Main leaves behind waits
    // for an explicit collection. Its finalizer therefore shows when the host's timer ran.
    WriteFile(folder, "main.lua", R"(
      collectgarbage('stop')
      function Main() setmetatable({}, {__gc = function() record('collected') end}) end
    )");
    gEvents.clear();
    LuaMgr::initilize();
    // The id is kept because it is looked up again after the host has gone.
    const int32_t id = Host()->gcTimerId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(Host()->gcPeriodMinutes(), c.minutes);
    ASSERT_NE(TimerMgr::Current(), nullptr);
    EXPECT_TRUE(TimerMgr::Current()->normalPool().HasEvery(Beat::Minute, id));

    // For 5 minutes the checks fall at 290 s and 310 s, for 10 minutes at 590 s and 610 s. Main
    // makes one such table, so the count is exactly 1 after the beat.
    AdvanceSeconds(c.minutes * 60.0 - 10.0);
    EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "collected"), 0) << c.minutes;
    AdvanceSeconds(20.0);
    EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "collected"), 1) << c.minutes;

    // The host's quit removes its timer from the service.
    LuaMgr::Release();
    StepFrames(1);
    EXPECT_FALSE(TimerMgr::Current()->normalPool().HasEvery(Beat::Minute, id));
  }
}

TEST_F(LuaIntegrationTest, QuitAfterTheTimerServiceWentLeavesItGone) {
  Scripts(persistentPath() + "/scripts", "x");
  LuaMgr::initilize();
  // Without a registered timer the quit would have nothing to remove, and the checks below would
  // prove nothing.
  ASSERT_NE(Host()->gcTimerId(), -1);
  TimerMgr::Release();
  LuaMgr::Release();
  StepFrames(1);
  EXPECT_EQ(gEvents.back(), "quit");
  EXPECT_EQ(TimerMgr::Current(), nullptr) << "the quit must not bring the timer service back";
  EXPECT_EQ(engine::GameObject::Find(TimerMgr::Tag), nullptr);
}

TEST_F(LuaIntegrationTest, DispatchReachesTheNetBusOnTheNextDelivery) {
  KivLuaCallMgr::Release();
  KivLuaCallMgr::Register(std::make_shared<KivLuaCall>());
  std::vector<std::string> got;
  // The handler is kept in a variable because RemoveListener needs it again. An argument without a
  // value shows up as -1 or as size 0 in the text.
  KivEvent::TriggerEventHandler handler = [&](const KivEvent::TriggerEventArgs& e) {
    auto proto = e.GetData<int16_t>(0);
    auto bytes = e.GetData<KivUtils::ByteArray>(1);
    got.push_back(e.EventName() + " " + std::to_string(e.Length()) + " " + std::to_string(proto.value_or(-1)) + " " +
                  std::to_string(bytes ? bytes->View().size() : 0));
  };
  AppNet::Instance()->AddListener("net_msg", handler);

  KivUtils::ByteArray buffer(std::vector<uint8_t>{1, 2, 3});
  // The braces make the argument an int16_t, the type the listener asks for; a plain 1201 would be
  // an int.
  KivLuaCallMgr::Dispatch("net_msg", int16_t{1201}, buffer);
  KivLuaCallMgr::Dispatch("other_msg", int16_t{7}, buffer);  // nobody listens
  buffer.WriteByte(4);                                       // the event carries the buffer as it was when dispatched
  EXPECT_TRUE(got.empty()) << "events are delivered later, on the main loop";
  StepFrames(2);
  // The parts are the event name, two arguments, the number 1201 and three bytes, without the
  // fourth byte written later.
  EXPECT_EQ(got, (std::vector<std::string>{"net_msg 2 1201 3"}));

  // The handler refers to the local list, so it must leave the bus before this test returns.
  AppNet::Instance()->RemoveListener("net_msg", handler);
  KivLuaCallMgr::Release();
}

}  // namespace
