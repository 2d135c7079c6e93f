/*
 * Exercises error logging from capture to upload against a local HTTP server, along with the HTTP
 * helpers it uses. Logged errors gather in a pending list, which a background thread posts as one
 * JSON body when a check finds the send interval passed or a batch queued. Entries still unsent at
 * quit go to a cache file, which the next start reads and deletes. Time moves when a test advances
 * the engine clock, and each step waits for the thread's check, so the send times can be tested
 * exactly. Logger state is static and must be reset between simulated runs of the app.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "foundation/ByteArray.h"
#include "foundation/LogTestSupport.h"
#include "foundation/LogUtils.h"
#include "foundation/MurHttpUtils.h"
#include "foundation/MurLog.h"
#include "foundation/MurLogThread.h"
#include "platform/engine/Application.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"
#include "support/PlayerFixture.h"
#include "support/WebRequestTestServer.h"

namespace fs = std::filesystem;
using engine::LogType;
using KivUtils::LogUtils;
using KivUtils::MurHttpUtils;
using KivUtils::MurLog;
using KivUtils::MurLogThread;
using Strings = std::vector<std::string>;

namespace {

// Builds a cache file: the count, then each entry written by WriteUTF. The count is passed
// separately so that tests can make files whose count does not match their entries.
std::string CacheBytes(const Strings& entries, int32_t count) {
  KivCommon::Utils::ByteArray buf;
  buf.WriteInt(count);
  for (const auto& e : entries) buf.WriteUTF(e);
  const auto& v = buf.View();
  return std::string(v.begin(), v.end());
}

class UploadTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    logtest::ResetLogging();
    engine::Application::SetPlatform(engine::Platform::Android);
    cacheFile_ = persistentPath() + "/log/clienttrace.txt";
  }
  void TearDown() override {
    // Lets go of an answer still held by the server before logging is reset.
    server_.Release();
    logtest::ResetLogging();
    PlayerFixture::TearDown();
  }

  // Starts the logger as start-up does and waits for the upload thread's first check.
  void Start(bool develop, const std::string& url = {}) {
    // The develop flag chooses the send interval: five seconds when true, ten minutes when false.
    MurLog::Initialize(url.empty() ? server_.Url() : url, "mahjong", "1.0.3", develop, 3, cacheFile_);
    LogUtils::Register(MurLog::GetLogPlugin());
    ASSERT_TRUE(MurLogThread::IsRunning());
    // Later ticks are counted from this check. Without the wait, it could be taken for the check
    // that the first Tick() brings about.
    ASSERT_TRUE(MurLogThread::WaitForChecks(1));
  }
  // One second of clock time, and the check it brings about.
  void Tick() {
    // Read before the clock moves. Read afterwards, the count could already include the new check,
    // and the wait would then be for one more that nothing triggers.
    int64_t n = MurLogThread::CheckCount();
    engine::Clock::Instance().AdvanceTime(1.0);
    ASSERT_TRUE(MurLogThread::WaitForChecks(n + 1)) << "the upload thread did not check";
  }
  void Ticks(int n) {
    // Steps one second at a time, so the thread makes one check per second; a single jump of n
    // seconds would not show at which second a send falls due.
    for (int i = 0; i < n; ++i) Tick();
  }
  // The entries of every upload so far, decoded, in order.
  std::vector<Strings> Uploads() {
    // Keeps one inner list per request, so tests see how entries were batched as well as what was
    // sent.
    std::vector<Strings> out;
    for (const auto& r : server_.Requests()) {
      logtest::Upload u = logtest::Decode(r.body);
      EXPECT_TRUE(u.valid) << r.body;
      out.push_back(u.entries);
    }
    return out;
  }

  logtest::LogServer server_;
  std::string cacheFile_;
};

TEST_F(UploadTest, PendingErrorsGoToTheCacheAtQuitAndArePostedAfterTheNextStart) {
  Start(false);
  engine::Debug::LogError("first");
  engine::Debug::LogMessage(LogType::Exception, "second", "at Game.Update()");
  engine::Debug::LogWarning("warnings are not captured");
  engine::Debug::LogAssertion("nor are assertions");
  LogUtils::E("through the facade");
  Ticks(2);
  EXPECT_EQ(server_.Count(), 0u);  // ten minutes until the next send

  LogUtils::Release();
  EXPECT_FALSE(MurLogThread::IsRunning());
  // An entry is the message, a line end and the stack, so one without a stack still ends in a line
  // end. The warning and the assertion are absent.
  EXPECT_EQ(ReadFile(cacheFile_), CacheBytes({"first\n", "second\nat Game.Update()", "through the facade\n"}, 3));

  logtest::ResetLogging();  // the process ends
  Start(false);             // and the app starts again
  EXPECT_FALSE(fs::exists(cacheFile_));
  // The cached batch may have gone out with the first check or may still wait for the next, so a
  // tick is added just when nothing has arrived.
  if (server_.Count() == 0) Tick();
  ASSERT_TRUE(server_.WaitForRequests(1));
  EXPECT_EQ(Uploads(), (std::vector<Strings>{{"first\n", "second\nat Game.Update()", "through the facade\n"}}));
  EXPECT_TRUE(MurLogThread::GetExcption()->empty());

  // Nothing pending at the next quit: no cache file.
  LogUtils::Release();
  EXPECT_FALSE(fs::exists(cacheFile_));
}

TEST_F(UploadTest, SameErrorIsKeptOnceAndAnotherStackMakesANewEntry) {
  Start(true);
  engine::Debug::LogMessage(LogType::Error, "null reference", "at A()");
  engine::Debug::LogMessage(LogType::Error, "null reference", "at A()");
  // The log type is not part of the comparison, so this exception equals the error above. Message
  // and stack are, and letter case counts: five calls leave three entries.
  engine::Debug::LogMessage(LogType::Exception, "null reference", "at A()");
  engine::Debug::LogMessage(LogType::Error, "null reference", "at B()");
  engine::Debug::LogMessage(LogType::Error, "Null reference", "at B()");
  EXPECT_EQ(*MurLogThread::GetExcption(),
            (Strings{"null reference\nat A()", "null reference\nat B()", "Null reference\nat B()"}));
  Ticks(6);
  ASSERT_TRUE(server_.WaitForRequests(1));
  EXPECT_EQ(Uploads(),
            (std::vector<Strings>{{"null reference\nat A()", "null reference\nat B()", "Null reference\nat B()"}}));
}

TEST_F(UploadTest, DevelopBuildSendsEveryFiveSecondsCountedFromTheLastCheckThatSent) {
  Start(true);  // the first check found nothing, so the next send is due a full interval later
  Ticks(3);
  engine::Debug::LogError("e1");
  // 3 + 2 = 5 seconds equals the interval, and a send needs more than that, so it falls on the
  // sixth.
  Ticks(2);  // 5 s after the first check: not past the interval yet
  EXPECT_EQ(server_.Count(), 0u);
  Tick();  // 6 s
  ASSERT_TRUE(server_.WaitForRequests(1));

  engine::Debug::LogError("e2");  // just after a send
  Ticks(5);
  EXPECT_EQ(server_.Count(), 1u);
  Tick();  // 6 s after the send
  ASSERT_TRUE(server_.WaitForRequests(2));
  EXPECT_EQ(Uploads(), (std::vector<Strings>{{"e1\n"}, {"e2\n"}}));

  // Twelve seconds pass the interval twice, so an empty list would have been posted by now if that
  // were allowed.
  Ticks(12);  // nothing pending: no requests
  EXPECT_EQ(server_.Count(), 2u);
}

TEST_F(UploadTest, ReleaseBuildWaitsTenMinutesUnlessABatchIsQueued) {
  Start(false);
  engine::Debug::LogError("e1");
  Ticks(3);
  EXPECT_EQ(server_.Count(), 0u);
  // A queued batch is appended even when an equal entry is pending, and makes the next check
  // send everything.
  MurLog::Instance()->_UpLoadLogs({"e1\n", "cached"});
  // Four seconds after the start, far short of ten minutes, so the queued batch alone brings this
  // send about.
  Tick();
  ASSERT_TRUE(server_.WaitForRequests(1));
  EXPECT_EQ(Uploads(), (std::vector<Strings>{{"e1\n", "e1\n", "cached"}}));

  engine::Debug::LogError("e2");
  // 600 checks of one second each: the send comes at the first check past ten minutes.
  Ticks(600);
  EXPECT_EQ(server_.Count(), 1u);
  Tick();
  ASSERT_TRUE(server_.WaitForRequests(2));
  EXPECT_EQ(Uploads().back(), Strings{"e2\n"});
}

TEST_F(UploadTest, BodyIsOneJsonObjectWithItsMembersInOrder) {
  Start(true);
  engine::Debug::LogError("line one\nline \"two\" \xE4\xBD\xA0");
  // Quotes, a backslash, a line end, a tab and a control character must each be escaped in JSON to
  // come back unchanged.
  const std::string oddTag = "tag \"quoted\" \\ back\nslash\t\x01";
  // Changed after the error was logged but before the send, so the body must take the tag and
  // version in force when it is built.
  MurLog::ReSetInfo(oddTag, "2.0.1");
  Ticks(6);
  ASSERT_TRUE(server_.WaitForRequests(1));
  // The clock has not been advanced since the check that posted, so this reads the same time that
  // the body carries.
  const int64_t sentAt = engine::Clock::Instance().LocalWallClockMs();

  const logtest::Received r = server_.Requests()[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/clientlog");
  EXPECT_EQ(r.version, "HTTP/1.1");
  EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(r.Header("User-Agent"), MurHttpUtils::DefaultUserAgent);
  // With an Expect header the client may hold the body back until the server sends an interim
  // reply.
  EXPECT_FALSE(r.HasHeader("Expect"));

  logtest::Upload u = logtest::Decode(r.body);
  ASSERT_TRUE(u.valid) << r.body;
  EXPECT_EQ(u.members, (Strings{"msg", "time", "appTag", "version"}));
  EXPECT_EQ(u.entries, Strings{"line one\nline \"two\" \xE4\xBD\xA0\n"});
  EXPECT_EQ(u.time, sentAt);
  EXPECT_EQ(u.appTag, oddTag);
  EXPECT_EQ(u.version, "2.0.1");
  // One line, no spaces between the parts.
  const std::string head = "{\"msg\":[\"";
  // These checks read the raw body, because spacing is lost once it is decoded. The missing line
  // end also shows that those in the tag were escaped.
  EXPECT_EQ(r.body.substr(0, head.size()), head);
  EXPECT_NE(r.body.find("\"],\"time\":" + std::to_string(sentAt) + ",\"appTag\":\""), std::string::npos);
  EXPECT_EQ(r.body.find('\n'), std::string::npos);
}

TEST_F(UploadTest, EntriesAreGzipThenStandardBase64) {
  const std::string entry = "err\n\xE6\x97\xA0 stack";
  const std::string encoded = MurLogThread::Compress(entry);
  EXPECT_EQ(encoded.find('\n'), std::string::npos);
  EXPECT_EQ(encoded.size() % 4, 0u);
  std::vector<uint8_t> gz = KivUtils::StaticExpansion::Base64Decode(encoded);
  // A gzip header alone takes ten bytes.
  ASSERT_GE(gz.size(), 10u);
  EXPECT_EQ(gz[0], 0x1F);  // gzip magic
  EXPECT_EQ(gz[1], 0x8B);
  std::vector<uint8_t> raw = KivUtils::StaticExpansion::Gunzip(gz.data(), gz.size());
  EXPECT_EQ(std::string(raw.begin(), raw.end()), entry);

  // BuildBody takes entries that are already encoded and places them as they are.
  EXPECT_EQ(MurLogThread::BuildBody({"QQ==", "Qg=="}, 17, "a", "b"),
            "{\"msg\":[\"QQ==\",\"Qg==\"],\"time\":17,\"appTag\":\"a\",\"version\":\"b\"}");
}

TEST_F(UploadTest, FailedPostDropsItsBatch) {
  for (int status : {500, 404}) {
    logtest::ResetLogging();
    server_.SetReply(status, "no");
    // The server lives through both rounds and keeps its requests, so counts are compared with
    // this starting value.
    const size_t before = server_.Count();
    Start(true);
    engine::Debug::LogError("lost " + std::to_string(status));
    Ticks(6);
    ASSERT_TRUE(server_.WaitForRequests(before + 1));
    // A check includes its post, so the next completed check proves that the failed one has ended.
    Ticks(1);  // the send finished: the batch is gone, not pending again
    EXPECT_TRUE(MurLogThread::GetExcption()->empty());
    Ticks(6);
    EXPECT_EQ(server_.Count(), before + 1);
  }
}

TEST_F(UploadTest, UnreachableServerDropsTheBatchAndTheThreadGoesOn) {
  // Started and deleted to get a well-formed address with a port that no longer listens.
  logtest::LogServer* dead = new logtest::LogServer();
  const std::string url = dead->Url();
  delete dead;  // nothing listens there now
  Start(true, url);
  engine::Debug::LogError("nowhere");
  // The send falls due on the sixth tick; the seventh shows that the thread still checks after the
  // failed connection.
  Ticks(7);
  EXPECT_TRUE(MurLogThread::GetExcption()->empty());
  EXPECT_TRUE(MurLogThread::IsRunning());
}

TEST_F(UploadTest, PendingListKeepsTheNewestThousandWithOneWarning) {
  // The test library refuses form bodies over 8 KiB, so a plain socket server takes this one.
  std::mutex m;
  // Declared before the server, as are the mutex and body, so they outlive the handler that uses
  // them by reference.
  std::condition_variable cv;
  std::string body;
  mjtest::RawServer raw([&](int fd) {
    std::string got = mjtest::RawServer::ReadRequestHead(fd);
    size_t headEnd = got.find("\r\n\r\n") + 4;
    size_t at = got.find("Content-Length: ");
    // The header name, colon and space take 16 characters; stoul then stops at the line end after
    // the digits.
    size_t length = at == std::string::npos ? 0 : std::stoul(got.substr(at + 16));
    char buf[4096];
    // The first read may already hold part of the body, so reading goes on until head and
    // announced length are both in. A closed connection or an error ends it early.
    while (got.size() < headEnd + length) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    mjtest::RawServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    std::lock_guard lock(m);
    body = got.substr(headEnd);
    cv.notify_all();
  });
  Start(false, "http://127.0.0.1:" + std::to_string(raw.port()) + "/clientlog");
  for (int i = 0; i < 1005; ++i) engine::Debug::LogError("error " + std::to_string(i));
  auto pending = *MurLogThread::GetExcption();
  ASSERT_EQ(pending.size(), MurLogThread::kMaxPending);
  // 1,005 errors against a cap of 1,000 push out numbers 0 to 4. Five drops still give a single
  // warning.
  EXPECT_EQ(pending.front(), "error 5\n");
  EXPECT_EQ(pending.back(), "error 1004\n");
  int warnings = 0;
  for (const auto& e : engine::Debug::Recent()) {
    if (e.type == LogType::Warning && e.message.find("oldest are dropped") != std::string::npos) ++warnings;
  }
  EXPECT_EQ(warnings, 1);

  // A cached batch larger than the cap keeps its newest entries too.
  Strings batch;
  for (int i = 0; i < 1200; ++i) batch.push_back("cached " + std::to_string(i));
  MurLog::Instance()->_UpLoadLogs(batch);
  pending = *MurLogThread::GetExcption();
  ASSERT_EQ(pending.size(), MurLogThread::kMaxPending);
  // The batch pushes out all the earlier errors and its own first 200 entries: 1,200 - 1,000 =
  // 200.
  EXPECT_EQ(pending.front(), "cached 200");
  Tick();
  std::unique_lock lock(m);
  // The predicate covers a body that arrived before the wait began, when the notification would
  // already be gone.
  ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return !body.empty(); }));
  logtest::Upload u = logtest::Decode(body);
  ASSERT_EQ(u.entries.size(), MurLogThread::kMaxPending);
  EXPECT_EQ(u.entries.front(), "cached 200");
  EXPECT_EQ(u.entries.back(), "cached 1199");
}

// The log server takes the post and holds its answer: quit gives the post up and keeps what it
// carried for the next start.
TEST_F(UploadTest, QuitDuringAPostStopsItAndKeepsItsEntries) {
  server_.Hold();  // the log server takes the request and does not answer
  Start(true);
  engine::Debug::LogError("in flight");
  Ticks(5);
  // Not Tick(), which would wait for this check to finish and fail, as the server is holding the
  // answer.
  engine::Clock::Instance().AdvanceTime(1.0);  // the check that posts, which does not end
  ASSERT_TRUE(server_.WaitForRequests(1));
  engine::Debug::LogError("after the post began");

  LogUtils::Release();
  EXPECT_FALSE(MurLogThread::IsRunning());
  // Entries taken back from the stopped post come before those logged while it ran, so the order
  // of logging is kept.
  EXPECT_EQ(ReadFile(cacheFile_), CacheBytes({"in flight\n", "after the post began\n"}, 2));
}

TEST_F(UploadTest, CacheFileEdgeCases) {
  struct Case {
    std::string name, bytes;
    Strings queued;
  };
  // A damaged file queues nothing, not even entries that could be read, as "only one" shows. The
  // explicit size of 6 is needed because the zero bytes would otherwise end the literal.
  const std::vector<Case> cases = {
      {"count 0", CacheBytes({}, 0), {}},
      {"short of its count", CacheBytes({"only one"}, 3), {}},
      {"length past the end", CacheBytes({}, 1) + std::string("\x64\0\0\0ab", 6), {}},
      {"negative count", CacheBytes({}, -2), {}},
      {"empty file", "", {}},
      {"two entries", CacheBytes({"a\nstack", "\xE4\xBD\xA0"}, 2), {"a\nstack", "\xE4\xBD\xA0"}},
  };
  for (const auto& c : cases) {
    logtest::ResetLogging();
    WriteFile(persistentPath(), "log/clienttrace.txt", c.bytes);
    // Taken before Start(), because the first check may already send the cached entries.
    const size_t before = server_.Count();
    Start(false);
    EXPECT_FALSE(fs::exists(cacheFile_)) << c.name;
    // A queued batch does not wait for the ten-minute interval, so one tick is enough to see
    // whether anything was queued.
    Tick();
    if (c.queued.empty()) {
      EXPECT_EQ(server_.Count(), before) << c.name;
    } else {
      ASSERT_TRUE(server_.WaitForRequests(before + 1)) << c.name;
      EXPECT_EQ(Uploads().back(), c.queued) << c.name;
    }
  }
}

TEST_F(UploadTest, WindowsAndIPhonePlayersCaptureToo) {
  for (auto p : {engine::Platform::IPhone, engine::Platform::WindowsPlayer}) {
    logtest::ResetLogging();
    engine::Application::SetPlatform(p);
    Start(false);
    engine::Debug::LogError("captured");
    EXPECT_EQ(*MurLogThread::GetExcption(), Strings{"captured\n"});
  }
}

TEST_F(UploadTest, HttpHelpers) {
  server_.SetReply(200, "\xEF\xBB\xBFreply");
  const std::string cookie = "sid=1; lang=zh";
  EXPECT_EQ(MurHttpUtils::HttpPosReq(server_.Url("/p"), "a=1&b=2", "utf-8", &cookie), "reply");
  // The refused encoding sends no request, which is why the GET below is the second one received.
  EXPECT_EQ(MurHttpUtils::HttpPosReq(server_.Url("/p"), "x", "utf-16"), "");  // unsupported encoding
  EXPECT_EQ(MurHttpUtils::HttpReq(server_.Url("/g"), {{"b", "2"}, {"a", "1"}}), "reply");
  ASSERT_TRUE(server_.WaitForRequests(2));
  auto reqs = server_.Requests();
  EXPECT_EQ(reqs[0].body, "a=1&b=2");
  EXPECT_EQ(reqs[0].Header("Cookie"), cookie);
  EXPECT_EQ(reqs[1].method, "GET");
  EXPECT_EQ(reqs[1].Header("User-Agent"), MurHttpUtils::DefaultUserAgent);

  server_.SetReply(503, "busy");
  EXPECT_EQ(MurHttpUtils::HttpPosReq(server_.Url(), "x"), "");
  // A little-endian UTF-16 reply with its byte order mark; the size is given because the text
  // contains zero bytes.
  server_.SetReply(200, std::string("\xFF\xFE"
                                    "h\0i\0",
                                    6));
  EXPECT_EQ(MurHttpUtils::HttpReq(server_.Url()), "hi");

  EXPECT_EQ(MurHttpUtils::GetParam({}), "");
  // Parameters come out in key order, not in the order written here.
  EXPECT_EQ(MurHttpUtils::GetParam({{"k", "v w"}, {"a", "&"}}), "a=&&k=v w");
  // The scheme is compared without regard to case, and texts shorter than it must give false.
  for (auto [url, secure] : std::vector<std::pair<std::string, bool>>{{"https://log.example/up", true},
                                                                      {"HTTPS://x", true},
                                                                      {"HttpS://x", true},
                                                                      {"http://x", false},
                                                                      {"htt", false},
                                                                      {"", false}}) {
    EXPECT_EQ(MurHttpUtils::IsSecure(url), secure) << url;
  }
  // FE FF marks big-endian UTF-16, so 4F 60 is U+4F60, which takes three bytes in UTF-8.
  EXPECT_EQ(MurHttpUtils::DecodeReply(std::string("\xFE\xFF\x4F\x60", 4)), "\xE4\xBD\xA0");
}

}  // namespace
