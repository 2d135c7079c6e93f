// The version check and patching agent against a real web server (nginx on loopback): the
// decision on the reply, the resends, the patch chain and its refusals, and the install flag.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "launcher/HttpLoader.h"
#include "launcher/MurLoom.h"
#include "launcher/MurUpdateAgent.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Device.h"
#include "platform/engine/WebRequest.h"
#include "support/NginxServer.h"
#include "support/PatchSite.h"
#include "support/PlayerFixture.h"

namespace fs = std::filesystem;
using KivLauncher::Version::MurUpdateAgent;
using KivLauncher::Version::MurVersionAgent;

namespace {

// Getters read the fields at each call, so a version or address changed by the listener is seen by
// the agent's next question. By default the saved and the built-in client are both 1.0.0, which
// means no app upgrade, and the installed resources are 1.0.5.
struct FakeSetting : KivCommon::Update::Interface::IUpdateSetting {
  std::string storage, url, client = "1.0.0", res = "1.0.5", insideUrl, insideClient = "1.0.0", insideRes = "1.0.0";
  std::string installFile;
  bool need = true;
  std::string getAppTag() override { return "mj"; }
  std::string getChannelId() override { return "7"; }
  std::string getDeviceID() override { return "dev-1"; }
  std::string getStoragePath() override { return storage; }
  std::string getCurVersionUrl() override { return url; }
  std::string getCurClientVersion() override { return client; }
  std::string getCurResVersion() override { return res; }
  std::string getInsideVersionUr() override { return insideUrl; }
  std::string getInsideClientVersion() override { return insideClient; }
  std::string getInsideResVersion() override { return insideRes; }
  std::string getInstallFile() override { return installFile; }
  bool IsNeedUpdate() override { return need; }
};

// Records the callbacks and also plays the launcher's part by writing versions back into the
// setting. The setting pointer must be filled in before a run, because onPatched and
// onClearAppCache use it without a check; assigning a fresh Recorder clears it again.
struct Recorder : KivCommon::Update::Interface::IUpdateListener {
  FakeSetting* setting = nullptr;
  std::vector<std::pair<float, std::string>> progress;
  std::vector<std::string> warnings;
  // Handler of the latest warning. While it is set, the run is waiting for the user's answer, and
  // Settled relies on that.
  Action ok;
  std::vector<std::pair<std::string, std::string>> patched, finished;
  std::vector<std::string> installs;
  int clears = 0;
  std::function<void()> whenPatched;  // called with each onPatched, after it is recorded
  void onPatchedProgresss(float p, const std::string& tips) override { progress.emplace_back(p, tips); }
  void onPatchedTips(const std::string&) override {}
  void onPatchedWarning(const std::string& tips, Action handle) override {
    warnings.push_back(tips);
    ok = std::move(handle);
  }
  // The versions are recorded and stored before whenPatched is called, so the hook sees the new
  // count and the new setting.
  void onPatched(const std::string& c, const std::string& r) override {
    patched.emplace_back(c, r);
    setting->client = c;  // the launcher saves them into the user copy
    setting->res = r;
    if (whenPatched) whenPatched();
  }
  void onFinish(const std::string& c, const std::string& r) override { finished.emplace_back(c, r); }
  void installApk(const std::string& f) override { installs.push_back(f); }
  // Falls back to the built-in versions and address, so a request made after the clear goes to
  // insideUrl.
  void onClearAppCache() override {
    ++clears;
    setting->client = setting->insideClient;
    setting->res = setting->insideRes;
    setting->url = setting->insideUrl;
  }
  void getWWWData(const std::string&, WWWHandler) override {}
  // The handler is taken out before it is called, because it may raise another warning at once and
  // store a new handler in ok; clearing ok afterwards would lose that one. The explicit nullptr is
  // needed since a moved-from callable need not be empty.
  void Ok() {
    Action a = std::move(ok);
    ok = nullptr;
    ASSERT_TRUE(a);
    a();
  }
};

class MurUpdateAgentTest : public PlayerFixture {
 protected:
  // The order matters: the server needs the site folder, and the addresses can only be built once
  // the server is up. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    PlayerFixture::SetUp();
    site_ = std::make_unique<mjtest::PatchSite>(rootPath() + "/www");
    web_ = std::make_unique<mjtest::NginxServer>(site_->folder());
    ASSERT_TRUE(web_->ok()) << web_->error();
    setting_.storage = rootPath() + "/store";
    fs::create_directories(setting_.storage);
    setting_.url = web_->Url("/version.json");
    setting_.insideUrl = web_->Url("/inside.json");
    setting_.installFile = rootPath() + "/cfg/install.txt";
    listener_.setting = &setting_;
  }
  // Takes things down from the client side to the server: agent, loader and queue are reset and
  // one frame is stepped while the server still exists, then the base fixture goes last.
  void TearDown() override {
    MurUpdateAgent::ResetForTests();
    KivCommon::HTTP::HttpLoader::Dispose();
    KivLauncher::Version::MurLoom::ResetForTests();
    StepFrames(1);
    web_.reset();
    PlayerFixture::TearDown();
  }

