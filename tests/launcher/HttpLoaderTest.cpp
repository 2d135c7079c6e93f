/*
 * Drives two separate loaders, KivCommon::HTTP::HttpLoader and KivNet::HttpLoader, through start,
 * download, unpack and stop, with a test file server as the source. Initialize sets a loader's
 * storage folder and base address. A download then ends in one callback with an HttpLoadCode,
 * which arrives while the test steps frames, and the unpacked files are read back from the storage
 * folder. Checking and unpacking need the loader's worker, so work cut short by Dispose, a scene
 * load or a quit is answered with eAborted. A complete "<name>.tmp" left in the folder lets a
 * later attempt finish without a new request.
 */
#include "launcher/HttpLoader.h"

#include <gtest/gtest.h>

#include <functional>

#include "launcher/DownloadTestSupport.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "platform/engine/Scene.h"
#include "support/PlayerFixture.h"

namespace fs = std::filesystem;

namespace {

class HttpLoaderTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    // Network requests advance through this hook as frames are stepped, so it goes in after the
    // base set-up and again wherever a test reboots the player.
    engine::Player::AddInputHook([] { engine::WebRequestManager::Pump(); });
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the requests are reset while the player still exists.
    engine::WebRequestManager::Reset();
    PlayerFixture::TearDown();
  }
  // Frames until cond holds (the network runs on real time, the frames on the virtual clock).
  template <class F>
  bool FramesUntil(F cond) {
    // The real-time limit turns a callback that never comes into a failed assertion instead of an
    // endless loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!cond() && std::chrono::steady_clock::now() < deadline) {
      StepFrames(1);
      engine::WebRequestManager::Wait(5);
    }
    // Asks once more, so a condition met by the last frame before the deadline still counts. As
    // cond runs many times, it must not change anything.
    return cond();
  }
  mjtest::FileServer server_;
  // a_ and b_ are storage folders, and scratch_ takes the helper files of zips and digests, so
  // these never mix with what a loader wrote. All are members, so they outlast TearDown.
  mjtest::TempFolder a_{"loaderA"}, b_{"loaderB"}, scratch_{"loaderS"};
};

TEST_F(HttpLoaderTest, EachCopyHasItsOwnObjectFolderAndWorker) {
  KivCommon::HTTP::HttpLoader::Initialize(a_.str(), server_.base());
  KivCommon::HTTP::HttpLoader::Initialize(b_.str(), "http://unused/");  // the first settings stay
  KivNet::HttpLoader::Initialize(b_.str(), server_.base());
  EXPECT_EQ(KivCommon::HTTP::HttpLoadMgr::Instance().StoragePath, a_.str());
  EXPECT_EQ(KivNet::HttpLoadMgr::Instance().StoragePath, b_.str());
  // Compares the addresses of the two members, so it shows that each manager has its own slot for
  // a worker.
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
  // The folder argument is b_/img here, so the entry g.txt must land in b_/img and not directly in
  // b_. The launcher's copy of the same zip unpacks into a_ itself.
  KivNet::HttpLoader::DownloadSmall(
      "pkg.zip", "img/pkg.zip", "g", [&](KivDownload::IAsyncTask&, KivDownload::HttpLoadCode c) { game.push_back(c); },
      nullptr, nullptr, (b_.path() / "img").string(), 0, "");
  ASSERT_TRUE(FramesUntil([&] { return launcher.size() == 1 && game.size() == 1; }));
  // Extra frames give a repeated callback time to show up. The comparisons with a one-element list
  // then prove that each download reported exactly once.
  StepFrames(3);
  EXPECT_EQ(launcher, std::vector<KivDownload::HttpLoadCode>{KivDownload::HttpLoadCode::eOK});
  EXPECT_EQ(game, std::vector<KivDownload::HttpLoadCode>{KivDownload::HttpLoadCode::eOK});
  EXPECT_EQ(mjtest::ReadFile(a_.path() / "g.txt"), "game");
  EXPECT_EQ(mjtest::ReadFile(b_.path() / "img/g.txt"), "game");
}

