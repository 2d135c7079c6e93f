// The whole road from the splash scene to the scripts' Main against a real web server (nginx
// on loopback): the launcher's settings and screen, the version check, the resource patches,
// the hand-over and the game's boot screen taking the launcher's screen over.
#include <gtest/gtest.h>
#include "support/Fixtures.h"

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "BootFixture.h"
#include "app/AppSplash.h"
#include "core/LuaMgr.h"
#include "core/LuaSvr.h"
#include "launcher/AppLauncher.h"
#include "launcher/LauncherLoading.h"
#include "launcher/LoadingAgent.h"
#include "launcher/SDKTools.h"
#include "launcher/UncompressManager.h"
#include "launcher/UpdateSetting.h"
#include "platform/engine/AndroidJava.h"
#include "platform/engine/Application.h"
#include "platform/engine/Scene.h"
#include "platform/engine/WebRequest.h"
#include "support/NginxServer.h"
#include "support/PatchSite.h"
#include "support/ZipTestUtil.h"

namespace fs = std::filesystem;

namespace {

class LauncherRoadTest : public BootFixture {
 protected:
  void SetUp() override {
    BootFixture::SetUp();
    site_ = std::make_unique<mjtest::PatchSite>(rootPath() + "/www");
    web_ = std::make_unique<mjtest::NginxServer>(site_->folder());
    ASSERT_TRUE(web_->ok()) << web_->error();
    base_ = web_->Url("");
    base_.pop_back();
    WriteFile(resourcesPath(), "games/default/update.prefab",
              ReadFile(std::string(MJ_FIXTURES) + "/launcher/update.prefab"));
    BuiltIn("1.0.0", "1.0.5");
    BuildBaseZip("function Main() version = 'base' end\n");
    AddLauncherScene();
  }
  void TearDown() override {
    web_.reset();
    BootFixture::TearDown();
  }

