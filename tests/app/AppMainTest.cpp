// Start-up through AppMain, its two failures, focus, pause and Escape.
#include <gtest/gtest.h>

#include <any>
#include <string>

#include <algorithm>
#include "app/AppModulus.h"
#include "app/BootFixture.h"
#include "app/UIExtend.h"
#include "assets/AssetMgr.h"
#include "assets/ConfMgr.h"
#include "board/ChessMgr.h"
#include "core/AppClock.h"
#include "core/AppEventDispatcher.h"
#include "core/AppPath.h"
#include "core/AppSetting.h"
#include "core/KivLoadingAgent.h"
#include "core/LayerHelper.h"
#include "core/LuaMgr.h"
#include "core/LuaSvr.h"
#include "core/PlatformSetting.h"
#include "foundation/DebugTool.h"
#include "foundation/FileProxy.h"
#include "foundation/LogUtils.h"
#include "foundation/MurLog.h"
#include "foundation/UIMonitor.h"
#include "foundation/XMLParser.h"
#include "launcher/InitGameLoadingHandler.h"
#include "launcher/LoadingAgent.h"
#include "platform/engine/Application.h"
#include "platform/engine/GUI.h"
#include "platform/engine/Input.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Player.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Screen.h"
#include "services/SDKAgent.h"
#include "services/YVoiceExtend.h"
#include "world/AppAudioWidget.h"
#include "world/ScreenConfig.h"
#include "world/TraceFrame.h"