  // Drops the last character of the root address, so that paths with a leading slash can be
  // appended, as in Base() + "/client.html".
  std::string Base() const { return web_->Url("").substr(0, web_->Url("").size() - 1); }
  // Rewrites the served file, so a test can change the answer between two requests without
  // restarting the server.
  void Reply(const std::string& client, const std::string& res, const std::string& extra = {}) {
    site_->Write("version.json", mjtest::PatchSite::VersionReply(client, res, Base(), extra));
  }
  // The agent gets the addresses of the two members. Tests therefore assign into listener_ instead
  // of creating another one, which keeps the pointer valid.
  void Start() { MurVersionAgent::CheckVersion(&setting_, &listener_); }
  // Frames until cond() holds, waiting for the network between frames (bounded in real time).
  bool Until(const std::function<bool()>& cond, double seconds = 20.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the clock and before any frame, so one that already holds
    // costs no frame.
    while (!cond()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      engine::WebRequestManager::Wait(1);
      StepFrames(1);
    }
    return true;
  }
  // True when a run has finished or waits at a warning. Entries in finished stay, so a test that
  // starts several runs has to renew the recorder in between, or this would hold at once.
  bool Settled() { return !listener_.finished.empty() || listener_.ok != nullptr; }

  std::unique_ptr<mjtest::PatchSite> site_;
  std::unique_ptr<mjtest::NginxServer> web_;
  FakeSetting setting_;
  Recorder listener_;
};

TEST_F(MurUpdateAgentTest, TwoPackagesArePatchedInOrderAndTheFirstEntryForASourceWins) {
  Reply("1.0.0", "1.0.8");
  auto a = site_->AddPackage("patches/p1.zip", "1.0.5", "1.0.6", {{"scripts/a.lua", "a = 2"}});
  // Starts from 1.0.5 like the first entry and would reach the target in one step. List order
  // decides, so the expected road is 1.0.5 to 1.0.6 to 1.0.8, and this package is never requested.
  auto dup = site_->AddPackage("patches/dup.zip", "1.0.5", "1.0.8", {{"scripts/a.lua", "a = 99"}});
  auto b = site_->AddPackage("patches/p2.zip", "1.0.6", "1.0.8", {{"res/b.bundle", "bundle-v2"}});
  // The entry names the bare file and the folder comes from the reply's resource address, so
  // p1.zip is fetched as /patches/p1.zip.
  a.package = "p1.zip";
  dup.package = "dup.zip";
  b.package = "p2.zip";
  site_->WriteList("list.json", {a, dup, b});
  Start();
  ASSERT_TRUE(Until([&] { return Settled(); }));
  ASSERT_EQ(listener_.finished.size(), 1u) << (listener_.warnings.empty() ? "" : listener_.warnings.back());
  EXPECT_EQ(listener_.finished[0], std::make_pair(std::string("1.0.0"), std::string("1.0.8")));
  ASSERT_EQ(listener_.patched.size(), 2u);
  // Patches move only the resource version; the client version is passed along unchanged.
  EXPECT_EQ(listener_.patched[0], std::make_pair(std::string("1.0.0"), std::string("1.0.6")));
  EXPECT_EQ(listener_.patched[1], std::make_pair(std::string("1.0.0"), std::string("1.0.8")));
  EXPECT_EQ(mjtest::NginxServer::Binary().empty(), false);
  EXPECT_EQ(web_->CountRequests("dup.zip"), 0);
  EXPECT_EQ(PlayerFixture::ReadFile(setting_.storage + "/scripts/a.lua"), "a = 2");
  EXPECT_EQ(PlayerFixture::ReadFile(setting_.storage + "/res/b.bundle"), "bundle-v2");
  // Applied packages are not kept.
  EXPECT_FALSE(fs::exists(setting_.storage + "/p1.zip"));
  // Progress runs through both packages with their counts and never goes back.
  bool saw0 = false, saw1 = false;
  float last = 0.0f;
  for (const auto& [p, tips] : listener_.progress) {
    saw0 |= tips == "Updating...(0/2)";
    saw1 |= tips == "Updating...(1/2)";
    // The small tolerance absorbs float rounding between two reports of the same progress.
    EXPECT_GE(p + 1e-6f, last);
    last = p;
  }
  EXPECT_TRUE(saw0);
  EXPECT_TRUE(saw1);
  EXPECT_LE(last, 1.0f);
  // The request body and the list address.
  EXPECT_EQ(MurUpdateAgent::Instance(), nullptr);
  // The list address has no query of its own, so the time is added after a question mark.
  EXPECT_EQ(web_->CountRequests("POST /list.json?time=", 1), 1);
}

