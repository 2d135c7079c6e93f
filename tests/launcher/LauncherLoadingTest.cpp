// The launcher's loading screen (template lookup, bar, percentage, tips, warning panel and its
// OK button, release), its fake progress, the Android bridge, and the launcher component's
// start when no update is wanted.
#include <gtest/gtest.h>
#include "support/Fixtures.h"

#include <string>
#include <vector>

#include "launcher/AppLauncher.h"
#include "launcher/LaunchSetting.h"
#include "launcher/LauncherLoading.h"
#include "launcher/MurLoom.h"
#include "launcher/MurUpdateAgent.h"
#include "launcher/PlatformSetting.h"
#include "launcher/SDKTools.h"
#include "launcher/UpdateSetting.h"
#include "platform/engine/AndroidJava.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Transform.h"
#include "platform/ui/Image.h"
#include "support/PlayerFixture.h"
#include "ui/SpriteSheetAnimation.h"

using KivLauncher::Loading::LoadingAgent;
using KivLauncher::Loading::LoadingSimulation;

namespace {

// Each test writes update.prefab at the resource path it wants found, calls Initilize, then reads
// the built screen back by the object names inside the template. Renaming a node in that prefab
// therefore breaks the helpers below.
class LauncherLoadingTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    // The template is held as text only. A test chooses where it is written, which is how one test
    // can run with no template present.
    templ_ = ReadFile(std::string(MJ_FIXTURES) + "/launcher/update.prefab");
    // A fatal failure in SetUp skips the test body, so a missing fixture is reported here and not
    // later as a null component.
    ASSERT_FALSE(templ_.empty());
  }
  void TearDown() override {
    // These are process-wide statics, so state left here would reach the next test. The base
    // fixture goes last, the reverse of SetUp.
    LoadingAgent::Release();
    KivLauncher::Version::MurUpdateAgent::ResetForTests();
    KivLauncher::Version::MurLoom::ResetForTests();
    KivLauncher::Setting::UpdateSetting::Release();
    KivLauncher::Setting::PlatformSetting::Release();
    KivLauncher::Setting::LaunchSetting::Release();
    // The hand-over test installs a lambda that captures a local vector by reference, so the entry
    // must not outlive the test. The Java registry is reset for the same reason.
    KivLauncher::AppLauncher::SetGameEntry(nullptr);
    engine::AndroidJavaRegistry::Reset();
    PlayerFixture::TearDown();
  }
  // Looks the screen up by name on each call and not through LoadingAgent, so it still works after
  // Release. It gives null when the screen, the path or the component is absent.
  template <class T>
  T* Part(const char* path) {
    engine::GameObject* screen = engine::GameObject::Find("_kivLoadingUI");
    engine::Transform* t = screen != nullptr ? screen->transform()->Find(path) : nullptr;
    return t != nullptr ? t->gameObject()->GetComponent<T>() : nullptr;
  }
  // This and the next three helpers dereference what they find without a check, so call them only
  // while a screen exists.
  std::string Tips() { return Part<engine::ui::Text>("Loading/Slider/Tips")->text(); }
  std::string Percent() { return Part<engine::ui::Text>("Loading/Slider/percentageLbl")->text(); }
  float Bar() { return Part<engine::ui::Slider>("Loading/Slider")->value(); }
  bool WarningShown() {
    return engine::GameObject::Find("_kivLoadingUI")->transform()->Find("Loading/warning")->gameObject()->activeSelf();
  }

  std::string templ_;
};

TEST_F(LauncherLoadingTest, TheTemplateIsLookedUpByAppTagAndChannelWithTwoFallbacks) {
  // Only the last fallback exists at this point, so the lookups for a/7 and for a both miss before
  // this one is used.
  WriteFile(resourcesPath(), "games/default/update.prefab", templ_);
  LoadingAgent::Initilize("_kivLoadingUI", "a", "7");
  engine::GameObject* screen = engine::GameObject::Find("_kivLoadingUI");
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->activeSelf());
  LoadingAgent::Release();
  // Release leaves the object in the scene. Without this removal the Find after the second
  // Initilize could return the first screen.
  engine::Object::DestroyImmediate(screen);

  std::string tagged = templ_;
  // The 9 is the length of "LoadingUI". If the template lacked that word, find would give npos and
  // replace would throw instead of leaving an unmarked copy.
  tagged.replace(tagged.find("LoadingUI"), 9, "ForChannel");
  WriteFile(resourcesPath(), "games/a/7/update.prefab", tagged);
  WriteFile(resourcesPath(), "games/a/update.prefab", templ_);
  LoadingAgent::Initilize("_kivLoadingUI", "a", "7");
  // The three builders run from most to least specific, and they return names without the .prefab
  // suffix that the files carry.
  EXPECT_EQ(LoadingAgent::Instance()->UI().getPathByAppInfo("update"), "games/a/7/update");
  EXPECT_EQ(LoadingAgent::Instance()->UI().getAppDefultPath("update"), "games/a/update");
  EXPECT_EQ(LoadingAgent::Instance()->UI().getDefultPath("update"), "games/default/update");
  ASSERT_NE(engine::GameObject::Find("_kivLoadingUI"), nullptr);
  // The screen is built from the channel's template: the bar reads its least value.
  EXPECT_FLOAT_EQ(Bar(), 0.024f);
  EXPECT_EQ(Percent(), "0%");
}