namespace {

using KivCommon::SDKAgent::SDKAgentService;

// Every "Loading_onProgress" the app event bus delivers, with its arguments.
struct ProgressLog {
  std::vector<KivEvent::EventDataPtr> events;
  void Listen() {
    AppEventDispatcher::Instance()->AddListener(
        KivEvent::LoadingCmd::Loading_Progress,
        [this](const KivEvent::TriggerEventArgs& a) { events.push_back(a.Data()); });
  }
};

class AppMainTest : public BootFixture {};

TEST_F(AppMainTest, CreationRunsTheFirstStepsAndShowsTheLoadingScreen) {
  WriteGame();
  ProgressLog log;
  log.Listen();
  AppMain* app = HandOver();
  ASSERT_NE(app, nullptr);
  // Steps 1-11 ran in the call that added the component.
  EXPECT_EQ(app->bootStage(), AppMain::BootStage::Created);
  EXPECT_NE(AppSetting::Instance(), nullptr);
  EXPECT_EQ(AppPath::ScriptPath, game_ + "/scripts/");
  EXPECT_EQ(PlatformSetting::Channel(), "7");
  EXPECT_NE(KivLuaCallMgr::caller(), nullptr);
  EXPECT_TRUE(KivLauncher::KivLoadingAgent::HasListener());
  EXPECT_NE(SDKAgentService::Current(), nullptr);
  EXPECT_EQ(SDKAgentService::GetChannelId(), "7");  // the fallback agent asks the game's handler
  EXPECT_TRUE(YVoiceExtend::initialised());
  EXPECT_NE(LoadingAgent::Instance(), nullptr);
  EXPECT_EQ(engine::Application::targetFrameRate(), 30);
  EXPECT_EQ(app_->scene(), engine::SceneManager::persistentScene());
  // The first frame has not come: no logger, no archive, nothing of the later steps.
  EXPECT_EQ(KivUtils::LogUtils::Plugged(), nullptr);
  EXPECT_EQ(KivFile::FileProxy::Archive(), nullptr);
  EXPECT_EQ(AppModulus::Instance(), nullptr);
  EXPECT_FALSE(LuaMgr::exists());

  // The first progress event is queued, an integer and an empty text.
  EXPECT_TRUE(log.events.empty());
  StepFrames(1);
  ASSERT_EQ(log.events.size(), 1u);
  ASSERT_EQ(log.events[0]->size(), 2u);
  EXPECT_EQ(std::any_cast<int32_t>((*log.events[0])[0]), 0);
  EXPECT_EQ(std::any_cast<std::string>((*log.events[0])[1]), "");
  // The agent took it: the screen shows, the bar at its least value (an integer is no progress).
  EXPECT_TRUE(LoadingAgent::IsActive());
  EXPECT_FLOAT_EQ(LoadingAgent::Instance()->UI().fill(), 0.024f);
  EXPECT_EQ(LoadingAgent::Instance()->UI().percentText(), "0%");
}

TEST_F(AppMainTest, TheStepsFollowEachOtherFrameByFrameToTheScriptsMain) {
  WriteGame();
  AppMain* app = HandOver();
  // First frame: app and screen configuration, the logger, the install check (passes at once:
  // the archive is there), the archive and the manifest read (empty, done in the same frame).
  StepFrames(1);
  EXPECT_EQ(app->bootStage(), AppMain::BootStage::Config);
  EXPECT_NE(KivFile::FileProxy::Archive(), nullptr);
  EXPECT_EQ(KivUtils::LogUtils::Plugged(), KivUtils::MurLog::GetLogPlugin());
  EXPECT_NE(KivUtils::LogUtils::Plugged(), nullptr);
  EXPECT_EQ(KivUtils::MurLog::LogPath(), AppPath::LogPath);
  EXPECT_EQ(KivUtils::XMLParser::RootPath(), AppPath::RootPath);
  EXPECT_EQ(KivUtils::MurLog::Instance()->logLevel(), 3);
  EXPECT_EQ(engine::Screen::orientation(), engine::ScreenOrientation::Portrait);
  EXPECT_TRUE(engine::Screen::autorotateToLandscapeLeft());
  EXPECT_FALSE(engine::Screen::autorotateToPortraitUpsideDown());
  EXPECT_EQ(ScreenConfig::REAL_SCREEN_WIDTH, engine::Screen::width());
  // The tables load at ends of frames; the last starts wait for them.
  EXPECT_NE(KivUtils::ConfMgr::Current(), nullptr);
  EXPECT_EQ(AppModulus::Instance(), nullptr);
  EXPECT_EQ(StepUntil(AppMain::BootStage::LuaRunning), 2);
  // The last starts, in their order, and the scripts' Main.
  EXPECT_TRUE(engine::Physics::GetIgnoreLayerCollision(LayerHelper::Role, LayerHelper::UI) ||
              engine::Physics::GetIgnoreLayerCollision(LayerHelper::UI, LayerHelper::Role));
  EXPECT_NE(AppModulus::Instance(), nullptr);
  EXPECT_NE(UIExtend::Instance(), nullptr);
  EXPECT_NE(UIExtend::Instance()->checkTimer(), -1);
  EXPECT_NE(AppAudioWidget::Instance(), nullptr);
  EXPECT_NE(AppClock::Instance(), nullptr);
  EXPECT_TRUE(ChessMgr::started());
  ASSERT_NE(LuaMgr::luaSvr.get(), nullptr);
  EXPECT_EQ(LuaMgr::luaSvr->luaState()->Get<int32_t>("mainCalls"), 1);
  // Nothing develop-only in a release build.
  EXPECT_EQ(KivUtils::DebugTool::Instance(), nullptr);
  EXPECT_EQ(KivUtils::UIMonitor::Instance(), nullptr);
  EXPECT_EQ(app_->GetComponent<TraceFrame>(), nullptr);
}

TEST_F(AppMainTest, TheScriptsReportTheLastStageThroughLoadingExtend) {
  WriteGame();
  WriteScript("main.lua",
              "function Main()\n"
              "  LoadingExtend.InitLuaStateRefresh(0.5, 'x')\n"
              "  shown = LoadingExtend.IsActive()\n"
              "end\n");
  HandOver();
  ASSERT_GT(StepUntil(AppMain::BootStage::LuaRunning), 0);
  // Stage 4 at 0.5 shows 0.8 + 0.2 x 0.5.
  EXPECT_FLOAT_EQ(InitGameLoadingHandler::LoadingListener::progress(), 0.9f);
  EXPECT_FLOAT_EQ(LoadingAgent::Instance()->UI().fill(), 0.9f);
  EXPECT_EQ(LoadingAgent::Instance()->UI().percentText(), "90%");
  EXPECT_EQ(LoadingAgent::Instance()->UI().text(), "x");
  EXPECT_TRUE(LuaMgr::luaSvr->luaState()->Get<bool>("shown"));
}

class AppMainDevelopTest : public AppMainTest {
 protected:
  void SetUp() override {
    develop_ = true;
    AppMainTest::SetUp();
  }
};

TEST_F(AppMainDevelopTest, DevelopBuildsHaveTheOverlaysAndTheErrorWindowFromTheFirstFrame) {
  WriteGame();
  HandOver();
  StepFrames(1);
  EXPECT_NE(KivUtils::DebugTool::Instance(), nullptr);
  EXPECT_TRUE(KivUtils::DebugTool::isPrint());
  EXPECT_NE(KivUtils::UIMonitor::Instance(), nullptr);
  TraceFrame* trace = app_->GetComponent<TraceFrame>();
  ASSERT_NE(trace, nullptr);
  TraceFrame::Clear();
  KivUtils::LogUtils::LogError("boom");
  ASSERT_EQ(TraceFrame::stack.size(), 1u);
  EXPECT_NE(TraceFrame::stack[0].find("boom"), std::string::npos);
  // The next GUI pass shows it in the red error window.
  StepFrames(1);
  std::vector<std::string> windows = engine::GUI::DrawnTexts(engine::GUIDrawKind::Window);
  EXPECT_NE(std::find(windows.begin(), windows.end(), "错误"), windows.end());
  std::vector<std::string> areas = engine::GUI::DrawnTexts(engine::GUIDrawKind::TextArea);
  ASSERT_FALSE(areas.empty());
  EXPECT_EQ(areas[0].rfind("boom", 0), 0u);
  std::vector<std::string> buttons = engine::GUI::DrawnTexts(engine::GUIDrawKind::Button);
  EXPECT_NE(std::find(buttons.begin(), buttons.end(), "继续"), buttons.end());
  EXPECT_NE(std::find(buttons.begin(), buttons.end(), "全部取消"), buttons.end());
}

// ---- the two failures -----------------------------------------------------------------------------

struct FailureCase {
  const char* name;
  bool archive, zip, manifest;
  const char* text;
};

class AppMainFailureTest : public BootFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AppMainFailureTest, AFailedStepSendsTheFullBarWithTheRedTextAndStartsNothingFurther) {
  const FailureCase& c = GetParam();
  if (c.archive) WriteArchive();
  if (c.zip) WriteFile(streamingPath(), "res.zip", "not a zip");
  if (c.manifest) WriteManifest();
  ProgressLog log;
  log.Listen();
  AppMain* app = HandOver();
  EXPECT_GT(StepUntil(AppMain::BootStage::Failed), 0);
  StepFrames(2);  // the event reaches the bus's listeners
  ASSERT_EQ(log.events.size(), 2u);
  const KivEvent::EventData& failure = *log.events[1];
  ASSERT_EQ(failure.size(), 2u);
  // A float, which the loading screen reads as the bar: it shows the failure full.
  ASSERT_EQ(failure[0].type(), typeid(float));
  EXPECT_EQ(std::any_cast<float>(failure[0]), 1.0f);
  EXPECT_EQ(std::any_cast<std::string>(failure[1]), c.text);
  EXPECT_FLOAT_EQ(LoadingAgent::Instance()->UI().fill(), 1.0f);
  EXPECT_EQ(LoadingAgent::Instance()->UI().percentText(), "100%");
  EXPECT_EQ(LoadingAgent::Instance()->UI().text(), c.text);
  // Nothing further started; what the earlier steps made stays.
  EXPECT_EQ(app->bootStage(), AppMain::BootStage::Failed);
  EXPECT_EQ(KivUtils::ConfMgr::Current(), nullptr);
  EXPECT_EQ(AppModulus::Instance(), nullptr);
  EXPECT_FALSE(LuaMgr::exists());
  EXPECT_NE(AppSetting::Instance(), nullptr);
  EXPECT_NE(KivUtils::LogUtils::Plugged(), nullptr);
  StepFrames(10);
  EXPECT_EQ(log.events.size(), 2u);  // nothing is retried
}

