#include "launcher/HttpLoader.h"

#include <gtest/gtest.h>

#include "launcher/DownloadTestSupport.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "support/PlayerFixture.h"

namespace fs = std::filesystem;

namespace {

class HttpLoaderTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    engine::Player::AddInputHook([] { engine::WebRequestManager::Pump(); });
  }
  void TearDown() override {
    engine::WebRequestManager::Reset();
    PlayerFixture::TearDown();
  }
  // Frames until cond holds (the network runs on real time, the frames on the virtual clock).
  template <class F>
  bool FramesUntil(F cond) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!cond() && std::chrono::steady_clock::now() < deadline) {
      StepFrames(1);
      engine::WebRequestManager::Wait(5);
    }
    return cond();
  }
  mjtest::FileServer server_;
  mjtest::TempFolder a_{"loaderA"}, b_{"loaderB"}, scratch_{"loaderS"};
};

TEST_F(HttpLoaderTest, EachCopyHasItsOwnObjectFolderAndWorker) {
  KivCommon::HTTP::HttpLoader::Initialize(a_.str(), server_.base());
  KivCommon::HTTP::HttpLoader::Initialize(b_.str(), "http://unused/");  // the first settings stay
  KivNet::HttpLoader::Initialize(b_.str(), server_.base());
  EXPECT_EQ(KivCommon::HTTP::HttpLoadMgr::Instance().StoragePath, a_.str());
  EXPECT_EQ(KivNet::HttpLoadMgr::Instance().StoragePath, b_.str());
  EXPECT_NE(&KivCommon::HTTP::HttpLoadMgr::Instance().UncompressMgr, &KivNet::HttpLoadMgr::Instance().UncompressMgr);
  ASSERT_NE(KivCommon::HTTP::HttpLoader::Instance(), nullptr);
  EXPECT_EQ(KivCommon::HTTP::HttpLoader::Instance()->gameObject()->name(), "_HttpLoader");

  const std::string zip = mjtest::MakeZip({{"g.txt", "game"}}, scratch_.path() / "z");
  const std::string crc = mjtest::DigestOf(zip, scratch_.path() / "d");
  server_.SetFile("/pkg.zip", zip);
  std::vector<KivDownload::HttpLoadCode> launcher, game;
  KivCommon::HTTP::HttpLoader::DownloadLarge(
      "pkg.zip", "pkg.zip", "l", [&](KivDownload::IAsyncTask&, KivDownload::HttpLoadCode c) { launcher.push_back(c); },
      nullptr, nullptr, "", static_cast<int64_t>(zip.size()), crc);
  KivNet::HttpLoader::DownloadSmall(
      "pkg.zip", "img/pkg.zip", "g", [&](KivDownload::IAsyncTask&, KivDownload::HttpLoadCode c) { game.push_back(c); },
      nullptr, nullptr, (b_.path() / "img").string(), 0, "");
  ASSERT_TRUE(FramesUntil([&] { return launcher.size() == 1 && game.size() == 1; }));
  StepFrames(3);
  EXPECT_EQ(launcher, std::vector<KivDownload::HttpLoadCode>{KivDownload::HttpLoadCode::eOK});
  EXPECT_EQ(game, std::vector<KivDownload::HttpLoadCode>{KivDownload::HttpLoadCode::eOK});
  EXPECT_EQ(mjtest::ReadFile(a_.path() / "g.txt"), "game");
  EXPECT_EQ(mjtest::ReadFile(b_.path() / "img/g.txt"), "game");
}

TEST_F(HttpLoaderTest, DisposeStopsTheWorkerAndInitializeStartsItAgain) {
  KivCommon::HTTP::HttpLoader::Initialize(a_.str(), server_.base());
  KivCommon::HTTP::HttpLoader::Dispose();
  StepFrames(1);
  EXPECT_EQ(KivCommon::HTTP::HttpLoader::Instance(), nullptr);
  EXPECT_EQ(engine::GameObject::Find("_HttpLoader"), nullptr);
  EXPECT_FALSE(KivCommon::HTTP::HttpLoadMgr::Instance().UncompressMgr->running());

  KivCommon::HTTP::HttpLoader::Initialize(b_.str(), server_.base());
  EXPECT_TRUE(KivCommon::HTTP::HttpLoadMgr::Instance().UncompressMgr->running());
  const std::string zip = mjtest::MakeZip({{"again.txt", "again"}}, scratch_.path() / "z");
  server_.SetFile("/again.zip", zip);
  int calls = 0;
  KivDownload::HttpLoadCode code{};
  KivCommon::HTTP::HttpLoader::DownloadLarge(
      "again.zip", "again.zip", "x",
      [&](KivDownload::IAsyncTask&, KivDownload::HttpLoadCode c) {
        ++calls;
        code = c;
      },
      nullptr, nullptr, "", 0, "");
  ASSERT_TRUE(FramesUntil([&] { return calls > 0; }));
  EXPECT_EQ(code, KivDownload::HttpLoadCode::eOK);
  EXPECT_EQ(mjtest::ReadFile(b_.path() / "again.txt"), "again");
}

}  // namespace