TEST_F(MurUpdateAgentTest, TheReplyDecidesBetweenForcedUpdatePatchingAndStartingAsIs) {
  struct Case {
    const char* client;
    const char* res;
    const char* enforce;
    bool forced;
  } cases[] = {
      {"1.1.0", "1.0.0", "0", true},   // newer client, whatever the resources
      {"0.9.0", "1.0.9", "1", true},   // older client, enforced
      {"0.9.0", "1.0.9", "0", false},  // older client, not enforced: start as is
      {"1.0.0", "1.0.4", "0", false},  // resources below the current ones
      {"1.0", "1.0.5.0", "0", false},  // the same versions written differently
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.client) + "/" + c.res + "/" + c.enforce);
    // A fresh recorder per case, since a finished entry or a pending handler from the case before
    // would make Settled true before the new reply arrives.
    listener_ = Recorder();
    listener_.setting = &setting_;
    setting_.client = "1.0.0";
    setting_.res = "1.0.5";
    engine::Application::ClearOpenedURLs();
    site_->Write("version.json", mjtest::PatchSite::VersionReply(c.client, c.res, Base()));
    std::string reply = site_->Read("version.json");
    // 24 is the length of the searched text, from the quote before the name to the quote after the
    // 0. The text must match VersionReply's spacing exactly: if find came back empty, replace
    // would throw.
    reply.replace(reply.find(R"("is_enforce_update": "0")"), 24,
                  std::string(R"("is_enforce_update": ")") + c.enforce + "\"");
    site_->Write("version.json", reply);
    Start();
    ASSERT_TRUE(Until([&] { return Settled(); }));
    if (c.forced) {
      ASSERT_EQ(listener_.warnings.size(), 1u);
      EXPECT_EQ(listener_.warnings[0], "Please download the latest version");
      // Confirming opens the client page and shows the same warning again, which is why two
      // warnings are counted below.
      listener_.Ok();
      ASSERT_EQ(engine::Application::openedURLs().size(), 1u);
      EXPECT_EQ(engine::Application::openedURLs()[0], Base() + "/client.html");
      // The run stays at the warning.
      EXPECT_TRUE(listener_.finished.empty());
      EXPECT_EQ(listener_.warnings.size(), 2u);
      // A forced run has no end of its own, so it is dropped before the next case starts.
      MurUpdateAgent::ResetForTests();
    } else {
      ASSERT_EQ(listener_.finished.size(), 1u);
      // The versions reported are the installed ones, not those of the reply: the 0.9.0 row still
      // finishes with 1.0.0 and 1.0.5.
      EXPECT_EQ(listener_.finished[0], std::make_pair(std::string("1.0.0"), std::string("1.0.5")));
      EXPECT_TRUE(listener_.warnings.empty());
    }
  }
  // Counted over all rows: neither a forced update nor a start as is asks for the patch list.
  EXPECT_EQ(web_->CountRequests("list.json"), 0);
}

TEST_F(MurUpdateAgentTest, AForcedClientAddressMustBeHttpOrHttps) {
  // Client 2.0 is newer than 1.0.0, so this reply forces an update, and the address is put to use
  // when the warning is confirmed. It must then open nothing and log an error.
  site_->Write("version.json", R"({"info": {"clientVersion": "2.0", "clientUrl": "file:///etc/passwd",)"
                               R"( "resourceVersion": "1.0.5"}})");
  Start();
  ASSERT_TRUE(Until([&] { return Settled(); }));
  listener_.Ok();
  EXPECT_TRUE(engine::Application::openedURLs().empty());
  EXPECT_TRUE(engine::Debug::RecentContains("not http or https", engine::LogType::Error));
}

