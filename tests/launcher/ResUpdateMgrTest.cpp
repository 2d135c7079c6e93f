// The older resource updater against nginx: its list, the chain, the forced update with the
// forced package's length and digest checked, and its error codes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/HttpLoader.h"
#include "launcher/ResUpdateMgr.h"
#include "platform/engine/WebRequest.h"
#include "support/NginxServer.h"
#include "support/PatchSite.h"
#include "support/PlayerFixture.h"

namespace fs = std::filesystem;

namespace {

// Writes the listener calls down as short texts, so a test can compare a whole run with one list.
// An error, a completed update and a completed forced package set done. A forced update request
// does not: it stores the callback, and the run goes on only when the test calls it.
struct Events : KivUpdate::IUpdate {
  std::vector<std::string> log;
  std::function<void(const std::string&)> load;
  int errors = 0;
  bool done = false;
  void OnUpdateInit() override { log.push_back("init"); }
  void OnVersionInit() override { log.push_back("version"); }
  void OnStartUpdate(const std::string& c, const std::string& t) override { log.push_back("start " + c + ">" + t); }
  void OnUpdateVersion(const std::string& f, const std::string& t) override { log.push_back("step " + f + ">" + t); }
  void OnChageVersion(const std::string& v) override { log.push_back("now " + v); }
  void OnUpdateError(int32_t code) override {
    log.push_back("error " + std::to_string(code));
    ++errors;
    done = true;
  }
  void OnForceUpdate(std::function<void(const std::string&)> l) override {
    log.push_back("force");
    load = std::move(l);
  }
  void OnUpdateComplete() override {
    log.push_back("complete");
    done = true;
  }
  // Progress stays out of the log, because the number of calls may vary with how a download
  // arrives and the tests compare the log exactly.
  void OnUpdateProgress(const std::string&, int32_t, float) override {}
  void OnForceComplete(const std::string& path) override {
    log.push_back("forced " + fs::path(path).filename().string());
    done = true;
  }
};

// Serves a patch site from one folder through a local nginx and lets the updater store into
// another, both below the fixture's root. The updater is given the address of events_, so tests
// clear that object by assignment and never replace it with another one.
class ResUpdateMgrTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    site_ = std::make_unique<mjtest::PatchSite>(rootPath() + "/www");
    web_ = std::make_unique<mjtest::NginxServer>(site_->folder());
    ASSERT_TRUE(web_->ok()) << web_->error();
    storage_ = rootPath() + "/store";
  }
  // Undoes SetUp in reverse: the updater and the loader go first and a frame is run while the
  // server still exists, then the server stops, and the base fixture goes last.
  void TearDown() override {
    KivUpdate::ResUpdateMgr::ResetForTests();
    KivNet::HttpLoader::Dispose();
    StepFrames(1);
    web_.reset();
    PlayerFixture::TearDown();
  }
  // Takes the closing brace off the entry list, appends the version and extra, and closes the
  // object again. The list text must therefore end exactly in its brace, and a non-empty extra
  // must begin with a comma.
  void List(const std::string& version, const std::vector<mjtest::PatchEntry>& entries, const std::string& extra) {
    std::string json = mjtest::PatchSite::ListJson(entries);
    json.pop_back();
    site_->Write("update.json", json + R"(, "version": ")" + version + "\"" + extra + "}");
  }
  void Start(const std::string& cur) {
    KivUpdate::ResUpdateMgr::initilize(storage_, web_->Url("/"), web_->Url("/patches"), cur, "cfg", "update.json",
                                       &events_);
  }
  // Network waiting and frames alternate here, since the updater advances on this thread. After 20
  // seconds the answer is false, so a lost callback fails the test and does not hang it.
  bool Until(const std::function<bool()>& cond) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!cond()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      engine::WebRequestManager::Wait(1);
      StepFrames(1);
    }
    return true;
  }

  std::unique_ptr<mjtest::PatchSite> site_;
  std::unique_ptr<mjtest::NginxServer> web_;
  std::string storage_;
  Events events_;
};

