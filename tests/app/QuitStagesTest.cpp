// A quit in every stage of the app's start-up, from the splash scene to the scripts' Main, against
// a real web server (nginx on loopback): the quit runs in the call (no frame is stepped for it),
// leaves no worker thread, loses or half-writes nothing already stored (the user configuration's
// versions, the installed files), and the next start goes on to Main with both patches in place.
//
// A stage is held while the test quits: the version reply and the first package come from nginx
// at a trickle (a flag file makes nginx limit that file's rate), the first-run install copies in
// tiny chunks, and the patch unpack holds inside its last entry until the stop flag is raised.
#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BootFixture.h"
#include "app/AppSplash.h"
#include "core/LuaMgr.h"
#include "core/LuaSvr.h"
#include "launcher/AppLauncher.h"
#include "launcher/HttpLoadMgr.h"
#include "launcher/HttpPathUtils.h"
#include "launcher/InternalResMgr.h"
#include "launcher/LauncherLoading.h"
#include "launcher/UncompressManager.h"
#include "platform/engine/Application.h"
#include "platform/engine/Player.h"
#include "platform/engine/Scene.h"
#include "platform/engine/WebRequest.h"
#include "support/Fixtures.h"
#include "support/NginxServer.h"
#include "support/PatchSite.h"
#include "support/ZipTestUtil.h"

namespace fs = std::filesystem;

namespace {

// Threads of this process.
int ThreadCount() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(d)) n += e->d_name[0] != '.' ? 1 : 0;
    ::closedir(d);
  }
  return n;
}

// Bytes that do not compress, the same every run.
std::string Noise(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (auto& c : s) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return s;
}

// The patch unpack's hold: when set, the unpack's last entry waits until the stop flag is up.
std::atomic<bool> gHoldUnpack{false};
std::atomic<bool> gUnpackHeld{false};
std::atomic<bool> gReleasedByStop{false};
bool gQuitInMain = false;

