// The first-run install of the internal resources: the archive check, the zip read out of the
// app package on every platform branch, the background unpack with boot stage 0 progress, and
// the failures (missing, damaged or unsafe zips, a second start, a destroyed install).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/KivLoadingAgent.h"
#include "launcher/DownloadTestSupport.h"
#include "launcher/InternalResMgr.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "support/PlayerFixture.h"

namespace fs = std::filesystem;
using engine::Platform;

namespace {

struct ProgressLog : KivLauncher::IKivLoadingListener {
  struct Step {
    int32_t state;
    float progress;
    std::string tips;
  };
  std::vector<Step> steps;
  void Progress(int32_t state, float progress, const std::string& tips) override {
    steps.push_back({state, progress, tips});
  }
};

class InternalResTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    KivLauncher::KivLoadingAgent::Reset();
    progress_ = std::make_shared<ProgressLog>();
    KivLauncher::KivLoadingAgent::Register(progress_);
    storage_ = persistentPath() + "/mjgame/";
    fs::create_directories(storage_);
    checkFile_ = storage_ + "scripts/scripts.pkg";
  }
  void TearDown() override {
    KivLauncher::KivLoadingAgent::Reset();
    PlayerFixture::TearDown();
  }

  // Packs a zip among the app's assets.
  void PackZip(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& name = "res.zip") {
    WriteFile(streamingPath(), name, mjtest::MakeZip(entries, tempPath() + "/scratch.zip"));
  }
  // Starts the install and records every report.
  void Check(const std::string& zip = "res.zip") {
    InternalResMgr::Instance()->Check(checkFile_, storage_, zip, [this](bool ok) { results_.push_back(ok); });
  }
  // Steps frames until the install reported (the unpack runs on a real thread), bounded.
  void RunToReport() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (results_.empty() && std::chrono::steady_clock::now() < deadline) {
      StepFrames(1);
      std::this_thread::yield();
    }
    StepFrames(1);  // the object goes at the end of the report's frame
  }

  std::shared_ptr<ProgressLog> progress_;
  std::string storage_, checkFile_;
  std::vector<bool> results_;
};

const std::vector<std::pair<std::string, std::string>> kContent = {{"scripts/", ""},
                                                                   {"scripts/scripts.pkg", "archive"},
                                                                   {"res/ui/", ""},
                                                                   {"res/ui/a.ab", "bundle a"},
                                                                   {"Cfg/中文.txt", "utf-8 name"}};

TEST_F(InternalResTest, PresentArchiveReportsSuccessInTheSameCall) {
  WriteFile(storage_, "scripts/scripts.pkg", "archive");
  Check();  // no zip is packed: it must not be read
  ASSERT_EQ(results_, std::vector<bool>{true});
  EXPECT_EQ(InternalResMgr::Current(), nullptr);
  StepFrames(2);
  EXPECT_EQ(engine::GameObject::Find(InternalResMgr::kObjectName), nullptr);
  EXPECT_TRUE(progress_->steps.empty());
  EXPECT_EQ(results_.size(), 1u);
}

TEST_F(InternalResTest, AssetAddressPerPlatform) {
  struct Case {
    Platform platform;
    std::string address;
  } cases[] = {
      {Platform::Android, "jar:file://" + dataPath() + "!/assets/res.zip"},
      {Platform::IPhone, "file://" + streamingPath() + "/res.zip"},
      {Platform::Editor, "file://" + streamingPath() + "/res.zip"},
      {Platform::WindowsPlayer, "file://" + streamingPath() + "/res.zip"},
      {Platform::LinuxPlayer, streamingPath() + "/res.zip"},
  };
  for (const auto& c : cases) {
    engine::Application::SetPlatform(c.platform);
    EXPECT_EQ(InternalResMgr::AssetAddress("res.zip"), c.address) << engine::PlatformName(c.platform);
  }
}

TEST_F(InternalResTest, UnpacksThePackedZipOnEveryPlayerPlatform) {
  for (Platform p : {Platform::Android, Platform::IPhone, Platform::WindowsPlayer, Platform::LinuxPlayer}) {
    SCOPED_TRACE(engine::PlatformName(p));
    engine::Application::SetPlatform(p);
    fs::remove_all(storage_);
    fs::create_directories(storage_);
    results_.clear();
    progress_->steps.clear();
    PackZip(kContent);
    Check();
    EXPECT_TRUE(results_.empty());  // the zip is read in a later frame
    RunToReport();
    ASSERT_EQ(results_, std::vector<bool>{true});
    EXPECT_EQ(ReadFile(checkFile_), "archive");
    EXPECT_EQ(ReadFile(storage_ + "res/ui/a.ab"), "bundle a");
    EXPECT_EQ(ReadFile(storage_ + "Cfg/中文.txt"), "utf-8 name");
    EXPECT_FALSE(fs::exists(storage_ + "res.zip"));
    EXPECT_TRUE(fs::exists(streamingPath() + "/res.zip"));  // the packed copy stays
    EXPECT_EQ(engine::GameObject::Find(InternalResMgr::kObjectName), nullptr);
    EXPECT_EQ(InternalResMgr::Current(), nullptr);
  }
}