TEST_F(ResUpdateMgrTest, AChainIsAppliedStepByStepAndTheFirstEntryForASourceWins) {
  auto a = site_->AddPackage("patches/a.zip", "1.0", "1.1", {{"a.txt", "a"}});
  // Shares the source 1.0 with the first package and would reach 1.2 in one step. Being listed
  // second it is passed over: the run goes 1.0 to 1.1 with a.zip, then 1.1 to 1.2 with b.zip, and
  // d.txt never appears.
  auto dup = site_->AddPackage("patches/d.zip", "1.0", "1.2", {{"d.txt", "d"}});
  auto b = site_->AddPackage("patches/b.zip", "1.1", "1.2", {{"b.txt", "b"}});
  // The list names the bare file because the package address given in Start already ends in
  // "/patches".
  a.package = "a.zip";
  dup.package = "d.zip";
  b.package = "b.zip";
  List("1.2", {a, dup, b}, R"(, "forcesize": 100, "forceupdate": false)");
  Start("1.0");
  ASSERT_TRUE(Until([&] { return events_.done; }));
  EXPECT_EQ(events_.log, (std::vector<std::string>{"init", "version", "start 1.0>1.2", "step 1.0>1.1", "now 1.1",
                                                   "step 1.1>1.2", "now 1.2", "complete"}));
  EXPECT_TRUE(fs::exists(storage_ + "/b.txt"));
  EXPECT_FALSE(fs::exists(storage_ + "/d.txt"));
}

TEST_F(ResUpdateMgrTest, AForcedPackageIsAcceptedOnlyWithItsLengthAndDigest) {
  site_->Write("client/app.apk", "CLIENT-PACKAGE");
  // This is the digest of a small zip and not of the client package. The second case thus has the
  // right length, 14 bytes for "CLIENT-PACKAGE", and fails on the digest alone, while the first
  // case states neither value.
  const std::string crc = site_->AddPackage("scratch.zip", "0", "0", {{"x", "y"}}).filecrc;  // any digest
  struct Case {
    std::string extra;
    std::string last;
  } cases[] = {
      {"", "error 10014"},
      {R"(, "forcefilesize": 14, "forcefilecrc": ")" + crc + "\"", "error 10015"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    // Clears done and load from the round before; otherwise both waits below would be satisfied at
    // once by old values.
    events_ = Events();
    List("2.0", {}, R"(, "forcesize": 0, "forceurl": ")" + web_->Url("/client/app.apk") + "\"" + c.extra);
    Start("1.0");
    ASSERT_TRUE(Until([&] { return static_cast<bool>(events_.load); }));
    // The argument is a folder name below the storage folder, and the file keeps the last part of
    // its address, giving apk/app.apk.
    events_.load("apk");
    ASSERT_TRUE(Until([&] { return events_.done; }));
    EXPECT_EQ(events_.log.back(), c.last);
    // A refused package must not be left under its final name, where it could be taken for a good
    // one.
    EXPECT_FALSE(fs::exists(storage_ + "/apk/app.apk"));
    KivUpdate::ResUpdateMgr::ResetForTests();
  }
  // The right length and digest: completed.
  events_ = Events();
  site_->Write("probe.bin", "CLIENT-PACKAGE");
  // The probe holds the same bytes as the client package, so the expected digest comes from the
  // same hashing code that the worker tests use.
  const std::string good = KivDownload::CrcVerify::Instance().GenHash(site_->folder() + "/probe.bin");
  List("2.0", {},
       R"(, "forcesize": 0, "forceurl": ")" + web_->Url("/client/app.apk") +
           R"(", "forcefilesize": 14, "forcefilecrc": ")" + good + "\"");
  Start("1.0");
  ASSERT_TRUE(Until([&] { return static_cast<bool>(events_.load); }));
  events_.load("apk");
  ASSERT_TRUE(Until([&] { return events_.done; }));
  EXPECT_EQ(events_.log.back(), "forced app.apk");
  EXPECT_EQ(ReadFile(storage_ + "/apk/app.apk"), "CLIENT-PACKAGE");
}

TEST_F(ResUpdateMgrTest, DownloadFailuresReachTheListenerShiftedBy10002) {
  auto a = site_->AddPackage("patches/a.zip", "1.0", "1.1", {{"a.txt", "a"}});
  a.package = "a.zip";
  a.filecrc = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  List("1.1", {a}, R"(, "forcesize": 100)");
  Start("1.0");
  ASSERT_TRUE(Until([&] { return events_.done; }));
  EXPECT_EQ(events_.log.back(), "error 10015");
  // The shift makes the loader's own code 13, since 10015 - 10002 = 13.
  EXPECT_EQ(KivUpdate::ResUpdateCode::getRealErrorCode(KivDownload::HttpLoadCode::eCRCError), 10015);
  // No list at all.
  events_ = Events();
  KivUpdate::ResUpdateMgr::ResetForTests();
  // With the list gone the run has to end in exactly one error. The test fixes the count and
  // leaves the code open.
  site_->Remove("update.json");
  Start("1.0");
  ASSERT_TRUE(Until([&] { return events_.done; }));
  EXPECT_EQ(events_.errors, 1);
}

}  // namespace
