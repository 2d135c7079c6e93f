#include "launcher/WebTools.h"

#include <gtest/gtest.h>

#include "launcher/HttpUtils.h"
#include "platform/engine/Debug.h"
#include "support/WebRequestTestServer.h"

using KivCommon::HTTP::WebTools;
using KivNet::HttpUtils;

namespace {

// Records the last answer and counts the answers, so that a callback run twice shows up. The
// lambda from cb() captures this, so a Result must stay in place until its request has been
// answered.
struct Result {
  int calls = 0;
  bool success = false;
  int32_t code = 0;
  std::string text;
  auto cb() {
    return [this](bool s, int32_t c, const std::string& t) {
      ++calls;
      success = s;
      code = c;
      text = t;
    };
  }
};

class WebToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetConsoleEcho(false);
    srv_.http().Get("/json", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(" \n {\"name\":\"\\u4E2D\\u6587\"}\t ", "application/json");
    });
    srv_.http().Get("/null",
                    [](const httplib::Request&, httplib::Response& res) { res.set_content("null", "text/plain"); });
    srv_.http().Post("/null",
                     [](const httplib::Request&, httplib::Response& res) { res.set_content(" null ", "text/plain"); });
    srv_.http().Get(R"(/status/(\d+))", [](const httplib::Request& r, httplib::Response& res) {
      res.status = std::stoi(r.matches[1]);
      // The body is not empty on purpose: an empty text in the callback then shows that the client
      // dropped it.
      res.set_content("error page", "text/html");
    });
    srv_.http().Post("/echo", [](const httplib::Request& r, httplib::Response& res) {
      res.set_content(r.get_header_value("Content-Type") + "|" + r.body, "text/plain");
    });
    srv_.http().Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      // Holds the reply back until the gate opens, which lets a test choose when, or whether, the
      // answer comes in time.
      gate_.WaitOpen();
      res.set_content("late", "text/plain");
    });
    srv_.Start();
  }
  void TearDown() override {
    // A /slow handler may still be waiting here; it has to be let go before the server member is
    // destroyed.
    gate_.Open();
    engine::WebRequestManager::Reset();
  }
  bool Wait(const Result& r, int calls = 1) {
    bool ok = mjtest::PumpUntil([&] { return r.calls >= calls; });
    // The extra pumps give a wrongly repeated callback the chance to run, so checks for exactly
    // one call mean something. The result is taken before them.
    for (int i = 0; i < 3; ++i) engine::WebRequestManager::Pump();
    return ok;
  }
  // Declared before the server, so it is destroyed after it: handlers that wait on the gate never
  // outlive it.
  mjtest::Gate gate_;
  mjtest::LoopbackServer srv_;
};

TEST(Unicode2StringTest, TrimsAndDecodesWithoutBreakingJson) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  {\"a\":\"\\u4e2d\"}\r\n", "{\"a\":\"\xE4\xB8\xAD\"}"},
      {"\\u0041\\u00e9", "A\xC3\xA9"},
      {"\\uD83D\\uDE00", "\xF0\x9F\x98\x80"},                      // a surrogate pair is one character
      {"\"\\u0022\\u005C\\u005c\"", "\"\\u0022\\u005C\\u005c\""},  // quote and backslash stay escaped
      {"\\u000A", "\\u000A"},                                      // control characters stay escaped
      {"\\uD83D alone", "\\uD83D alone"},                          // lone surrogates stay as written
      {"\\uDE00", "\\uDE00"},
      {"\\\\u0041", "\\\\u0041"},    // an escaped backslash then u0041 is not an escape
      {"\\n\\\"\\/", "\\n\\\"\\/"},  // other escapes stay
      {"\\u12", "\\u12"},            // too short
      {"\\u12G4", "\\u12G4"},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WebTools::Unicode2String(c.in), c.out) << c.in;
  EXPECT_EQ(HttpUtils::Unicode2String("\\u4E2D"), "\xE4\xB8\xAD");
}

TEST_F(WebToolsTest, SuccessfulReplyIsTrimmedAndDecoded) {
  Result a, b;
  WebTools::HttpReq(srv_.url("/json"), a.cb(), 20);
  HttpUtils::HttpReq(srv_.url("/json"), b.cb());
  ASSERT_TRUE(Wait(a));
  ASSERT_TRUE(Wait(b));
  for (Result* r : {&a, &b}) {
    EXPECT_EQ(r->calls, 1);
    EXPECT_TRUE(r->success);
    EXPECT_EQ(r->code, 100003);
    EXPECT_EQ(r->text, "{\"name\":\"\xE4\xB8\xAD\xE6\x96\x87\"}");
  }
}