  // The app's own configuration: its versions and the patch server's address.
  void BuiltIn(const std::string& client, const std::string& res) {
    const std::string cfg = R"({"log": 3, "clientVersion": ")" + client + R"(", "resVersion": ")" + res +
                            R"(", "update_url": ")" + base_ + R"(/version.json", "needUpdate": true})";
    WriteFile(resourcesPath(), "Cfg/AppCfg.json", cfg);
    WriteFile(resourcesPath(), "Cfg/AppCfg_debug.json", cfg);
  }

  // The internal zip the app is packaged with: the script archive, the scripts, the manifest.
  void BuildBaseZip(const std::string& mainLua) {
    WriteArchive();
    WriteManifest();
    const std::string pkg = ReadFile(game_ + "/scripts/scripts.pkg");
    const std::string manifest = ReadFile(game_ + "/res/res.mainfest");
    fs::remove_all(game_);
    filestest::MakeZip(streamingPath() + "/res.zip", {{"scripts/scripts.pkg", pkg},
                                                      {"scripts/main.lua", mainLua},
                                                      {"scripts/Lua/base.lua", ""},
                                                      {"res/res.mainfest", manifest},
                                                      {"res/demo.bundle", "bundle-v1"}});
  }

  // The launcher scene: one object carrying the launcher component.
  void AddLauncherScene() {
    engine::SceneManager::AddSceneSource([](const std::string& name, engine::Scene&) {
      if (name != AppSplash::kLauncherScene) return false;
      engine::GameObject::Create("Launcher")->AddComponent<KivLauncher::AppLauncher>();
      return true;
    });
  }

  void Reply(const std::string& client, const std::string& res) {
    site_->Write("version.json", mjtest::PatchSite::VersionReply(client, res, base_));
  }
  // Two patches: 1.0.5 -> 1.0.6 changes the main script, 1.0.6 -> 1.0.8 a bundle.
  std::vector<mjtest::PatchEntry> TwoPatches() {
    auto a = site_->AddPackage("patches/p1.zip", "1.0.5", "1.0.6",
                               {{"scripts/main.lua",
                                 "function Main() version = 'patched'\n"
                                 "  LoadingExtend.InitLuaStateRefresh(1, 'ready') end\n"}});
    auto b = site_->AddPackage("patches/p2.zip", "1.0.6", "1.0.8", {{"res/demo.bundle", "bundle-v2"}});
    a.package = "p1.zip";
    b.package = "p2.zip";
    return {a, b};
  }

  // Starts at the splash scene.
  void Launch() { engine::GameObject::Create("Splash")->AddComponent<AppSplash>(); }
  // A second start of the app on the same device.
  void Restart() {
    ReleaseFramework(FrameworkRelease::Reset);
    RestartPlayer();
    AddLauncherScene();
  }

  struct Seen {
    std::vector<std::string> launcherTips, gameTips, percents;
    std::vector<float> gameFills;
  };
  // Frames until cond() holds, waiting for the network and the unpack worker between frames;
  // what the screens show is recorded on the way.
  bool Until(const std::function<bool()>& cond, Seen* seen = nullptr, double seconds = 30.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!cond()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      engine::WebRequestManager::Wait(1);
      StepUntil(AppMain::BootStage::Failed, 1);
      if (seen != nullptr) Record(*seen);
    }
    return true;
  }
  static void Push(std::vector<std::string>& v, const std::string& s) {
    if (v.empty() || v.back() != s) v.push_back(s);
  }
  void Record(Seen& seen) {
    engine::GameObject* screen = engine::GameObject::Find("_kivLoadingUI");
    if (screen == nullptr) return;
    auto* tips = screen->transform()->Find("Loading/Slider/Tips")->gameObject()->GetComponent<engine::ui::Text>();
    auto* pct =
        screen->transform()->Find("Loading/Slider/percentageLbl")->gameObject()->GetComponent<engine::ui::Text>();
    if (KivLauncher::Loading::LoadingAgent::Instance() != nullptr) Push(seen.launcherTips, tips->text());
    if (LoadingAgent::Instance() != nullptr) {
      Push(seen.gameTips, tips->text());
      seen.gameFills.push_back(LoadingAgent::Instance()->UI().fill());
    }
    Push(seen.percents, pct->text());
  }
  bool AtMain() { return AppMain::Instance() && AppMain::Instance()->bootStage() == AppMain::BootStage::LuaRunning; }
  bool WarningShown() {
    auto* agent = KivLauncher::Loading::LoadingAgent::Instance();
    return agent != nullptr && agent->UI().warningShown();
  }
  std::string WarningText() {
    engine::GameObject* screen = engine::GameObject::Find("_kivLoadingUI");
    return screen->transform()
        ->Find("Loading/warning/bg/wTips")
        ->gameObject()
        ->GetComponent<engine::ui::Text>()
        ->text();
  }
  void PressOk() {
    engine::GameObject* screen = engine::GameObject::Find("_kivLoadingUI");
    screen->transform()
        ->Find("Loading/warning/bg/btnGrid/wBtn")
        ->gameObject()
        ->GetComponent<engine::ui::Button>()
        ->Press();
  }
  std::string Script(const char* name) { return LuaMgr::luaSvr->luaState()->Get<std::string>(name); }
  std::string UserCfg() { return ReadFile(game_ + "/Cfg/AppCfg.json"); }

  std::unique_ptr<mjtest::PatchSite> site_;
  std::unique_ptr<mjtest::NginxServer> web_;
  std::string base_;
};