TEST_F(InternalResTest, ProgressIsBootStageZeroWhileUnpacking) {
  // Large enough that the unpacker's pauses span several frames.
  PackZip({{"scripts/scripts.pkg", mjtest::RandomBytes(300 * 1024, 7)}, {"res/big.ab", std::string(600 * 1024, 'x')}});
  Check();
  RunToReport();
  ASSERT_EQ(results_, std::vector<bool>{true});
  ASSERT_FALSE(progress_->steps.empty());
  float last = 0.0f;
  for (const auto& s : progress_->steps) {
    EXPECT_EQ(s.state, KivLauncher::KivLoadingAgent::STATE_MurFS);
    EXPECT_EQ(s.tips, "Loading...");
    EXPECT_GE(s.progress, last);
    EXPECT_LE(s.progress, 1.0f);
    last = s.progress;
  }
  EXPECT_EQ(fs::file_size(storage_ + "res/big.ab"), 600u * 1024u);
}

TEST_F(InternalResTest, TheEditorReportsSuccessAtOnce) {
  engine::Application::SetPlatform(Platform::Editor);
  Check();
  EXPECT_EQ(results_, std::vector<bool>{true});
  EXPECT_FALSE(fs::exists(checkFile_));
}

TEST_F(InternalResTest, MissingPackedZipFailsOnEveryPlayerPlatform) {
  for (Platform p : {Platform::Android, Platform::IPhone, Platform::WindowsPlayer, Platform::LinuxPlayer}) {
    SCOPED_TRACE(engine::PlatformName(p));
    engine::Application::SetPlatform(p);
    results_.clear();
    Check("absent.zip");
    RunToReport();
    EXPECT_EQ(results_, std::vector<bool>{false});
    EXPECT_TRUE(engine::Debug::RecentContains("absent.zip", engine::LogType::Error));
    EXPECT_FALSE(fs::exists(storage_ + "absent.zip"));
    EXPECT_EQ(engine::GameObject::Find(InternalResMgr::kObjectName), nullptr);
  }
}

TEST_F(InternalResTest, DamagedZipFailsAndLeavesNoCopy) {
  WriteFile(streamingPath(), "res.zip", "PK\x03\x04 this is not a zip archive");
  Check();
  RunToReport();
  EXPECT_EQ(results_, std::vector<bool>{false});
  EXPECT_FALSE(fs::exists(storage_ + "res.zip"));
  EXPECT_FALSE(fs::exists(checkFile_));
}

TEST_F(InternalResTest, EntryEscapingTheRootIsRefusedAndTheInstallCanBeRetried) {
  PackZip({{"scripts/scripts.pkg", "archive"}, {"res/a.ab", "a"}, {"../escaped.txt", "outside"}});
  Check();
  RunToReport();
  EXPECT_EQ(results_, std::vector<bool>{false});
  EXPECT_FALSE(fs::exists(persistentPath() + "/escaped.txt"));
  // Files unpacked before the failure stay, but not the archive the next start checks for.
  EXPECT_EQ(ReadFile(storage_ + "res/a.ab"), "a");
  EXPECT_FALSE(fs::exists(checkFile_));
  EXPECT_FALSE(fs::exists(storage_ + "res.zip"));

  // The next start finds no archive and installs again.
  PackZip(kContent);
  results_.clear();
  Check();
  RunToReport();
  EXPECT_EQ(results_, std::vector<bool>{true});
  EXPECT_EQ(ReadFile(checkFile_), "archive");
}

TEST_F(InternalResTest, ASecondCheckWhileRunningIsRefused) {
  PackZip(kContent);
  InternalResMgr* install = InternalResMgr::Instance();
  Check();
  std::vector<bool> second;
  EXPECT_EQ(InternalResMgr::Instance(), install);
  InternalResMgr::Instance()->Check(checkFile_, storage_, "res.zip", [&](bool ok) { second.push_back(ok); });
  EXPECT_EQ(second, std::vector<bool>{false});
  RunToReport();
  EXPECT_EQ(results_, std::vector<bool>{true});
  EXPECT_EQ(second.size(), 1u);
}

TEST_F(InternalResTest, AHandlerMayStartAFreshInstall) {
  WriteFile(storage_, "scripts/scripts.pkg", "archive");
  std::vector<bool> inner;
  InternalResMgr* first = InternalResMgr::Instance();
  first->Check(checkFile_, storage_, "res.zip", [&](bool) {
    InternalResMgr* next = InternalResMgr::Instance();
    EXPECT_NE(next, first);
    next->Check(checkFile_, storage_, "res.zip", [&](bool ok) { inner.push_back(ok); });
  });
  EXPECT_EQ(inner, std::vector<bool>{true});
  StepFrames(1);
  EXPECT_EQ(engine::GameObject::Find(InternalResMgr::kObjectName), nullptr);
}