TEST_F(MurUpdateAgentTest, RepliesAreReadByTheirInfoMemberWithEscapesKept) {
  // "info" appears in a text before the member; the addresses carry escaped slashes and a
  // text carries escaped quotes.
  const std::string base = Base();
  std::string escaped;
  for (char ch : base) escaped += ch == '/' ? std::string("\\/") : std::string(1, ch);
  site_->Write("version.json", R"({"msg": "see info \"here\"", "info": {"clientVersion": "1.0.0",)"
                               R"( "resourceVersion": "1.0.6", "resourceUrl": ")" +
                                   escaped + R"(\/patches", "updateListUrl": ")" + escaped + R"(\/list.json?v=1"}})");
  auto a = site_->AddPackage("patches/p1.zip", "1.0.5", "1.0.6", {{"x.txt", "x"}});
  a.package = "p1.zip";
  site_->WriteList("list.json", {a});
  Start();
  ASSERT_TRUE(Until([&] { return Settled(); }));
  ASSERT_EQ(listener_.finished.size(), 1u) << (listener_.warnings.empty() ? "" : listener_.warnings.back());
  EXPECT_EQ(listener_.finished[0].second, "1.0.6");
  // This list address already carries v=1, so the time is joined with an ampersand instead of a
  // question mark.
  EXPECT_EQ(web_->CountRequests("POST /list.json?v=1&time=", 1), 1);
}