TEST_F(HttpLoaderTest, DisposeStopsTheWorkerAndInitializeStartsItAgain) {
  KivCommon::HTTP::HttpLoader::Initialize(a_.str(), server_.base());
  KivCommon::HTTP::HttpLoader::Dispose();
  // The loader's object is destroyed at the end of a frame, so Find can only come back empty after
  // this step.
  StepFrames(1);
  EXPECT_EQ(KivCommon::HTTP::HttpLoader::Instance(), nullptr);
  EXPECT_EQ(engine::GameObject::Find("_HttpLoader"), nullptr);
  EXPECT_FALSE(KivCommon::HTTP::HttpLoadMgr::Instance().UncompressMgr->running());

  // After Dispose a new Initialize takes effect with its new folder, unlike one made while a
  // loader is alive. The file read from b_ at the end proves it.
  KivCommon::HTTP::HttpLoader::Initialize(b_.str(), server_.base());
  EXPECT_TRUE(KivCommon::HTTP::HttpLoadMgr::Instance().UncompressMgr->running());
  const std::string zip = mjtest::MakeZip({{"again.txt", "again"}}, scratch_.path() / "z");
  server_.SetFile("/again.zip", zip);
  int calls = 0;
  // Starts at the enum's zero value, which says nothing by itself. The wait on calls shows that
  // the callback really set it.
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

// A quit disposes the loader and may never reach the end of its frame: the worker (unpacking
// or placing a patch) is told to stop in the call itself.
TEST_F(HttpLoaderTest, DisposeStopsTheWorkerWithinTheCall) {
  KivCommon::HTTP::HttpLoader::Initialize(a_.str(), server_.base());
  StepFrames(1);
  ASSERT_TRUE(KivCommon::HTTP::HttpLoadMgr::Instance().UncompressMgr->running());
  KivCommon::HTTP::HttpLoader::Dispose();
  // Must come before the next StepFrames, or the end of the frame could have stopped the worker
  // and hidden a late stop.
  EXPECT_FALSE(KivCommon::HTTP::HttpLoadMgr::Instance().UncompressMgr->running());
  StepFrames(1);
}

TEST_F(HttpLoaderTest, DisposeThenInitializeInOneFrameLeavesTheNewLoaderItsWorker) {
  KivCommon::HTTP::HttpLoader::Initialize(a_.str(), server_.base());
  StepFrames(1);
  KivCommon::HTTP::HttpLoader::Dispose();
  // No frame runs between the two calls, so the old object is still waiting for its destruction
  // when the new loader starts. Its late end must not stop the worker that now serves the new
  // loader.
  KivCommon::HTTP::HttpLoader::Initialize(b_.str(), server_.base());
  StepFrames(1);  // the old object is destroyed at the end of this frame
  ASSERT_NE(KivCommon::HTTP::HttpLoader::Instance(), nullptr);
  // Both objects carry the same name, so finding the new one shows that the old one no longer
  // answers to it.
  EXPECT_EQ(engine::GameObject::Find("_HttpLoader"), KivCommon::HTTP::HttpLoader::Instance()->gameObject());
  EXPECT_TRUE(KivCommon::HTTP::HttpLoadMgr::Instance().UncompressMgr->running());

  const std::string zip = mjtest::MakeZip({{"kept.txt", "kept"}}, scratch_.path() / "z");
  server_.SetFile("/kept.zip", zip);
  std::vector<KivDownload::HttpLoadCode> codes;
  KivCommon::HTTP::HttpLoader::DownloadLarge(
      "kept.zip", "kept.zip", "k", [&](KivDownload::IAsyncTask&, KivDownload::HttpLoadCode c) { codes.push_back(c); },
      nullptr, nullptr, "", static_cast<int64_t>(zip.size()), mjtest::DigestOf(zip, scratch_.path() / "d"));
  ASSERT_TRUE(FramesUntil([&] { return !codes.empty(); }));
  EXPECT_EQ(codes, std::vector<KivDownload::HttpLoadCode>{KivDownload::HttpLoadCode::eOK});
  EXPECT_EQ(mjtest::ReadFile(b_.path() / "kept.txt"), "kept");
}

// A package whose unpack takes a while: many small entries.
const std::string& SlowZip(const fs::path& scratch) {
  // Built on the first call only. Later calls get the same bytes whatever folder they pass, and
  // the string does not depend on that folder still existing.
  static const std::string zip = [&] {
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < 1000; ++i)
      entries.emplace_back("slow/e" + std::to_string(i) + ".txt", "entry " + std::to_string(i));
    return mjtest::MakeZip(entries, scratch / "slow");
  }();
  return zip;
}