TEST_F(LauncherLoadingTest, ProgressTipsAndTheHiddenScreen) {
  WriteFile(resourcesPath(), "games/default/update.prefab", templ_);
  LoadingAgent::Initilize("_kivLoadingUI", "a", "7");
  // The rows run in order on one screen, so a row's shown tip can come from the row before. At
  // 0.01 the bar is held at its least value, 0.024, while the percentage still follows the real
  // progress and reads 1%. At 0.999 the text is 99%, because the percentage is cut and not rounded
  // up.
  struct Case {
    float p;
    const char* tips;
    float bar;
    const char* percent;
    const char* shownTips;
  } cases[] = {
      {0.01f, "", 0.024f, "1%", ""},
      {0.5f, "Updating...(0/2)", 0.5f, "50%", "Updating...(0/2)"},
      {0.999f, "", 0.999f, "99%", "Updating...(0/2)"},  // an empty tip keeps the earlier one
      {1.0f, "done", 1.0f, "100%", "done"},
  };
  for (const auto& c : cases) {
    LoadingAgent::ShowProgress(c.p, c.tips);
    EXPECT_FLOAT_EQ(Bar(), c.bar) << c.p;
    EXPECT_EQ(Percent(), c.percent) << c.p;
    EXPECT_EQ(Tips(), c.shownTips) << c.p;
  }
  // Hidden, then a tip: shown again with the bar reset before the tip is set.
  LoadingAgent::Instance()->onClose();
  EXPECT_FALSE(LoadingAgent::Instance()->isActive());
  LoadingAgent::ShowTips("back");
  EXPECT_TRUE(LoadingAgent::Instance()->isActive());
  EXPECT_EQ(Tips(), "back");
  // The last table row left 100% on the screen, so 0% shows that reopening reset it.
  EXPECT_EQ(Percent(), "0%");
}

TEST_F(LauncherLoadingTest, ASecondWarningReplacesTheFirstAndTheOkButtonRunsOnlyIt) {
  WriteFile(resourcesPath(), "games/default/update.prefab", templ_);
  LoadingAgent::Initilize("_kivLoadingUI", "a", "7");
  EXPECT_FALSE(WarningShown());
  std::vector<int> ran;
  // Both handlers write their own number into one vector, which records which of them ran and how
  // often.
  LoadingAgent::ShowWarring("first", [&] { ran.push_back(1); });
  LoadingAgent::ShowWarring("second", [&] { ran.push_back(2); });
  EXPECT_TRUE(WarningShown());
  EXPECT_EQ(Part<engine::ui::Text>("Loading/warning/bg/wTips")->text(), "second");
  EXPECT_TRUE(engine::Debug::RecentContains("错误信息:second", engine::LogType::Error));
  // The bar and the tip stay while the warning shows.
  LoadingAgent::ShowProgress(0.3f, "t");
  EXPECT_TRUE(WarningShown());
  Part<engine::ui::Button>("Loading/warning/bg/btnGrid/wBtn")->Press();
  EXPECT_EQ(ran, std::vector<int>{2});
  EXPECT_FALSE(WarningShown());
  // The handler is spent after one press: the panel is already closed, and a second press adds
  // nothing to the vector.
  Part<engine::ui::Button>("Loading/warning/bg/btnGrid/wBtn")->Press();
  EXPECT_EQ(ran, std::vector<int>{2});
}

TEST_F(LauncherLoadingTest, ReleaseLeavesTheScreenUpForTheGameAndUnhooksTheButton) {
  WriteFile(resourcesPath(), "games/default/update.prefab", templ_);
  LoadingAgent::Initilize("_kivLoadingUI", "a", "7");
  LoadingAgent::ShowProgress(1.0f, "Loading...");
  int ran = 0;
  LoadingAgent::ShowWarring("w", [&] { ++ran; });
  // The pointer is taken before Release so that the later comparison shows the same object
  // survived, not that a new one has the same name.
  engine::GameObject* screen = engine::GameObject::Find("_kivLoadingUI");
  LoadingAgent::Release();
  // Two frames pass so that a destruction deferred to the end of a frame would have happened
  // before the lookup.
  StepFrames(2);
  EXPECT_EQ(engine::GameObject::Find("_kivLoadingUI"), screen);
  EXPECT_TRUE(screen->activeSelf());
  EXPECT_EQ(Percent(), "100%");
  // The button is still reachable through the scene, so this press would run the handler if
  // Release had left it attached.
  Part<engine::ui::Button>("Loading/warning/bg/btnGrid/wBtn")->Press();
  EXPECT_EQ(ran, 0);
  // Nothing is shown any more once released.
  LoadingAgent::ShowTips("x");
  EXPECT_EQ(Tips(), "Loading...");
}