TEST_F(MurUpdateAgentTest, ShortOrUnreadableRepliesWarnWithTheirCodes) {
  // The short body gets its own code, -10003. The other two are longer but hold a version part
  // that is not a number, or no info member at all, and both give -10000.
  struct Case {
    std::string body;
    std::string warning;
  } cases[] = {
      {"{\"info\":{}}1", "Connection failed. Please check out the network -10003"},  // 12 characters
      {R"({"info": {"clientVersion": "1.x"}})", "Connection failed. Please check out the network -10000"},
      {R"({"data": {"clientVersion": "1.0.0"}})", "Connection failed. Please check out the network -10000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    listener_ = Recorder();
    listener_.setting = &setting_;
    site_->Write("version.json", c.body);
    Start();
    ASSERT_TRUE(Until([&] { return Settled(); }));
    ASSERT_EQ(listener_.warnings.size(), 1u);
    EXPECT_EQ(listener_.warnings[0], c.warning);
    // The run is still waiting at its warning; dropping it lets the next case begin with a new
    // agent.
    MurUpdateAgent::ResetForTests();
  }
}

TEST_F(MurUpdateAgentTest, FourFailedSendsThenAWarningWhoseOkStartsANewSeries) {
  // No version file: nginx answers 404, which counts as a failure.
  Start();
  ASSERT_TRUE(Until([&] { return Settled(); }));
  // The first send and three resends, all without asking the user.
  EXPECT_EQ(web_->CountRequests("POST /version.json", 4), 4);
  ASSERT_EQ(listener_.warnings.size(), 1u);
  EXPECT_EQ(listener_.warnings[0], "Connection failed. Please check out the network");
  // The file exists from here on, so the first send of the new series succeeds and the total is 4
  // + 1 = 5.
  Reply("1.0.0", "1.0.5");
  listener_.Ok();
  ASSERT_TRUE(Until([&] { return Settled(); }));
  ASSERT_EQ(listener_.finished.size(), 1u);
  EXPECT_EQ(web_->CountRequests("POST /version.json", 5), 5);
}

TEST_F(MurUpdateAgentTest, ChainsThatCannotBeAppliedAreErrorsAndSaveNothing) {
  struct Case {
    const char* name;
    std::vector<mjtest::PatchEntry> list;
  };
  // The broken entries below are copies of this valid one with only the fields under test changed,
  // so each refusal has a single cause.
  auto good = site_->AddPackage("patches/g.zip", "1.0.5", "1.0.6", {{"g.txt", "g"}});
  good.package = "g.zip";
  auto noCrc = good;
  noCrc.filecrc = "";
  auto notZip = good;
  notZip.package = "g.rar";
  auto escape = good;
  escape.package = "../g.zip";
  // Leads from 1.0.6 back to 1.0.5. After the good entry the road is at its start again and would
  // go round forever without a check.
  auto loopBack = good;
  loopBack.srcver = "1.0.6";
  loopBack.dstver = "1.0.5";
  auto sameAgain = good;
  sameAgain.dstver = "1.0.5.0";
  Case cases[] = {
      {"no digest", {noCrc}},
      {"not a zip", {notZip}},
      {"outside the storage folder", {escape}},
      {"a cycle", {good, loopBack}},
      {"a step to the same version", {sameAgain}},
      {"short of the target", {good}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    listener_ = Recorder();
    listener_.setting = &setting_;
    setting_.res = "1.0.5";
    // The target is 1.0.9, so the good entry alone ends at 1.0.6 and leaves the chain short.
    Reply("1.0.0", "1.0.9");
    site_->WriteList("list.json", c.list);
    Start();
    ASSERT_TRUE(Until([&] { return Settled(); }));
    ASSERT_EQ(listener_.warnings.size(), 1u);
    EXPECT_TRUE(listener_.finished.empty());
    // No frame is stepped after this, so the finish has to come from inside the handler.
    listener_.Ok();
    // Confirmed: the game starts with the versions it has, none saved.
    ASSERT_EQ(listener_.finished.size(), 1u);
    EXPECT_EQ(listener_.finished[0], std::make_pair(std::string("1.0.0"), std::string("1.0.5")));
    EXPECT_TRUE(listener_.patched.empty());
  }
  // The whole chain is judged before anything is downloaded; even the valid first step of a broken
  // chain is not fetched.
  EXPECT_EQ(web_->CountRequests("g.zip"), 0);
}

TEST_F(MurUpdateAgentTest, WithoutAPatchFromTheInstalledVersionTheGameStartsAtOnce) {
  auto elsewhere = site_->AddPackage("patches/e.zip", "1.0.7", "1.0.9", {{"e.txt", "e"}});
  elsewhere.package = "e.zip";
  // One list is empty and the other starts at 1.0.7, so neither has an entry for the installed
  // 1.0.5. Unlike a chain that breaks on the way, this brings no warning, only a log entry.
  const std::vector<mjtest::PatchEntry> lists[] = {{}, {elsewhere}};
  for (const auto& list : lists) {
    SCOPED_TRACE(list.size());
    listener_ = Recorder();
    listener_.setting = &setting_;
    // Without this the error logged in the first round would satisfy the check in the second.
    engine::Debug::ClearRecent();
    Reply("1.0.0", "1.0.9");
    site_->WriteList("list.json", list);
    Start();
    ASSERT_TRUE(Until([&] { return Settled(); }));
    EXPECT_TRUE(listener_.warnings.empty());
    ASSERT_EQ(listener_.finished.size(), 1u);
    EXPECT_EQ(listener_.finished[0], std::make_pair(std::string("1.0.0"), std::string("1.0.5")));
    EXPECT_TRUE(listener_.patched.empty());
    EXPECT_TRUE(engine::Debug::RecentContains("漏包日志 _mUpdatePool.Count == 0", engine::LogType::Error));
  }
  EXPECT_EQ(web_->CountRequests("e.zip"), 0);
}

TEST_F(MurUpdateAgentTest, AnEmptyRecordIsReadLikeAnyOther) {
  // Every field keeps its default: no versions, so the game starts with the installed ones.
  site_->Write("version.json", R"({"ret": 0, "info": {}})");
  Start();
  ASSERT_TRUE(Until([&] { return Settled(); }));
  // The streamed front() is evaluated only when the expectation fails, which is when there is a
  // warning to show.
  EXPECT_TRUE(listener_.warnings.empty()) << listener_.warnings.front();
  ASSERT_EQ(listener_.finished.size(), 1u);
  EXPECT_EQ(listener_.finished[0], std::make_pair(std::string("1.0.0"), std::string("1.0.5")));
  EXPECT_EQ(web_->CountRequests("list.json"), 0);
}

TEST_F(MurUpdateAgentTest, ACorruptedPackageIsRefusedAndItsOkRetriesTheSamePackage) {
  Reply("1.0.0", "1.0.6");
  auto a = site_->AddPackage("patches/p1.zip", "1.0.5", "1.0.6", {{"code.lua", "print('v2')"}});
  const std::string good = site_->Read("patches/p1.zip");
  std::string bad = good;
  // XOR with a non-zero value always changes the byte and keeps the file's length, so a size check
  // alone cannot notice it. The entry was made from the intact file and still carries that file's
  // digest.
  bad[bad.size() / 2] ^= 0x5A;
  site_->Write("patches/p1.zip", bad);
  a.package = "p1.zip";
  site_->WriteList("list.json", {a});
  Start();
  ASSERT_TRUE(Until([&] { return Settled(); }));
  ASSERT_EQ(listener_.warnings.size(), 1u);
  EXPECT_EQ(listener_.warnings[0], "Please download the latest version：网络不稳定,下载的文件不对 ?_? ");
  EXPECT_FALSE(fs::exists(setting_.storage + "/code.lua"));  // nothing of it was unpacked
  EXPECT_TRUE(listener_.patched.empty());
  // The intact file is put back before the confirmation, because that is what starts the second
  // download.
  site_->Write("patches/p1.zip", good);
  listener_.Ok();
  ASSERT_TRUE(Until([&] { return !listener_.finished.empty() || listener_.ok != nullptr; }));
  ASSERT_EQ(listener_.finished.size(), 1u);
  EXPECT_EQ(PlayerFixture::ReadFile(setting_.storage + "/code.lua"), "print('v2')");
  // One request for the damaged file and one for the retry.
  EXPECT_EQ(web_->CountRequests("GET /patches/p1.zip", 2), 2);
}

TEST_F(MurUpdateAgentTest, TheNextPackageDownloadsWhileOneUnpacksAndVersionsAreRecordedInOrder) {
  Reply("1.0.0", "1.0.8");
  std::vector<mjtest::PatchEntry> list;
  const char* versions[] = {"1.0.5", "1.0.6", "1.0.7", "1.0.8"};
  // The packages form a chain of single steps. All three write shared.txt, which shows the order
  // of unpacking, and each adds a file of its own, which shows that none was skipped.
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    auto e = site_->AddPackage("patches/p" + n + ".zip", versions[i], versions[i + 1],
                               {{"res/shared.txt", "from p" + n}, {"res/p" + n + ".txt", std::string(20000, 'a' + i)}});
    e.package = "p" + n + ".zip";
    list.push_back(e);
  }
  site_->WriteList("list.json", list);
  // When a package is recorded, the one after it has been asked for already: its download is
  // running, or it lies checked in the storage folder waiting for its unpack.
  std::vector<bool> nextUnderWay;
  listener_.whenPatched = [&] {
    // The current package is already counted, so the one after it has the number done + 1: when p1
    // is recorded, done is 1 and p2.zip is looked for. The third has no successor.
    const size_t done = listener_.patched.size();
    if (done >= 3) return;
    const bool waiting = fs::exists(setting_.storage + "/p" + std::to_string(done + 1) + ".zip");
    nextUnderWay.push_back(engine::WebRequestManager::ActiveCount() > 0 || waiting);
  };
  Start();
  ASSERT_TRUE(Until([&] { return Settled(); }));
  ASSERT_EQ(listener_.finished.size(), 1u) << (listener_.warnings.empty() ? "" : listener_.warnings.back());
  const std::vector<std::pair<std::string, std::string>> inOrder{
      {"1.0.0", "1.0.6"}, {"1.0.0", "1.0.7"}, {"1.0.0", "1.0.8"}};
  EXPECT_EQ(listener_.patched, inOrder);
  // One entry each for the records of p1 and p2.
  EXPECT_EQ(nextUnderWay, (std::vector<bool>{true, true}));
  // Later packages land over earlier ones.
  EXPECT_EQ(PlayerFixture::ReadFile(setting_.storage + "/res/shared.txt"), "from p3");
  EXPECT_EQ(PlayerFixture::ReadFile(setting_.storage + "/res/p1.txt"), std::string(20000, 'a'));
  for (const char* zip : {"p1.zip", "p2.zip", "p3.zip"}) EXPECT_FALSE(fs::exists(setting_.storage + "/" + zip)) << zip;
}

TEST_F(MurUpdateAgentTest, ABadPackageAfterAGoodOneStopsTheRoadThereAndItsOkGoesOn) {
  Reply("1.0.0", "1.0.8");
  auto a = site_->AddPackage("patches/p1.zip", "1.0.5", "1.0.6", {{"res/a.txt", "a2"}});
  auto b = site_->AddPackage("patches/p2.zip", "1.0.6", "1.0.7", {{"res/a.txt", "a3"}, {"res/b.txt", "b3"}});
  auto c = site_->AddPackage("patches/p3.zip", "1.0.7", "1.0.8", {{"res/c.txt", "c4"}});
  a.package = "p1.zip";
  b.package = "p2.zip";
  c.package = "p3.zip";
  const std::string good = site_->Read("patches/p2.zip");
  std::string bad = good;
  // Only the middle package is damaged. It would also overwrite res/a.txt, so a partial unpack
  // would show in a file that the first package had already put in place.
  bad[bad.size() / 2] ^= 0x5A;
  site_->Write("patches/p2.zip", bad);
  site_->WriteList("list.json", {a, b, c});
  Start();
  ASSERT_TRUE(Until([&] { return Settled(); }));
  ASSERT_EQ(listener_.warnings.size(), 1u);
  EXPECT_EQ(listener_.warnings[0], "Please download the latest version：网络不稳定,下载的文件不对 ?_? ");
  // The first package is in place and recorded; nothing of the second was promoted, and the
  // third was not fetched after the failure.
  EXPECT_EQ(listener_.patched, (std::vector<std::pair<std::string, std::string>>{{"1.0.0", "1.0.6"}}));
  EXPECT_EQ(PlayerFixture::ReadFile(setting_.storage + "/res/a.txt"), "a2");
  EXPECT_FALSE(fs::exists(setting_.storage + "/res/b.txt"));
  // The refused download is removed, so the retry has to fetch it again.
  EXPECT_FALSE(fs::exists(setting_.storage + "/p2.zip"));
  EXPECT_EQ(web_->CountRequests("GET /patches/p3.zip"), 0);
  site_->Write("patches/p2.zip", good);
  // The run goes on from the recorded 1.0.6 and not from the start: p1 is requested once in all,
  // p2 twice.
  listener_.Ok();
  ASSERT_TRUE(Until([&] { return !listener_.finished.empty() || listener_.ok != nullptr; }));
  ASSERT_EQ(listener_.finished.size(), 1u);
  EXPECT_EQ(listener_.finished[0], std::make_pair(std::string("1.0.0"), std::string("1.0.8")));
  // One record from before the failure and two from after it, so the first package was not
  // recorded again.
  EXPECT_EQ(listener_.patched.size(), 3u);
  EXPECT_EQ(PlayerFixture::ReadFile(setting_.storage + "/res/a.txt"), "a3");
  EXPECT_EQ(PlayerFixture::ReadFile(setting_.storage + "/res/c.txt"), "c4");
  EXPECT_EQ(web_->CountRequests("GET /patches/p1.zip", 1), 1);
  EXPECT_EQ(web_->CountRequests("GET /patches/p2.zip", 2), 2);
}

TEST_F(MurUpdateAgentTest, TheInstallFlagInstallsOnlyAVerifiedPackageInsideTheDownloadFolder) {
  // The reply matches the installed versions, so no patching mixes with the outcome of the install
  // flag.
  Reply("1.0.0", "1.0.5");
  const std::string apk = setting_.storage + "/client.apk";
  { std::ofstream(apk, std::ios::binary) << "APK-BYTES"; }
  // Computed from the real file, so a row fails only by the field its remark names. A flag holds
  // path, version, length and digest, and 9 is the length of APK-BYTES.
  const std::string crc = KivDownload::CrcVerify::Instance().GenHash(apk);
  struct Case {
    std::string flag;
    bool installs;
  } cases[] = {
      {apk + ",1.1.0,9," + crc + "\n", true},
      {apk + ",1.1.0,8," + crc + "\n", false},         // wrong length
      {apk + ",1.1.0,9,AAAA\n", false},                // wrong digest
      {apk + ",1.1.0\n", false},                       // nothing to verify it by
      {"/etc/hostname,1.1.0,9," + crc + "\n", false},  // outside the download folder
      {apk + ",1.0.0,9," + crc + "\n", false},         // not newer than the app
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    listener_ = Recorder();
    listener_.setting = &setting_;
    // Written again only if an earlier case left it missing, so each row starts with the same
    // package on disk.
    if (!fs::exists(apk)) std::ofstream(apk, std::ios::binary) << "APK-BYTES";
    fs::create_directories(fs::path(setting_.installFile).parent_path());
    // The temporary stream closes at the end of this statement, so the flag is on disk before
    // Start reads it.
    std::ofstream(setting_.installFile) << c.flag;
    Start();
    // The version request is sent in the same step either way.
    ASSERT_TRUE(Until([&] { return Settled(); }));
    if (c.installs) {
      ASSERT_EQ(listener_.installs.size(), 1u);
      EXPECT_EQ(listener_.installs[0], apk);
      EXPECT_EQ(listener_.clears, 0);
    } else {
      EXPECT_TRUE(listener_.installs.empty());
      // A refused flag is deleted and the cache cleared once. The clear moves setting_ to the
      // built-in address and resources, and the loop does not put them back; the client stays at
      // 1.0.0, so the flag's version is compared with the same value in each row.
      EXPECT_EQ(listener_.clears, 1);
      EXPECT_FALSE(fs::exists(setting_.installFile));
      // Matters only for the row that points outside: refusing it must not delete the file it
      // names.
      EXPECT_TRUE(fs::exists("/etc/hostname") || c.flag.rfind("/etc/", 0) != 0);
    }
    MurUpdateAgent::ResetForTests();
    // An accepted flag may still be there, and removing a missing file is no error, so this suits
    // both outcomes.
    fs::remove(setting_.installFile);
  }
}

TEST_F(MurUpdateAgentTest, AnUpgradedAppClearsTheCacheAndAsksTheBuiltInAddress) {
  // A built-in client newer than the saved 1.0.0 means the app was installed over an older one, so
  // the saved copy is out of date.
  setting_.insideClient = "1.1.0";
  setting_.insideRes = "1.1.0";
  site_->Write("inside.json", mjtest::PatchSite::VersionReply("1.1.0", "1.1.0", Base()));
  Start();
  ASSERT_TRUE(Until([&] { return Settled(); }));
  EXPECT_EQ(listener_.clears, 1);
  EXPECT_EQ(web_->CountRequests("POST /inside.json", 1), 1);
  // The clear comes before the version request, so the old address is never asked.
  EXPECT_EQ(web_->CountRequests("POST /version.json"), 0);
  ASSERT_EQ(listener_.finished.size(), 1u);
  EXPECT_EQ(listener_.finished[0], std::make_pair(std::string("1.1.0"), std::string("1.1.0")));
}

TEST_F(MurUpdateAgentTest, WithoutUpdatesTheAgentFinishesAtOnceAndPlainHttpIsWarnedAbout) {
  setting_.need = false;
  Start();
  // Checked straight after Start with no frame in between: the finish comes from within the call.
  ASSERT_EQ(listener_.finished.size(), 1u);
  EXPECT_TRUE(engine::Debug::RecentContains("漏包日志 needUpdate is null or  false", engine::LogType::Error));
  setting_.need = true;
  listener_ = Recorder();
  listener_.setting = &setting_;
  Reply("1.0.0", "1.0.5");
  Start();
  // The loopback server is addressed by plain http, and the warning has to be logged by Start
  // itself, before any reply.
  EXPECT_TRUE(engine::Debug::RecentContains("plain http", engine::LogType::Warning));
  ASSERT_TRUE(Until([&] { return Settled(); }));
  EXPECT_EQ(listener_.finished.size(), 1u);
}

}  // namespace

namespace {

TEST_F(MurUpdateAgentTest, OffTheLocalNetworkTheSizeIsAskedAboutFirst) {
  engine::Device::SetInternetReachability(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
  Reply("1.0.0", "1.0.6");
  auto a = site_->AddPackage("patches/p1.zip", "1.0.5", "1.0.6", {{"x.txt", std::string(300000, 'x')}});
  a.package = "p1.zip";
  // 3 * 1048576 bytes divided by 1048576 gives the 3.00 in the warning. The package holds only
  // 300000 repeated characters, so the figure cannot come from the file itself.
  a.size = 3 * 1048576;  // the list's size is what the warning tells
  site_->WriteList("list.json", {a});
  Start();
  ASSERT_TRUE(Until([&] { return Settled(); }));
  // Reachability is shared engine state, so it is put back before the checks below, which may
  // leave the test early.
  engine::Device::Reset();
  ASSERT_EQ(listener_.warnings.size(), 1u);
  EXPECT_EQ(listener_.warnings[0], "Please download the latest version：3.00mb");
  // Nothing is downloaded while the question about the size is unanswered.
  EXPECT_EQ(web_->CountRequests("p1.zip"), 0);
}

}  // namespace
