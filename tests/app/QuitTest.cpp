// The quit sequence: once however reached, the scripts' quit first with every service still
// there, the logger last, no manager made again once it has begun.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/AppModulus.h"
#include "app/BootFixture.h"
#include "assets/AssetMgr.h"
#include "assets/ConfMgr.h"
#include "core/AppClock.h"
#include "core/AppEventDispatcher.h"
#include "core/AppLifecycle.h"
#include "core/AppPath.h"
#include "core/AppSetting.h"
#include "core/KivEvent.h"
#include "core/LuaMgr.h"
#include "core/LuaSvr.h"
#include "core/TimerMgr.h"
#include "effects/EffectMgr.h"
#include "foundation/FileProxy.h"
#include "foundation/LogUtils.h"
#include "foundation/MurLog.h"
#include "foundation/MurLogThread.h"
#include "launcher/LoadingAgent.h"
#include "platform/engine/Application.h"
#include "platform/engine/Player.h"
#include "services/SDKAgent.h"
#include "world/InputMgr.h"

namespace {

// What the scripts' OnApplicationQuit found alive, by service.
std::vector<std::string> gSeenAtQuit;
int gQuitCalls = 0;

void Probe() {
  ++gQuitCalls;
  gSeenAtQuit.clear();
  auto seen = [](bool alive, const char* name) {
    if (alive) gSeenAtQuit.emplace_back(name);
  };
  seen(KivLuaCallMgr::caller() != nullptr, "KivLuaCallMgr");
  seen(AppSetting::Instance() != nullptr, "AppSetting");
  seen(KivUtils::ConfMgr::Current() != nullptr, "ConfMgr");
  seen(AppClock::Instance() != nullptr, "AppClock");
  seen(AppModulus::Instance() != nullptr, "AppModulus");
  seen(KivBundle::AssetMgr::Current() != nullptr, "PoolMgr");
  seen(LoadingAgent::Instance() != nullptr, "LoadingAgent");
  seen(KivCommon::SDKAgent::SDKAgentService::Current() != nullptr, "SDKExtend");
  seen(KivTimer::TimerMgr::Current() != nullptr, "TimerMgr");
  seen(KivEvent::KivEventTrigger::Current() != nullptr, "KivEventTrigger");
  seen(KivFile::FileProxy::Archive() != nullptr, "FileProxy");
  seen(KivUtils::LogUtils::Plugged() != nullptr && KivUtils::MurLog::Instance() != nullptr, "LogUtils");
}

class QuitTest : public BootFixture {
 protected:
  void SetUp() override {
    BootFixture::SetUp();
    gSeenAtQuit.clear();
    gQuitCalls = 0;
    WriteGame();
    LuaSvr::AddBindings("quit-probe", [](lua::Binder& b) { b.cls<QuitTest>("QuitProbe").fn("Probe", &Probe); });
    WriteScript("main.lua",
                "function Main() end\n"
                "function OnApplicationQuit()\n"
                "  QuitProbe.Probe()\n"
                "  if failQuit then error('quit went wrong') end\n"
                "end\n");
    engine::Application::SetPlatform(platform_);
    HandOver();
    ASSERT_GT(StepUntil(AppMain::BootStage::LuaRunning), 0);
    InputMgr::Instance();
  }
  void TearDown() override {
    LuaSvr::AddBindings("quit-probe", [](lua::Binder&) {});
    BootFixture::TearDown();
  }
  engine::Platform platform_ = engine::Platform::LinuxPlayer;
};

// Errors are captured on the phones and the Windows player; those pending at quit go to the
// cache file.
class QuitWithCaptureTest : public QuitTest {
 protected:
  void SetUp() override {
    platform_ = engine::Platform::WindowsPlayer;
    QuitTest::SetUp();
  }
};

TEST_F(QuitTest, TheScriptsQuitFirstWhileEveryServiceIsStillThere) {
  engine::Player::RaiseQuit();
  ASSERT_EQ(gQuitCalls, 1);
  EXPECT_EQ(gSeenAtQuit, (std::vector<std::string>{"KivLuaCallMgr", "AppSetting", "ConfMgr", "AppClock", "AppModulus",
                                                   "PoolMgr", "LoadingAgent", "SDKExtend", "TimerMgr",
                                                   "KivEventTrigger", "FileProxy", "LogUtils"}));
  // Then everything went, the Lua host at once (not at the end of the frame).
  EXPECT_EQ(KivLuaCallMgr::caller(), nullptr);
  EXPECT_EQ(AppSetting::Instance(), nullptr);
  EXPECT_EQ(KivUtils::ConfMgr::Current(), nullptr);
  EXPECT_EQ(AppClock::Instance(), nullptr);
  EXPECT_EQ(AppModulus::Instance(), nullptr);
  EXPECT_EQ(engine::GameObject::Find(AppModulus::kCanvasName), nullptr);
  EXPECT_EQ(KivBundle::AssetMgr::Current(), nullptr);
  EXPECT_EQ(LoadingAgent::Instance(), nullptr);
  EXPECT_EQ(KivCommon::SDKAgent::SDKAgentService::Current(), nullptr);
  EXPECT_EQ(KivTimer::TimerMgr::Current(), nullptr);
  EXPECT_EQ(KivEvent::KivEventTrigger::Current(), nullptr);
  EXPECT_EQ(InputMgr::Current(), nullptr);
  EXPECT_FALSE(LuaMgr::exists());
  EXPECT_EQ(engine::GameObject::Find("LuaSvrProxy"), nullptr);
  EXPECT_EQ(KivFile::FileProxy::Archive(), nullptr);
}

TEST_F(QuitTest, QuitRunsOnceWhetherReleaseOrTheEngineCallbackComesFirst) {
  AppMain::Release();
  EXPECT_TRUE(AppMain::quitDone());
  engine::Player::RaiseQuit();
  AppMain::Release();
  StepFrames(1);
  EXPECT_EQ(gQuitCalls, 1);
}

TEST_F(QuitTest, OnceQuitHasBegunNoGetterMakesANewManager) {
  AppMain::Release();
  EXPECT_TRUE(AppLifecycle::IsQuitting());
  EXPECT_EQ(KivTimer::TimerMgr::Instance(), nullptr);
  EXPECT_EQ(KivTimer::TimerMgr::SetCountDown(1.0, [](int32_t) {}), -1);
  EXPECT_EQ(KivEvent::KivEventTrigger::Instance(), nullptr);
  EXPECT_EQ(AppEventDispatcher::Instance(), nullptr);
  EXPECT_EQ(InputMgr::Instance(), nullptr);
  EXPECT_EQ(EffectMgr::Instance(), nullptr);
  LuaMgr::initilize();
  EXPECT_FALSE(LuaMgr::exists());
  EXPECT_EQ(engine::GameObject::Find(KivTimer::TimerMgr::Tag), nullptr);
  // The framework reset ends the quit: a later call makes a new service again.
  ReleaseFramework(FrameworkRelease::Reset);
  EXPECT_FALSE(AppLifecycle::IsQuitting());
  EXPECT_NE(KivTimer::TimerMgr::Instance(), nullptr);
  EXPECT_NE(AppEventDispatcher::Instance(), nullptr);
}

TEST_F(QuitWithCaptureTest, AnErrorDuringQuitIsStillWrittenByTheLogger) {
  LuaMgr::luaSvr->luaState()->Set("failQuit", true);
  const std::string trace = AppPath::ClientTrace;
  ASSERT_FALSE(trace.empty());
  // The upload thread's first check sends at once; let it pass before quit, or it could take the
  // quit-time error into a post that fails (a failed post drops its batch).
  ASSERT_TRUE(KivUtils::MurLogThread::WaitForChecks(1));
  engine::Player::RaiseQuit();
  EXPECT_EQ(gQuitCalls, 1);
  // The rest of the sequence went on after the failed step.
  EXPECT_EQ(KivTimer::TimerMgr::Current(), nullptr);
  EXPECT_EQ(KivFile::FileProxy::Archive(), nullptr);
  const std::string cached = ReadFile(trace);
  EXPECT_NE(cached.find("quit went wrong"), std::string::npos) << cached;
}

}  // namespace