// The launcher turns a "null" body into a failure but keeps code 100003 and the text, so the code
// alone does not tell success from failure. The POST route pads the word with spaces, which shows
// that padding does not hide it from the check.
TEST_F(WebToolsTest, NullReplyFailsOnlyInTheLauncherSet) {
  Result launcherGet, launcherPost, game;
  WebTools::HttpReq(srv_.url("/null"), launcherGet.cb(), 20);
  WebTools::HttpPosReq(srv_.url("/null"), launcherPost.cb(), 20);
  HttpUtils::HttpReq(srv_.url("/null"), game.cb());
  ASSERT_TRUE(Wait(launcherGet));
  ASSERT_TRUE(Wait(launcherPost));
  ASSERT_TRUE(Wait(game));
  EXPECT_FALSE(launcherGet.success);
  EXPECT_EQ(launcherGet.code, 100003);
  EXPECT_EQ(launcherGet.text, "null");
  EXPECT_FALSE(launcherPost.success);
  EXPECT_TRUE(game.success);
  EXPECT_EQ(game.text, "null");
}

TEST_F(WebToolsTest, UnsuccessfulStatusAnswersOnceWithFailure) {
  // A 302 without a Location header leaves nothing to follow, so it counts as a failure like 404
  // and 500. The exchange itself completed, hence 100003 as for a good reply.
  for (int status : {404, 500, 302}) {
    Result l, g;
    WebTools::HttpReq(srv_.url("/status/" + std::to_string(status)), l.cb(), 20);
    HttpUtils::HttpReq(srv_.url("/status/" + std::to_string(status)), g.cb());
    ASSERT_TRUE(Wait(l));
    ASSERT_TRUE(Wait(g));
    for (Result* r : {&l, &g}) {
      EXPECT_EQ(r->calls, 1) << status;
      EXPECT_FALSE(r->success);
      EXPECT_EQ(r->code, 100003);
      EXPECT_EQ(r->text, "");
    }
  }
}

TEST_F(WebToolsTest, FailuresCarryTheirStateCodes) {
  Result unreachable, timedOut;
  HttpUtils::HttpPosReq("http://127.0.0.1:" + std::to_string(mjtest::ClosedPort()) + "/", unreachable.cb());
  // The gate stays shut, so the 0.3 second timeout is certain to run out first.
  WebTools::HttpReq(srv_.url("/slow"), timedOut.cb(), 0.3);
  ASSERT_TRUE(Wait(unreachable));
  ASSERT_TRUE(Wait(timedOut));
  // Opened only after both callbacks have run; any earlier and /slow could answer within its
  // timeout.
  gate_.Open();
  EXPECT_EQ(unreachable.code, 100004);
  EXPECT_FALSE(unreachable.success);
  EXPECT_EQ(unreachable.text, "");
  EXPECT_EQ(timedOut.code, 100007);
  EXPECT_FALSE(timedOut.success);
}

TEST_F(WebToolsTest, PostBodiesAndFormFields) {
  Result raw, empty, form, notJson;
  WebTools::HttpPosReq(srv_.url("/echo"), "{\"os\":\"android\"}", raw.cb(), 20);
  HttpUtils::HttpPosReq(srv_.url("/echo"), empty.cb());
  // Top-level members become form fields: 12 turns into uid=12, the nested object leaves ext with
  // an empty value, and true is written as True.
  HttpUtils::HttpPosReqToPHP(srv_.url("/echo"), "{\"uid\":12,\"name\":\"x\",\"ext\":{\"a\":1},\"ok\":true}", form.cb());
  HttpUtils::HttpPosReqToPHP(srv_.url("/echo"), "[1,2]", notJson.cb());
  for (Result* r : {&raw, &empty, &form, &notJson}) ASSERT_TRUE(Wait(*r));
  // Compares from the separator on, since the content type sent with a plain body is not part of
  // this check.
  EXPECT_EQ(raw.text.substr(raw.text.find('|')), "|{\"os\":\"android\"}");
  EXPECT_EQ(empty.text.substr(empty.text.find('|')), "|");
  EXPECT_EQ(form.text, "application/x-www-form-urlencoded|uid=12&name=x&ext=&ok=True");
  // An array has no named members to turn into fields, so the body goes out empty.
  EXPECT_EQ(notJson.text.substr(notJson.text.find('|')), "|");
  EXPECT_TRUE(engine::Debug::RecentContains("HttpPosReq req.Timeout=00:00:20  req.ConnectTimeout=00:00:20",
                                            engine::LogType::Log));
}