TEST_F(LauncherLoadingTest, WithoutATemplateEveryScreenOperationDoesNothing) {
  LoadingAgent::Initilize("_kivLoadingUI", "a", "7");
  // The agent exists even when its screen does not, so callers can use it without first asking
  // whether a template was found.
  ASSERT_NE(LoadingAgent::Instance(), nullptr);
  EXPECT_EQ(engine::GameObject::Find("_kivLoadingUI"), nullptr);
  int ran = 0;
  LoadingAgent::ShowProgress(0.5f, "x");
  LoadingAgent::ShowWarring("w", [&] { ++ran; });
  EXPECT_FALSE(LoadingAgent::Instance()->isActive());
  EXPECT_FALSE(LoadingAgent::Instance()->UI().warningShown());
}

TEST_F(LauncherLoadingTest, TheFakeProgressStepsToOneAtTheEndsOfFrames) {
  auto* host = engine::GameObject::Create("host")->AddComponent<engine::Behaviour>();
  engine::Application::SetTargetFrameRate(30);
  // The step count comes from the frame time: 1 s at 1/30 s is 30 frames, and count() is one more,
  // 31.
  StepFrames(1);  // a frame of 1/30 s has run
  std::vector<float> steps;
  int completed = 0;
  LoadingSimulation sim;
  sim.Start(
      host, 1.0f, [&] { ++completed; }, [&](float p) { steps.push_back(p); });
  EXPECT_EQ(sim.count(), 31);
  StepFrames(1);
  // Either result is accepted, so the test does not fix whether the first step lands in the first
  // frame or the next.
  EXPECT_TRUE(steps.empty() || steps.size() == 1u);
  // Forty frames are more than the 31 steps need, so a step past the end or a second completion
  // would show up in the counts.
  StepFrames(40);
  ASSERT_EQ(steps.size(), 31u);
  EXPECT_FLOAT_EQ(steps.back(), 1.0f);
  EXPECT_EQ(completed, 1);
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_GT(steps[i], steps[i - 1]);
  // Disposed: nothing more.
  LoadingSimulation stopped;
  std::vector<float> none;
  // The completion callback may be null. Dispose comes before a frame has run, so not even the
  // first step is reported.
  stopped.Start(host, 1.0f, nullptr, [&](float p) { none.push_back(p); });
  stopped.Dispose();
  StepFrames(5);
  EXPECT_TRUE(none.empty());
}

TEST_F(LauncherLoadingTest, AZeroLengthFrameNeverDividesByZero) {
  auto* host = engine::GameObject::Create("host")->AddComponent<engine::Behaviour>();
  // No frame has run yet: the frame time is 0, and the target rate stands in for it.
  LoadingSimulation sim;
  sim.Start(host, 1.0f, nullptr, nullptr);
  // The target rate is not set here, so only a range can be checked. At 30 frames per second the
  // count would be about 31.
  EXPECT_GT(sim.count(), 1);
  EXPECT_LT(sim.count(), 1000);
  EXPECT_GT(sim.step(), 0.0f);
}

TEST_F(LauncherLoadingTest, TheBridgeInstallsThroughTheApplicationClassAndLogsOffAndroid) {
  KivLauncher::SDK::SDKTools tools;
  tools.installApkInAndroid("/data/app.apk");
  EXPECT_TRUE(engine::Debug::RecentContains("installApkInAndroid  error", engine::LogType::Error));
  EXPECT_EQ(tools.getCpuInfo(), "");
  EXPECT_TRUE(engine::Debug::RecentContains("getCpuInfo  error", engine::LogType::Error));

  engine::Application::SetPlatform(engine::Platform::Android);
  std::vector<std::string> installs;
  // A call with no argument makes at(0) throw, and one that is not a string makes std::get throw,
  // so a wrong argument list cannot pass unnoticed.
  engine::AndroidJavaRegistry::RegisterStatic(engine::AndroidJavaRegistry::kApplicationClass, "installApk",
                                              [&](const engine::JavaArgs& a) {
                                                installs.push_back(std::get<std::string>(a.at(0)));
                                                return engine::JavaValue{};
                                              });
  engine::AndroidJavaRegistry::RegisterStatic(
      engine::AndroidJavaRegistry::kApplicationClass, "getCpuInfo",
      [](const engine::JavaArgs&) { return engine::JavaValue{std::string("arm64")}; });
  KivLauncher::SDK::SDKTools other;
  // This object was made before the platform changed to Android and still reaches the Java class,
  // so the platform is not fixed at construction.
  tools.installApk("/data/app.apk");
  EXPECT_EQ(installs, std::vector<std::string>{"/data/app.apk"});
  EXPECT_EQ(other.getCpuInfo(), "arm64");
  tools.release();
  // Releasing one SDKTools leaves the other working.
  EXPECT_EQ(other.getCpuInfo(), "arm64");
}