// Runs the same round for each way a loader can end: two downloads in hand, the end, one answer
// each, then a fresh loader that finishes the second package.
TEST_F(HttpLoaderTest, EndingTheLoaderAnswersEveryCheckAndUnpackInHandOnce) {
  using KivDownload::HttpLoadCode;
  using Loader = KivCommon::HTTP::HttpLoader;
  // Accepts the name "next" and adds nothing to the scene, which is enough for LoadScene to
  // replace the current one. The id is kept to remove the source afterwards.
  const int source =
      engine::SceneManager::AddSceneSource([](const std::string& n, engine::Scene&) { return n == "next"; });
  const std::string& zip = SlowZip(scratch_.path());
  const std::string crc = mjtest::DigestOf(zip, scratch_.path() / "d");
  const auto len = static_cast<int64_t>(zip.size());
  const struct Case {
    const char* how;
    std::function<void()> end;
  } cases[] = {
      {"Dispose", [] { Loader::Dispose(); }},
      {"scene load", [] { engine::SceneManager::LoadScene("next"); }},
      {"quit",
       [] {
         engine::Player::Shutdown();  // the app's end destroys every object
         engine::Player::Boot(engine::ClockMode::Virtual);
         // The player was booted anew, so the hook from SetUp is added again to keep requests
         // moving in later frames.
         engine::Player::AddInputHook([] { engine::WebRequestManager::Pump(); });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Loader::Initialize(a_.str(), server_.base());
    StepFrames(1);
    // Two complete packages: the first is being checked or unpacked, the second waits.
    std::vector<std::pair<std::string, HttpLoadCode>> got;
    for (const char* name : {"one.zip", "two.zip"}) {
      // Writes the whole zip as the partial file. With its size equal to len and its digest to
      // crc, nothing is left to transfer and the work goes straight to the worker.
      mjtest::WriteFile(a_.path() / (std::string(name) + ".tmp"), zip);
      Loader::DownloadLarge(
          name, name, name,
          [&](KivDownload::IAsyncTask& t, HttpLoadCode code) { got.emplace_back(t.LastError(), code); }, nullptr,
          nullptr, "", len, crc);
    }
    // No frame has run since the downloads were started, so both are still unanswered here. The
    // single frame below must deliver both answers.
    c.end();
    StepFrames(1);
    // The two answers are exact: fewer means a caller left waiting, more means one told twice.
    ASSERT_EQ(got.size(), 2u);
    for (const auto& [error, code] : got) {
      EXPECT_EQ(code, HttpLoadCode::eAborted);
      EXPECT_NE(error.find("the downloader stopped"), std::string::npos) << error;
    }
    EXPECT_EQ(Loader::Instance(), nullptr);
    // The partial files stay complete, so the next attempt unpacks them without a download.
    EXPECT_EQ(fs::file_size(a_.path() / "two.zip.tmp"), zip.size());
    Loader::Initialize(a_.str(), server_.base());
    StepFrames(5);
    EXPECT_EQ(got.size(), 2u);  // nothing more, not even after Initialize
    std::vector<HttpLoadCode> again;
    Loader::DownloadLarge(
        "two.zip", "two.zip", "again", [&](KivDownload::IAsyncTask&, HttpLoadCode code) { again.push_back(code); },
        nullptr, nullptr, "", len, crc);
    ASSERT_TRUE(FramesUntil([&] { return !again.empty(); }));
    EXPECT_EQ(again, std::vector<HttpLoadCode>{HttpLoadCode::eOK});
    // Entries run from e0 to e999, so this is the last one packed.
    EXPECT_EQ(mjtest::ReadFile(a_.path() / "slow/e999.txt"), "entry 999");
    // The callbacks hold references to got and again, which end with this round. The loader is
    // therefore stopped and its frame finished first.
    Loader::Dispose();
    StepFrames(1);
    fs::remove(a_.path() / "one.zip.tmp");
  }
  engine::SceneManager::RemoveSceneSource(source);
  // Covers all three rounds: every unpack worked from the files on disk and none asked the server.
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(HttpLoaderTest, ATransferThatEndsAfterDisposeIsAnsweredAndItsFileKept) {
  using KivDownload::HttpLoadCode;
  using Loader = KivCommon::HTTP::HttpLoader;
  const std::string zip = mjtest::MakeZip({{"late.txt", "late"}}, scratch_.path() / "z");
  const std::string crc = mjtest::DigestOf(zip, scratch_.path() / "d");
  const auto len = static_cast<int64_t>(zip.size());
  server_.SetFile("/late.zip", zip);
  // Held before the download starts, so the transfer is certain to be open when Dispose comes.
  server_.Hold();
  Loader::Initialize(a_.str(), server_.base());
  std::vector<HttpLoadCode> codes;
  Loader::DownloadLarge(
      "late.zip", "late.zip", "late", [&](KivDownload::IAsyncTask&, HttpLoadCode c) { codes.push_back(c); }, nullptr,
      nullptr, "", len, crc);
  // Waits for the request to reach the server. Disposing earlier could end the loader before any
  // transfer existed.
  ASSERT_TRUE(FramesUntil([&] { return server_.requests().size() == 1; }));
  Loader::Dispose();
  StepFrames(1);
  server_.Release();
  // The transfer goes on; its check needs the worker, which left with the loader.
  ASSERT_TRUE(FramesUntil([&] { return !codes.empty(); }));
  StepFrames(3);
  EXPECT_EQ(codes, std::vector<HttpLoadCode>{HttpLoadCode::eAborted});
  // The full size shows that the transfer ran to its end and that only the check and unpack were
  // missing.
  EXPECT_EQ(fs::file_size(a_.path() / "late.zip.tmp"), zip.size());
  Loader::Initialize(a_.str(), server_.base());
  Loader::DownloadLarge(
      "late.zip", "late.zip", "late", [&](KivDownload::IAsyncTask&, HttpLoadCode c) { codes.push_back(c); }, nullptr,
      nullptr, "", len, crc);
  // The list still holds the eAborted of the first attempt, so the second answer brings it to two.
  ASSERT_TRUE(FramesUntil([&] { return codes.size() == 2; }));
  EXPECT_EQ(codes.back(), HttpLoadCode::eOK);
  EXPECT_EQ(mjtest::ReadFile(a_.path() / "late.txt"), "late");
  // Still the one request from the first attempt: the second used the kept file.
  EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(HttpLoaderTest, TheGameLoaderOutlivesSceneLoadsAndTheLauncherLoaderDoesNot) {
  using KivDownload::HttpLoadCode;
  const int source =
      engine::SceneManager::AddSceneSource([](const std::string& n, engine::Scene&) { return n == "next"; });
  KivCommon::HTTP::HttpLoader::Initialize(a_.str(), server_.base());
  KivNet::HttpLoader::Initialize(b_.str(), server_.base());
  // Loads twice, since a loader that survives one scene change could still be lost at the next.
  for (int load = 0; load < 2; ++load) {
    engine::SceneManager::LoadScene("next");
    StepFrames(2);
  }
  engine::SceneManager::RemoveSceneSource(source);
  EXPECT_EQ(KivCommon::HTTP::HttpLoader::Instance(), nullptr);
  EXPECT_FALSE(KivCommon::HTTP::HttpLoadMgr::Instance().UncompressMgr->running());
  ASSERT_NE(KivNet::HttpLoader::Instance(), nullptr);
  // The two loaders' objects share a name, so this also shows that the launcher's object is gone.
  EXPECT_EQ(engine::GameObject::Find("_HttpLoader"), KivNet::HttpLoader::Instance()->gameObject());
  EXPECT_TRUE(KivNet::HttpLoadMgr::Instance().UncompressMgr->running());

  // Game downloads that need the worker still report.
  const std::string zip = mjtest::MakeZip({{"img/face.txt", "face"}}, scratch_.path() / "z");
  server_.SetFile("/face.zip", zip);
  std::vector<HttpLoadCode> codes;
  KivNet::HttpLoader::DownloadSmall(
      "face.zip", "face.zip", "face", [&](KivDownload::IAsyncTask&, HttpLoadCode c) { codes.push_back(c); }, nullptr,
      nullptr, "", 0, "");
  ASSERT_TRUE(FramesUntil([&] { return !codes.empty(); }));
  EXPECT_EQ(codes, std::vector<HttpLoadCode>{HttpLoadCode::eOK});
  EXPECT_EQ(mjtest::ReadFile(b_.path() / "img/face.txt"), "face");
}

}  // namespace

TEST_F(HttpLoaderTest, ACompletePartialFileWithoutALoaderIsAnsweredInTheNextFrame) {
  using KivDownload::HttpLoadCode;
  using Loader = KivCommon::HTTP::HttpLoader;
  const std::string zip = mjtest::MakeZip({{"done.txt", "done"}}, scratch_.path() / "z");
  const std::string crc = mjtest::DigestOf(zip, scratch_.path() / "d");
  const auto len = static_cast<int64_t>(zip.size());
  // Initialize followed by Dispose means that the folder and address were given once and only the
  // loader is absent.
  Loader::Initialize(a_.str(), server_.base());
  Loader::Dispose();
  StepFrames(1);
  ASSERT_EQ(Loader::Instance(), nullptr);
  mjtest::WriteFile(a_.path() / "done.zip.tmp", zip);

  // A caller that asks again from its failure callback, without Initialize.
  bool inCall = false;
  // Counts callbacks that arrive before DownloadLarge has returned. Such an answer would nest
  // start inside itself whenever a caller retries on failure.
  int answeredInCall = 0;
  std::vector<std::pair<std::string, HttpLoadCode>> got;
  // Refers to itself through the callback, so it has to stay alive until the last answer is in.
  std::function<void()> start = [&] {
    inCall = true;
    Loader::DownloadLarge(
        "done.zip", "done.zip", "d",
        [&](KivDownload::IAsyncTask& t, HttpLoadCode code) {
          if (inCall) ++answeredInCall;
          got.emplace_back(t.LastError(), code);
          // Retries after the first and second answers and stops at the third.
          if (got.size() < 3) start();
        },
        nullptr, nullptr, "", len, crc);
    inCall = false;
  };
  start();
  EXPECT_TRUE(got.empty());
  // Each frame may give one answer only: the retry made during frame 1 is answered in frame 2, and
  // that one's retry in frame 3. If retries were served in the same frame, got would already hold
  // 3 after the first.
  for (size_t frame = 1; frame <= 3; ++frame) {
    StepFrames(1);
    EXPECT_EQ(got.size(), frame);
  }
  EXPECT_EQ(answeredInCall, 0);
  for (const auto& [error, code] : got) {
    EXPECT_EQ(code, HttpLoadCode::eAborted);
    EXPECT_NE(error.find("the downloader stopped"), std::string::npos) << error;
  }
  // The file stays for the next loader, which unpacks it without a download.
  EXPECT_EQ(fs::file_size(a_.path() / "done.zip.tmp"), zip.size());
  Loader::Initialize(a_.str(), server_.base());
  std::vector<HttpLoadCode> again;
  Loader::DownloadLarge(
      "done.zip", "done.zip", "again", [&](KivDownload::IAsyncTask&, HttpLoadCode code) { again.push_back(code); },
      nullptr, nullptr, "", len, crc);
  ASSERT_TRUE(FramesUntil([&] { return !again.empty(); }));
  EXPECT_EQ(again, std::vector<HttpLoadCode>{HttpLoadCode::eOK});
  EXPECT_EQ(mjtest::ReadFile(a_.path() / "done.txt"), "done");
  EXPECT_TRUE(server_.requests().empty());
}