std::unique_ptr<KivDownload::UncompressManager> HoldingUnpacker() {
  return std::make_unique<KivDownload::UncompressManager>([](const std::string& zip, const std::string& folder,
                                                             const std::function<void(float)>& progress,
                                                             const std::atomic<bool>* cancel) {
    auto held = [&](float p) {
      progress(p);
      if (p < 1.0f || !gHoldUnpack.exchange(false)) return;
      gUnpackHeld = true;
      // A quit that forgot the stop flag would leave this worker here; the bound only keeps
      // such a fault from hanging the run.
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
      while (!cancel->load() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
      gReleasedByStop = cancel->load();
    };
    return KivDownload::UnZipInto(zip, folder, held, cancel, true);
  });
}

class QuitStagesTest : public BootFixture {
 protected:
  void SetUp() override {
    BootFixture::SetUp();
    gHoldUnpack = gUnpackHeld = gReleasedByStop = false;
    gQuitInMain = false;
    LuaSvr::AddBindings("quit-stages", [](lua::Binder& b) {
      b.cls<QuitStagesTest>("QuitStages").fn("QuitInMain", [] { return gQuitInMain; });
    });
    // The launcher's unpacker, with the hold; its worker stopped until the launcher starts it.
    auto& loader = KivCommon::HTTP::HttpLoadMgr::Instance();
    loader.UncompressMgr = HoldingUnpacker();
    loader.UncompressMgr->End();
    threadsBefore_ = ThreadCount();

    site_ = std::make_unique<mjtest::PatchSite>(rootPath() + "/www");
    // A file with a flag file under slow/ comes at a trickle.
    web_ = std::make_unique<mjtest::NginxServer>(site_->folder(),
                                                 "if (-f $document_root/slow$uri) { set $limit_rate 64; }");
    ASSERT_TRUE(web_->ok()) << web_->error();
    base_ = web_->Url("");
    base_.pop_back();
    WriteFile(resourcesPath(), "games/default/update.prefab",
              ReadFile(std::string(MJ_FIXTURES) + "/launcher/update.prefab"));
    const std::string cfg = R"({"log": 3, "clientVersion": "1.0.0", "resVersion": "1.0.5", "update_url": ")" + base_ +
                            R"(/version.json", "needUpdate": true})";
    WriteFile(resourcesPath(), "Cfg/AppCfg.json", cfg);
    WriteFile(resourcesPath(), "Cfg/AppCfg_debug.json", cfg);
    // The packed zip: big enough, and not compressible, for its copy byte by byte to last.
    WriteArchive();
    const std::string pkg = ReadFile(game_ + "/scripts/scripts.pkg");
    // A manifest of 2,500 bundles: its read spans frames (it takes a thousand entries a frame).
    KivUtils::ByteArray m;
    m.WriteInt(2500);
    for (int i = 0; i < 2500; ++i)
      m.WriteUTF(R"({"name": "b)" + std::to_string(i) + R"(.bundle", "Dependencies": []})");
    const std::string manifest(m.View().begin(), m.View().end());
    fs::remove_all(game_);
    filestest::MakeZip(streamingPath() + "/res.zip", {{"scripts/scripts.pkg", pkg},
                                                      {"scripts/main.lua", kBaseMain},
                                                      {"scripts/Lua/base.lua", ""},
                                                      {"res/res.mainfest", manifest},
                                                      {"res/demo.bundle", "bundle-v1"},
                                                      {"res/noise.bin", Noise(4 << 20, 7)}});
    // Two patches: 1.0.5 -> 1.0.6 the main script (with a large entry, so its download lasts
    // at the trickle), 1.0.6 -> 1.0.8 a bundle.
    site_->Write("version.json", mjtest::PatchSite::VersionReply("1.0.0", "1.0.8", base_));
    auto a = site_->AddPackage("patches/p1.zip", "1.0.5", "1.0.6",
                               {{"scripts/main.lua", kPatchedMain}, {"res/filler.bin", Noise(256 << 10, 11)}});
    auto b = site_->AddPackage("patches/p2.zip", "1.0.6", "1.0.8", {{"res/demo.bundle", "bundle-v2"}});
    a.package = "p1.zip";
    b.package = "p2.zip";
    site_->WriteList("list.json", {a, b});
    AddLauncherScene();
  }
  void TearDown() override {
    web_.reset();
    BootFixture::TearDown();
    gHoldUnpack = false;
    LuaSvr::AddBindings("quit-stages", [](lua::Binder&) {});
  }

  static constexpr const char* kBaseMain =
      "function Main() version = 'base'\n"
      "  if QuitStages.QuitInMain() then Application.Quit() end end\n";
  static constexpr const char* kPatchedMain =
      "function Main() version = 'patched'\n"
      "  if QuitStages.QuitInMain() then Application.Quit() end end\n";

  void AddLauncherScene() {
    engine::SceneManager::AddSceneSource([](const std::string& name, engine::Scene&) {
      if (name != AppSplash::kLauncherScene) return false;
      engine::GameObject::Create("Launcher")->AddComponent<KivLauncher::AppLauncher>();
      return true;
    });
  }
  void Launch() { engine::GameObject::Create("Splash")->AddComponent<AppSplash>(); }
  void Slow(const std::string& rel) { site_->Write("slow/" + rel, "1"); }

  // One frame of the road: the network first, then the frame.
  void Frame() {
    engine::WebRequestManager::Wait(1);
    engine::Player::Step();
  }
  // Frames until cond() holds; false when start-up went past it (it reached Main or a warning)
  // or the network did not answer within a generous bound.
  bool Until(const std::function<bool()>& cond) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!cond()) {
      if (std::chrono::steady_clock::now() > deadline || WarningShown()) return false;
      if (AtMain() && !engine::Application::quitRequested()) return false;
      // The first-run install copies in tiny chunks from its first frame.
      if (InternalResMgr* install = InternalResMgr::Current()) install->copyChunkBytes = copyChunk_;
      Frame();
    }
    return true;
  }
  // The app's quit: the engine's quit notification, every service released, the player gone.
  void Quit() {
    engine::Player::RaiseQuit();
    ReleaseFramework(FrameworkRelease::Reset);
    RestartPlayer();
  }

  bool AtMain() { return AppMain::Instance() && AppMain::Instance()->bootStage() == AppMain::BootStage::LuaRunning; }
  bool WarningShown() {
    auto* agent = KivLauncher::Loading::LoadingAgent::Instance();
    return agent != nullptr && agent->UI().warningShown();
  }
  std::string UserCfg() { return ReadFile(game_ + "/Cfg/AppCfg.json"); }
  std::string ResVersion() {
    const std::string cfg = UserCfg();
    if (cfg.empty()) return "none";
    const size_t key = cfg.find("\"resVersion\"");
    const size_t open = key == std::string::npos ? key : cfg.find('"', cfg.find(':', key));
    const size_t close = open == std::string::npos ? open : cfg.find('"', open + 1);
    if (close == std::string::npos) return "unreadable: " + cfg;
    return cfg.substr(open + 1, close - open - 1);
  }

  std::unique_ptr<mjtest::PatchSite> site_;
  std::unique_ptr<mjtest::NginxServer> web_;
  std::string base_;
  size_t copyChunk_ = KivUtils::UnzipWorker::kDefaultCopyChunk;
  int threadsBefore_ = 0;
};

struct QuitStage {
  const char* name;
  std::function<void()> hold;  // before the launch
  std::function<bool()> reached;
  bool worker = false;                  // a worker thread runs when the quit comes
  std::function<void()> underWay = {};  // checks, just before the quit, that the stage is in hand
  std::function<void()> afterQuit = {};
};