TEST_F(LauncherLoadingTest, WithoutUpdatesTheLauncherHandsOverInItsFirstFrame) {
  WriteFile(resourcesPath(), "Cfg/CoreCfg.json",
            R"({"absRootPath": "mjgame/", "absScriptPath": "scripts/", "absResourcePath": "res/", "absCfgPath": "Cfg/",
                "entryCfg": "AppCfg.json", "platformCfg": "PlatformCfg.json", "installCfg": "install.txt",
                "absServerLstPath": "ServerLst.json", "appTag": "mj"})");
  const char* cfg = R"({"clientVersion": "1.0.0", "resVersion": "1.0.5", "needUpdate": false})";
  WriteFile(resourcesPath(), "Cfg/AppCfg.json", cfg);
  // Both variants hold the same text, so the outcome does not depend on which one the platform
  // branch reads.
  WriteFile(resourcesPath(), "Cfg/AppCfg_debug.json", cfg);
  WriteFile(resourcesPath(), "Cfg/PlatformCfg_mj.json", R"({"channel": "7"})");
  WriteFile(resourcesPath(), "games/default/update.prefab", templ_);
  std::vector<engine::GameObject*> handedOver;
  KivLauncher::AppLauncher::SetGameEntry([&](engine::GameObject* app) { handedOver.push_back(app); });
  engine::GameObject* go = engine::GameObject::Create("Launcher");
  // The configuration files must exist before this line. Adding the component renames the object,
  // reads the settings and builds the screen at once, as the checks before the first frame show.
  auto* launcher = go->AddComponent<KivLauncher::AppLauncher>();
  EXPECT_EQ(go->name(), "_App");
  ASSERT_NE(engine::GameObject::Find("_kivLoadingUI"), nullptr);
  EXPECT_EQ(launcher->getChannelId(), "7");
  EXPECT_EQ(launcher->getAppTag(), "mj");
  EXPECT_FALSE(launcher->IsNeedUpdate());
  StepFrames(1);
  ASSERT_EQ(handedOver.size(), 1u);
  EXPECT_EQ(handedOver[0], go);
  EXPECT_TRUE(launcher->finished());
  // The fake progress was stopped before it showed a step.
  EXPECT_EQ(launcher->simulation(), nullptr);
  // The agent is already released here, but the screen stays in the scene and can still be read.
  EXPECT_EQ(Percent(), "0%");
  EXPECT_EQ(LoadingAgent::Instance(), nullptr);
  // Further frames must not hand over a second time.
  StepFrames(3);
  EXPECT_EQ(handedOver.size(), 1u);
}

}  // namespace

namespace {

TEST_F(LauncherLoadingTest, ASpriteAnimationGivesItsImageItsOwnMaterialWithSpeedAndCells) {
  WriteFile(resourcesPath(), "anim.prefab",
            R"({"name": "anim", "components": [{"type": "RectTransform"}, {"type": "Image"},
                {"type": "SpriteAnimation2", "fields": {"Cells": 4, "Speed": 2.5, "ImageShader": "UI/Default"}}]})");
  auto prefab = engine::Resources::Load<engine::Prefab>("anim");
  ASSERT_NE(prefab, nullptr);
  engine::GameObject* go = prefab->Instantiate();
  auto* anim = go->GetComponent<KivUI::SpriteAnimation2>();
  ASSERT_NE(anim, nullptr);
  // A frame runs first so that the component has started before its material is read.
  StepFrames(1);
  ASSERT_NE(anim->material(), nullptr);
  EXPECT_EQ(go->GetComponent<engine::ui::Image>()->material(), anim->material());
  EXPECT_FLOAT_EQ(anim->material()->GetFloat("_Speed"), 2.5f);
  EXPECT_FLOAT_EQ(anim->material()->GetFloat("_Cells"), 4.0f);
  // The new speed reaches the material at once, with no frame in between.
  anim->SetSpeed(1.0f);
  EXPECT_FLOAT_EQ(anim->material()->GetFloat("_Speed"), 1.0f);
}

}  // namespace