TEST_F(WebToolsTest, TheLauncherRefusesRepliesBeyondItsBound) {
  const int64_t bound = WebTools::DEFAULT_MAX_REPLY_BYTES;
  ASSERT_EQ(WebTools::MaxReplyBytes(), bound);
  const std::string fits(static_cast<size_t>(bound), 'a');
  // One byte past the limit, against exactly the limit above: the bound itself is still accepted.
  const std::string over(static_cast<size_t>(bound) + 1, 'a');
  srv_.http().Post("/fits",
                   [&](const httplib::Request&, httplib::Response& res) { res.set_content(fits, "text/plain"); });
  srv_.http().Post("/over",
                   [&](const httplib::Request&, httplib::Response& res) { res.set_content(over, "text/plain"); });
  // Without a length the bound is met while the reply arrives.
  srv_.http().Post("/stream", [&](const httplib::Request&, httplib::Response& res) {
    // Sends pieces of at most 65536 bytes. 4194305 bytes make 64 full pieces, which just meet the
    // limit, and a last piece of one byte that breaks it.
    res.set_chunked_content_provider("text/plain", [&](size_t offset, httplib::DataSink& sink) {
      if (offset < over.size()) {
        sink.write(over.data() + offset, std::min<size_t>(over.size() - offset, 65536));
      } else {
        sink.done();
      }
      return true;
    });
  });
  Result atBound, announced, streamed, game;
  WebTools::HttpPosReq(srv_.url("/fits"), "{}", atBound.cb(), 20);
  WebTools::HttpPosReq(srv_.url("/over"), "{}", announced.cb(), 20);
  WebTools::HttpPosReq(srv_.url("/stream"), streamed.cb(), 20);
  HttpUtils::HttpPosReq(srv_.url("/over"), game.cb());
  for (Result* r : {&atBound, &announced, &streamed, &game}) ASSERT_TRUE(Wait(*r));
  EXPECT_TRUE(atBound.success);
  EXPECT_EQ(atBound.text.size(), fits.size());
  for (Result* r : {&announced, &streamed}) {
    EXPECT_EQ(r->calls, 1);
    EXPECT_FALSE(r->success);
    // A refused reply is reported with the same code as an unreachable server, and none of the
    // partial text is passed on.
    EXPECT_EQ(r->code, 100004);
    EXPECT_EQ(r->text, "");
  }
  EXPECT_TRUE(engine::Debug::RecentContains("/over was refused: it runs past the limit of 4194304 bytes",
                                            engine::LogType::Error));
  EXPECT_TRUE(game.success) << "the scripts' requests keep their replies whole";

  // The bound is a setting.
  struct Restore {
    // The limit is static, so a destructor restores it even when a failed ASSERT returns early;
    // otherwise later tests would run with 1000 bytes.
    ~Restore() { WebTools::SetMaxReplyBytes(WebTools::DEFAULT_MAX_REPLY_BYTES); }
  } restore;
  WebTools::SetMaxReplyBytes(1000);
  Result small;
  // The same reply of 4194304 bytes was accepted above, so only the lowered limit can refuse it.
  WebTools::HttpPosReq(srv_.url("/fits"), "{}", small.cb(), 20);
  ASSERT_TRUE(Wait(small));
  EXPECT_EQ(small.code, 100004);
}

TEST_F(WebToolsTest, CallbacksFollowTheRepliesNotTheSends) {
  std::vector<std::string> order;
  auto record = [&](bool, int32_t, const std::string& t) {
    order.push_back(t);
    // The callback for /fast is what releases /slow. A client that ran requests one after another
    // would stay stuck on the first, and the order below could not come about.
    if (t == "fast") gate_.Open();
  };
  srv_.http().Get("/fast",
                  [](const httplib::Request&, httplib::Response& res) { res.set_content("fast", "text/plain"); });
  HttpUtils::HttpReq(srv_.url("/slow"), record);
  HttpUtils::HttpReq(srv_.url("/fast"), record);
  ASSERT_TRUE(mjtest::PumpUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<std::string>{"fast", "late"}));
}

}  // namespace