TEST_F(QuitStagesTest, AQuitInEveryStageIsPromptKeepsWhatIsStoredAndTheNextStartReachesMain) {
  using Stage = AppMain::BootStage;
  auto at = [](Stage s) { return [s] { return AppMain::Instance() && AppMain::Instance()->bootStage() == s; }; };
  auto none = [] {};
  const std::string p1 = site_->Read("patches/p1.zip");
  const uint64_t zipSize = fs::file_size(streamingPath() + "/res.zip");
  bool installInHand = false;
  const std::vector<QuitStage> stages = {
      {"splash", none, [] { return true; }},
      {"version check", [this] { Slow("version.json"); },
       [] { return KivLauncher::AppLauncher::Instance() != nullptr; }, false,
       [this] {
         // The request is out and its reply still coming: no package was asked for.
         for (int i = 0; i < 3; ++i) Frame();
         EXPECT_FALSE(fs::exists(game_ + "/p1.zip.tmp"));
       }},
      {"resource-zip install", [this] { copyChunk_ = 1; },
       [] { return InternalResMgr::Current() != nullptr && InternalResMgr::Current()->unpacking(); }, true,
       [&] {
         // Half the zip still to copy, byte by byte, then the unpack: a quit that let the
         // install run on would find it complete.
         installInHand = InternalResMgr::Current()->bytesCopied() < zipSize / 2;
       },
       [&] {
         if (!installInHand) return;
         EXPECT_FALSE(fs::exists(game_ + "/scripts/scripts.pkg")) << "the install ran on after the quit";
         EXPECT_FALSE(fs::exists(game_ + "/res/noise.bin")) << "the install ran on after the quit";
       }},
      {"package download", [this] { Slow("patches/p1.zip"); }, [this] { return fs::exists(game_ + "/p1.zip.tmp"); },
       false,
       [&] {
         std::error_code ec;
         EXPECT_LT(fs::file_size(game_ + "/p1.zip.tmp", ec), p1.size());
       }},
      {"package unpack",
       [] { gHoldUnpack = true; },
       [] { return gUnpackHeld.load(); },
       true,
       {},
       [] { EXPECT_TRUE(gReleasedByStop.load()) << "the unpack was not stopped by the quit"; }},
      {"bundle manifest", none, at(Stage::Manifest)},
      {"configuration tables", none, at(Stage::Config)},
      {"script start", [] { gQuitInMain = true; }, [] { return engine::Application::quitRequested(); }},
      {"main", none, at(Stage::LuaRunning)},
  };
  for (const QuitStage& s : stages) {
    SCOPED_TRACE(s.name);
    s.hold();
    Launch();
    ASSERT_TRUE(Until([&] { return s.reached(); })) << "stage not reached";
    if (s.underWay) s.underWay();
    if (s.worker) EXPECT_GT(ThreadCount(), threadsBefore_) << "no worker to stop";

    // The quit runs in the call, no frame stepped for it: then no worker thread is left.
    Quit();
    EXPECT_LE(ThreadCount(), threadsBefore_) << "a worker outlived the quit";
    EXPECT_FALSE(fs::exists(game_ + "/res.zip")) << "the copied zip stays behind";
    if (s.afterQuit) s.afterQuit();

    // Nothing stored is half-written, and the versions never run ahead of the files.
    const std::string version = ResVersion();
    EXPECT_TRUE(version == "none" || version == "1.0.5" || version == "1.0.6" || version == "1.0.8") << version;
    const std::string main = ReadFile(game_ + "/scripts/main.lua");
    EXPECT_TRUE(main.empty() || main == kBaseMain || main == kPatchedMain) << main;
    const std::string bundle = ReadFile(game_ + "/res/demo.bundle");
    EXPECT_TRUE(bundle.empty() || bundle == "bundle-v1" || bundle == "bundle-v2") << bundle;
    if (version == "1.0.6" || version == "1.0.8") {
      EXPECT_EQ(main, kPatchedMain);
    }
    if (version == "1.0.8") {
      EXPECT_EQ(bundle, "bundle-v2");
    }
    if (fs::exists(game_ + "/scripts/scripts.pkg")) {
      EXPECT_EQ(ReadFile(game_ + "/res/noise.bin"), Noise(4 << 20, 7)) << "an install half done";
    }

    // The next start, with nothing held, goes on to Main.
    site_->Remove("slow/version.json");
    site_->Remove("slow/patches/p1.zip");
    copyChunk_ = KivUtils::UnzipWorker::kDefaultCopyChunk;
    gHoldUnpack = false;
    gQuitInMain = false;
    AddLauncherScene();
    Launch();
    ASSERT_TRUE(Until([&] { return AtMain(); })) << (WarningShown() ? "a warning" : "stuck");
    EXPECT_EQ(LuaMgr::luaSvr->luaState()->Get<std::string>("version"), "patched");
    EXPECT_EQ(ReadFile(game_ + "/res/demo.bundle"), "bundle-v2");
    EXPECT_EQ(ResVersion(), "1.0.8");
    EXPECT_EQ(ReadFile(game_ + "/res/noise.bin"), Noise(4 << 20, 7));

    // Back to a device where the app was never started, for the next stage.
    Quit();
    EXPECT_LE(ThreadCount(), threadsBefore_);
    fs::remove_all(game_);
    AddLauncherScene();
  }
}

}  // namespace