TEST_F(LauncherRoadTest, AFreshInstallAppliesTwoPatchesAndReachesMainUnderOneScreen) {
  Reply("1.0.0", "1.0.8");
  site_->WriteList("list.json", TwoPatches());
  Launch();
  Seen seen;
  engine::GameObject* launcherScreen = nullptr;
  ASSERT_TRUE(Until(
      [&] {
        if (launcherScreen == nullptr) launcherScreen = engine::GameObject::Find("_kivLoadingUI");
        return AtMain() || WarningShown();
      },
      &seen))
      << "stuck";
  ASSERT_FALSE(WarningShown()) << WarningText();
  // The launcher object became "_App" and carries the game now; one screen all along.
  engine::GameObject* app = engine::GameObject::Find("_App");
  ASSERT_NE(app, nullptr);
  EXPECT_NE(app->GetComponent<KivLauncher::AppLauncher>(), nullptr);
  EXPECT_NE(app->GetComponent<AppMain>(), nullptr);
  ASSERT_NE(launcherScreen, nullptr);
  EXPECT_EQ(engine::GameObject::Find("_kivLoadingUI"), launcherScreen);
  EXPECT_TRUE(launcherScreen->activeSelf());
  // The patched script ran, over the base the first-run install laid down.
  EXPECT_EQ(Script("version"), "patched");
  EXPECT_EQ(ReadFile(game_ + "/res/demo.bundle"), "bundle-v2");
  EXPECT_TRUE(fs::exists(game_ + "/scripts/scripts.pkg"));
  // The versions reached are in the user copy the game read.
  EXPECT_NE(UserCfg().find(R"("resVersion":"1.0.8")"), std::string::npos) << UserCfg();
  // The screens: the fake progress, both packages, then the game's boot bands up to Main.
  auto has = [](const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  };
  EXPECT_TRUE(has(seen.launcherTips, "Updating...(0/2)"));
  EXPECT_TRUE(has(seen.launcherTips, "Updating...(1/2)"));
  EXPECT_TRUE(has(seen.gameTips, "ready"));
  EXPECT_EQ(seen.percents.back(), "100%");
  ASSERT_FALSE(seen.gameFills.empty());
  for (size_t i = 1; i < seen.gameFills.size(); ++i) EXPECT_GE(seen.gameFills[i] + 1e-6f, seen.gameFills[i - 1]);
  EXPECT_FLOAT_EQ(seen.gameFills.back(), 1.0f);
  EXPECT_EQ(web_->CountRequests("GET /patches/p1.zip", 1), 1);
  EXPECT_EQ(web_->CountRequests("GET /patches/p2.zip", 1), 1);
}

TEST_F(LauncherRoadTest, AnInterruptedPatchResumesOnTheNextStart) {
  Reply("1.0.0", "1.0.8");
  auto patches = TwoPatches();
  site_->WriteList("list.json", patches);
  const std::string p2 = site_->Read("patches/p2.zip");
  site_->Remove("patches/p2.zip");  // the second package cannot be had this time
  Launch();
  ASSERT_TRUE(Until([&] { return AtMain() || WarningShown(); }));
  ASSERT_TRUE(WarningShown());
  EXPECT_EQ(WarningText(), "Please download the latest version：当前网络不稳定哦 ?_?! ");
  // The first package is installed and recorded; the app is closed mid-way through the second,
  // leaving half of it behind.
  EXPECT_NE(UserCfg().find(R"("resVersion":"1.0.6")"), std::string::npos) << UserCfg();
  Restart();
  WriteFile(game_, "p2.zip.tmp", p2.substr(0, p2.size() / 2));
  site_->Write("patches/p2.zip", p2);
  Launch();
  ASSERT_TRUE(Until([&] { return AtMain() || WarningShown(); }));
  ASSERT_FALSE(WarningShown()) << WarningText();
  EXPECT_EQ(ReadFile(game_ + "/res/demo.bundle"), "bundle-v2");
  EXPECT_EQ(Script("version"), "patched");
  // Only the rest of the second package was fetched, through nginx's range handling.
  EXPECT_EQ(web_->CountRequests("GET /patches/p1.zip", 1), 1);
  EXPECT_EQ(web_->CountRequests("206 bytes=" + std::to_string(p2.size() / 2) + "-", 1), 1);
}