INSTANTIATE_TEST_SUITE_P(Failures, AppMainFailureTest,
                         ::testing::Values(FailureCase{"NoArchiveNoZip", false, false, true,
                                                       AppMain::kFileSystemFailText},
                                           FailureCase{"DamagedZip", false, true, true, AppMain::kFileSystemFailText},
                                           FailureCase{"NoManifest", true, false, false, AppMain::kResourceFailText}),
                         [](const ::testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

TEST_F(AppMainTest, AFailedInstallOpensNoArchiveAndStartsNoPools) {
  HandOver();
  ASSERT_GT(StepUntil(AppMain::BootStage::Failed), 0);
  EXPECT_EQ(KivFile::FileProxy::Archive(), nullptr);
  EXPECT_EQ(KivBundle::AssetMgr::Current(), nullptr);
  EXPECT_EQ(KivUtils::ConfMgr::Current(), nullptr);
}

TEST_F(AppMainTest, RunWithoutAnAppObjectRegistersThePlugInsButStartsNothing) {
  MurGameLaucher::Run(nullptr, nullptr, nullptr);
  EXPECT_EQ(AppMain::Instance(), nullptr);
  EXPECT_EQ(AppSetting::Instance(), nullptr);
}

// ---- focus, pause, Escape ---------------------------------------------------------------------------

// An agent that counts what the app forwards to it.
class CountingAgent : public KivCommon::SDKAgent::Agent::BaseSDKAgent {
 public:
  int pauses = 0, resumes = 0, exits = 0;
  void onAppPuase() override { ++pauses; }
  void onAppResume() override { ++resumes; }
  bool SDKExit() override {
    ++exits;
    return true;
  }
};

class AppMainLifecycleTest : public BootFixture {
 protected:
  void SetUp() override {
    BootFixture::SetUp();
    WriteGame();
    // The first caller registered wins, so the app's own registration keeps this one.
    lua_ = std::make_shared<mjtest::LuaCallRecorder>();
    KivLuaCallMgr::Register(lua_);
    agent_ = std::make_shared<CountingAgent>();
    SDKAgentService::Register("debug", agent_);
    engine::Application::SetPlatform(engine::Platform::Android);
    HandOver();
  }
  std::shared_ptr<mjtest::LuaCallRecorder> lua_;
  std::shared_ptr<CountingAgent> agent_;
};

TEST_F(AppMainLifecycleTest, FocusReportsTheSecondsAwayAndLossReportsMinusOne) {
  ASSERT_EQ(SDKAgentService::Current(), agent_.get());
  AdvanceSeconds(2.0);
  engine::Player::SetFocus(true);
  ASSERT_EQ(lua_->calls.size(), 1u);
  // The first focus after start-up reports the seconds since start-up.
  EXPECT_EQ(lua_->calls[0].id, 31);
  EXPECT_EQ(*lua_->calls[0].args[0].as<bool>(), true);
  EXPECT_NEAR(*lua_->calls[0].args[1].as<float>(), 2.0f, 1e-3f);
  EXPECT_EQ(agent_->resumes, 1);

  engine::Player::SetFocus(false);
  ASSERT_EQ(lua_->calls.size(), 2u);
  EXPECT_EQ(lua_->calls[1].id, 31);  // never 32
  EXPECT_EQ(*lua_->calls[1].args[0].as<bool>(), false);
  EXPECT_EQ(*lua_->calls[1].args[1].as<int32_t>(), -1);
  EXPECT_EQ(agent_->resumes, 1);

  AdvanceSeconds(3.0);
  engine::Player::SetFocus(true);
  ASSERT_EQ(lua_->calls.size(), 3u);
  EXPECT_NEAR(*lua_->calls[2].args[1].as<float>(), 3.0f, 1e-3f);
  EXPECT_EQ(agent_->resumes, 2);
}

TEST_F(AppMainLifecycleTest, PauseGoesToTheAgentAndResumingDoesNothing) {
  engine::Player::SetPause(true);
  EXPECT_EQ(agent_->pauses, 1);
  engine::Player::SetPause(false);
  EXPECT_EQ(agent_->pauses, 1);
  EXPECT_EQ(agent_->resumes, 0);
  EXPECT_TRUE(lua_->calls.empty());
}

TEST_F(AppMainLifecycleTest, EscapeAsksTheAgentForItsExitFlowOnceAPress) {
  StepFrames(1);
  EXPECT_EQ(agent_->exits, 0);
  engine::InputSimulator::Enqueue(engine::InputFrame().KeyDown(engine::KeyCode::Escape));
  StepFrames(1);
  EXPECT_EQ(agent_->exits, 1);
  StepFrames(3);  // held, not pressed again
  EXPECT_EQ(agent_->exits, 1);
  EXPECT_FALSE(engine::Application::quitRequested());
}

}  // namespace