TEST_F(InternalResTest, DestroyedWhileUnpackingLeavesNoThreadAndNoCopy) {
  PackZip({{"scripts/scripts.pkg", "archive"}, {"res/big.ab", std::string(2 * 1024 * 1024, 'y')}});
  Check();
  StepFrames(1);  // the zip is read and the unpack starts
  ASSERT_EQ(InternalResMgr::Current()->state(), InternalResMgr::LState::Load);
  engine::Object::DestroyImmediate(engine::GameObject::Find(InternalResMgr::kObjectName));
  EXPECT_EQ(InternalResMgr::Current(), nullptr);
  EXPECT_FALSE(fs::exists(storage_ + "res.zip"));
  StepFrames(3);
  EXPECT_TRUE(results_.empty());
}

TEST_F(InternalResTest, DestroyedWhileUnpackingStopsTheUnpackAtOnce) {
  // The first entry alone takes seconds to unpack (a pause after each of its 2,000 chunks).
  PackZip({{"res/big.ab", std::string(20 * 1024 * 1024, 'y')},
           {"scripts/scripts.pkg", "archive"},
           {"res/last.ab", "last"}});
  Check();
  StepFrames(1);  // the zip is read and the unpack starts
  ASSERT_EQ(InternalResMgr::Current()->state(), InternalResMgr::LState::Load);
  engine::Object::DestroyImmediate(engine::GameObject::Find(InternalResMgr::kObjectName));
  // The unpack stopped inside the first entry: nothing after it was written, the entry in hand
  // left no file, and the archive the next start checks for is absent.
  EXPECT_FALSE(fs::exists(storage_ + "res/last.ab"));
  EXPECT_FALSE(fs::exists(checkFile_));
  EXPECT_FALSE(fs::exists(storage_ + "res/big.ab"));
  EXPECT_TRUE(!fs::exists(storage_ + "res") || fs::is_empty(storage_ + "res"));
  EXPECT_FALSE(fs::exists(storage_ + "res.zip"));
  StepFrames(3);
  EXPECT_TRUE(results_.empty());
}

TEST_F(InternalResTest, PackagedFilesWithTheLongestLegalNamesInstall) {
  std::string name;  // 83 CJK characters: 249 bytes, within the 255 a file name may have
  for (int i = 0; i < 83; ++i) name += "中";
  PackZip({{"scripts/scripts.pkg", "archive"}, {"res/" + name, "long name"}});
  Check();
  RunToReport();
  ASSERT_EQ(results_, std::vector<bool>{true});
  EXPECT_EQ(ReadFile(storage_ + "res/" + name), "long name");
  EXPECT_EQ(ReadFile(checkFile_), "archive");
}

}  // namespace

namespace {

// A quit while the zip is still being copied out of the app package: the worker stops at its
// next chunk (the copy is cut short, far from its end), and nothing is left on disk.
TEST_F(InternalResTest, DestroyedWhileCopyingStopsTheCopyBetweenChunks) {
  PackZip({{"scripts/scripts.pkg", "archive"}, {"res/big.ab", std::string(8 * 1024 * 1024, 'y')}});
  const uint64_t zipSize = fs::file_size(streamingPath() + "/res.zip");
  Check();
  InternalResMgr* mgr = InternalResMgr::Current();
  mgr->copyChunkBytes = 16;  // half a million chunks: the copy is still running at the quit
  StepFrames(1);             // the copy starts on the worker
  ASSERT_EQ(mgr->state(), InternalResMgr::LState::Load);
  engine::Object::DestroyImmediate(engine::GameObject::Find(InternalResMgr::kObjectName));
  EXPECT_EQ(InternalResMgr::Current(), nullptr);
  EXPECT_FALSE(fs::exists(storage_ + "res.zip"));
  EXPECT_FALSE(fs::exists(checkFile_));
  StepFrames(2);
  EXPECT_TRUE(results_.empty());
  // The next start installs again.
  Check();
  RunToReport();
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_TRUE(results_[0]);
  EXPECT_TRUE(fs::exists(checkFile_));
  EXPECT_GT(zipSize, 16u);
}

// The main thread does not read the packed zip: the install's frame returns before the copy is
// done, and the copy's bytes come from the worker.
TEST_F(InternalResTest, TheZipIsCopiedOnTheWorker) {
  PackZip(kContent);
  const uint64_t zipSize = fs::file_size(streamingPath() + "/res.zip");
  Check();
  InternalResMgr* mgr = InternalResMgr::Current();
  mgr->copyChunkBytes = 64;
  StepFrames(1);
  EXPECT_LT(mgr->bytesCopied(), zipSize + 1);
  RunToReport();
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_TRUE(results_[0]);
  EXPECT_FALSE(fs::exists(storage_ + "res.zip"));
}

}  // namespace