TEST_F(LauncherRoadTest, ACorruptedPackageIsRefusedShownAndRetriedFromTheWarning) {
  Reply("1.0.0", "1.0.8");
  site_->WriteList("list.json", TwoPatches());
  const std::string good = site_->Read("patches/p1.zip");
  std::string bad = good;
  bad[bad.size() / 3] ^= 0x33;
  site_->Write("patches/p1.zip", bad);
  Launch();
  ASSERT_TRUE(Until([&] { return AtMain() || WarningShown(); }));
  ASSERT_TRUE(WarningShown());
  EXPECT_EQ(WarningText(), "Please download the latest version：网络不稳定,下载的文件不对 ?_? ");
  EXPECT_NE(ReadFile(game_ + "/scripts/main.lua").find("'base'"), std::string::npos);
  site_->Write("patches/p1.zip", good);
  PressOk();
  ASSERT_TRUE(Until([&] { return AtMain() || WarningShown(); }));
  ASSERT_FALSE(WarningShown()) << WarningText();
  EXPECT_EQ(Script("version"), "patched");
  EXPECT_EQ(web_->CountRequests("GET /patches/p1.zip", 2), 2);
}

TEST_F(LauncherRoadTest, AnAppUpgradeClearsThePatchesOfTheOldClient) {
  Reply("1.0.0", "1.0.8");
  site_->WriteList("list.json", TwoPatches());
  Launch();
  ASSERT_TRUE(Until([&] { return AtMain() || WarningShown(); }));
  ASSERT_EQ(Script("version"), "patched");
  // A new client 1.1.0 is installed over the app; its own resources are 1.1.0 and current.
  Restart();
  BuiltIn("1.1.0", "1.1.0");
  BuildBaseZip("function Main() version = 'client 1.1' end\n");
  Reply("1.1.0", "1.1.0");
  Launch();
  ASSERT_TRUE(Until([&] { return AtMain() || WarningShown(); }));
  ASSERT_FALSE(WarningShown()) << WarningText();
  EXPECT_EQ(Script("version"), "client 1.1");
  EXPECT_EQ(ReadFile(game_ + "/res/demo.bundle"), "bundle-v1");
  EXPECT_NE(UserCfg().find(R"("clientVersion":"1.1.0")"), std::string::npos) << UserCfg();
  EXPECT_NE(UserCfg().find(R"("resVersion":"1.1.0")"), std::string::npos) << UserCfg();
}

TEST_F(LauncherRoadTest, AForcedClientUpdateStaysAtItsWarningAndADownloadedClientIsInstalled) {
  Reply("2.0.0", "1.0.5");
  Launch();
  ASSERT_TRUE(Until([&] { return AtMain() || WarningShown(); }));
  ASSERT_TRUE(WarningShown());
  EXPECT_EQ(WarningText(), "Please download the latest version");
  PressOk();
  ASSERT_EQ(engine::Application::openedURLs().size(), 1u);
  EXPECT_EQ(engine::Application::openedURLs()[0], base_ + "/client.html");
  StepFrames(5);
  EXPECT_EQ(AppMain::Instance(), nullptr);
  EXPECT_TRUE(WarningShown());

  // The next start, on the phone, finds a client package that an earlier run downloaded and
  // recorded: it goes to the app's installer through the Android bridge, and the version
  // request still goes out.
  Restart();
  engine::Application::SetPlatform(engine::Platform::Android);
  std::vector<std::string> installed;
  engine::AndroidJavaRegistry::RegisterStatic(engine::AndroidJavaRegistry::kApplicationClass, "installApk",
                                              [&](const engine::JavaArgs& args) {
                                                installed.push_back(std::get<std::string>(args.at(0)));
                                                return engine::JavaValue{};
                                              });
  const std::string root = persistentPath() + "/mjgame";
  const std::string apk = WriteFile(root, "client-2.0.0.apk", "APK");
  const std::string crc = KivDownload::CrcVerify::Instance().GenHash(apk);
  WriteFile(root + "/Cfg", "install.txt", apk + ",2.0.0,3," + crc + "\n");
  Launch();
  ASSERT_TRUE(Until([&] { return WarningShown(); }));
  ASSERT_EQ(installed.size(), 1u);
  EXPECT_EQ(installed[0], apk);
  EXPECT_EQ(WarningText(), "Please download the latest version");
  engine::AndroidJavaRegistry::Reset();
}

}  // namespace
