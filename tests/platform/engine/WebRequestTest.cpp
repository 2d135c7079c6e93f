/*
 * Runs web requests against small servers on the loopback address and checks their states,
 * callbacks and bytes. A request is created, given its options and callbacks, and sent; Send only
 * queues it, and its outcome is reported as WebRequestManager is pumped, which PumpUntil repeats
 * until a condition holds. LoopbackServer answers as an ordinary HTTP server, while RawServer
 * gives a test control of the bytes on the socket. Gates hold replies back so that the order of
 * events is fixed. The last tests let the player's frames do the pumping, with a coroutine
 * awaiting a request and with callbacks that throw.
 */
#include "platform/engine/WebRequest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "platform/engine/Debug.h"

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "support/PlayerFixture.h"

#include "support/WebRequestTestServer.h"

using engine::WebMethod;
using engine::WebRequest;
using engine::WebRequestManager;
using engine::WebRequestState;
using mjtest::PumpUntil;

namespace {

class WebRequestTest : public ::testing::Test {
 protected:
  // The manager is shared static state, so it is reset after each test. Servers local to a test
  // body are already destroyed by then; a test that needs the reset earlier has to call it itself.
  void TearDown() override { WebRequestManager::Reset(); }
};

// Byte 7, for example, is (917 + 1) & 0xFF = 150. Without the i / 7 term the bytes would repeat
// every 256, and a lost or swapped fragment would go unnoticed. With it they repeat every 896, a
// multiple of 7, so a shift by a power of two such as a fragment size always shows.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  return s;
}

TEST_F(WebRequestTest, GetDeliversStatusHeadersBodyAndProgressThenFinishesOnce) {
  mjtest::LoopbackServer srv;
  srv.http().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("X-Thing", "abc");
    res.set_content("hello world", "text/plain");
  });
  srv.Start();

  int finished = 0;
  int64_t lastDownloaded = 0, lastLength = 0;
  auto req = WebRequest::Create(srv.url("/hello"), WebMethod::Get, [&](WebRequest&) { ++finished; });
  req->SetOnProgress([&](WebRequest&, int64_t d, int64_t l) {
    lastDownloaded = d;
    lastLength = l;
  });
  ASSERT_TRUE(req->Send());
  EXPECT_EQ(req->state(), WebRequestState::Queued);
  ASSERT_TRUE(PumpUntil([&] { return finished > 0; }));
  // Further pumps after the end would reveal a second finished callback.
  for (int i = 0; i < 3; ++i) WebRequestManager::Pump();

  EXPECT_EQ(finished, 1);
  EXPECT_EQ(req->state(), WebRequestState::Finished);
  ASSERT_NE(req->response(), nullptr);
  EXPECT_EQ(req->response()->statusCode(), 200);
  EXPECT_TRUE(req->response()->isSuccess());
  // Sent as X-Thing and asked for as x-thing: the lookup ignores case.
  EXPECT_EQ(req->response()->GetFirstHeaderValue("x-thing"), "abc");
  EXPECT_EQ(req->response()->data(), "hello world");
  // The body "hello world" has 11 bytes, and the last progress report carries both the count
  // received and the announced length.
  EXPECT_EQ(lastDownloaded, 11);
  EXPECT_EQ(lastLength, 11);
  EXPECT_EQ(WebRequestManager::ActiveCount(), 0u);
  EXPECT_FALSE(req->Send());  // a request is sent once
}

// Finished means that a reply arrived, whatever its status; Error is for transfers that fail. The
// success flag covers the 2xx codes tried here and 304, but not 301, 404 or 500.
TEST_F(WebRequestTest, StatusesAreReportedAsFinishedWithTheirSuccessFlag) {
  mjtest::LoopbackServer srv;
  srv.http().Get(R"(/status/(\d+))", [](const httplib::Request& r, httplib::Response& res) {
    res.status = std::stoi(r.matches[1]);
    // A 304 reply has no body by the rules of HTTP.
    if (res.status != 304) res.set_content("body", "text/plain");
  });
  srv.Start();
  struct Case {
    int status;
    bool success;
  } cases[] = {{200, true}, {204, true}, {201, true}, {304, true}, {404, false}, {500, false}, {301, false}};
  for (const auto& c : cases) {
    auto req = WebRequest::Create(srv.url("/status/" + std::to_string(c.status)));
    req->Send();
    ASSERT_TRUE(PumpUntil([&] { return req->isDone(); })) << c.status;
    EXPECT_EQ(req->state(), WebRequestState::Finished) << c.status;
    ASSERT_NE(req->response(), nullptr);
    EXPECT_EQ(req->response()->statusCode(), c.status);
    EXPECT_EQ(req->response()->isSuccess(), c.success) << c.status;
  }
}

// Without a connection there is no reply at all, so the response stays null and the reason is
// found in exception().
TEST_F(WebRequestTest, ClosedPortEndsInErrorWithoutResponse) {
  auto req = WebRequest::Create("http://127.0.0.1:" + std::to_string(mjtest::ClosedPort()) + "/x");
  int finished = 0;
  req->SetOnFinished([&](WebRequest&) { ++finished; });
  req->Send();
  ASSERT_TRUE(PumpUntil([&] { return finished > 0; }));
  EXPECT_EQ(req->state(), WebRequestState::Error);
  EXPECT_EQ(req->response(), nullptr);
  EXPECT_FALSE(req->exception().empty());
}

TEST_F(WebRequestTest, EmptyUrlEndsInErrorAtThePump) {
  auto req = WebRequest::Create("");
  int finished = 0;
  req->SetOnFinished([&](WebRequest&) { ++finished; });
  req->Send();
  // Send must not call back from within itself, even for a request that cannot work; the caller
  // hears of it at the next pump.
  EXPECT_EQ(finished, 0);
  WebRequestManager::Pump();
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(req->state(), WebRequestState::Error);
}

TEST_F(WebRequestTest, StreamingDeliversFixedSizeFragmentsOnlyAndKeepsNoBody) {
  // 3145851 bytes, which is 12 fragments of 262144 and a last one of 123, so the short remainder
  // is covered as well.
  const std::string body = Pattern(3 * 1024 * 1024 + 123);
  mjtest::LoopbackServer srv;
  srv.http().Get("/big", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(body.size(), "application/octet-stream",
                             [&](size_t off, size_t len, httplib::DataSink& sink) {
                               // Hands over at most 64 KiB per call; the server library calls
                               // again with a new offset until the whole length is written.
                               sink.write(body.data() + off, std::min<size_t>(len, 65536));
                               return true;
                             });
  });
  srv.Start();
  std::string got;
  std::vector<size_t> sizes;
  auto req = WebRequest::Create(srv.url("/big"));
  req->SetUseStreaming(true);
  req->SetStreamFragmentSize(262144);
  req->SetOnFragment([&](WebRequest& r, std::string_view f) {
    // A fragment callback may rely on the status and headers being there already.
    EXPECT_NE(r.response(), nullptr);  // headers come first
    sizes.push_back(f.size());
    got.append(f);
  });
  req->Send();
  ASSERT_TRUE(PumpUntil([&] { return req->isDone(); }));
  EXPECT_EQ(req->state(), WebRequestState::Finished);
  // Compared with == inside EXPECT_TRUE so that a mismatch does not print megabytes of binary
  // data.
  EXPECT_TRUE(got == body);
  ASSERT_FALSE(sizes.empty());
  for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 262144u);
  EXPECT_EQ(sizes.back(), body.size() % 262144);
  // In streaming mode the fragments are the only copy handed out; the response keeps an empty body
  // while downloaded() still counts every byte.
  EXPECT_TRUE(req->response()->data().empty());
  EXPECT_EQ(req->downloaded(), static_cast<int64_t>(body.size()));
}

// The bound is inclusive: 300000 bytes pass a bound of 300000 and fail one of 299999. Both are
// tried with the length announced in advance and with a chunked reply, where the excess shows only
// as bytes come in.
TEST_F(WebRequestTest, BodyBeyondTheBoundEndsTheTransferKeepingNothing) {
  const std::string body = Pattern(300000);
  mjtest::LoopbackServer srv;
  srv.http().Get("/announced", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, "application/octet-stream");
  });
  // No Content-Length: the bound is met while the body arrives.
  srv.http().Get("/unannounced", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream", [&](size_t offset, httplib::DataSink& sink) {
      // The offset is the number of bytes written so far; once it reaches the end, done() closes
      // the chunked body.
      if (offset < body.size()) {
        sink.write(body.data() + offset, std::min<size_t>(body.size() - offset, 16384));
      } else {
        sink.done();
      }
      return true;
    });
  });
  srv.Start();
  const struct Case {
    const char* path;
    int64_t bound;
    bool fits;
  } cases[] = {{"/announced", 300000, true},
               {"/announced", 299999, false},
               {"/unannounced", 300000, true},
               {"/unannounced", 299999, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " bound " + std::to_string(c.bound));
    int finished = 0;
    auto req = WebRequest::Create(srv.url(c.path), WebMethod::Get, [&](WebRequest&) { ++finished; });
    req->SetMaxBodySize(c.bound);
    ASSERT_TRUE(req->Send());
    ASSERT_TRUE(PumpUntil([&] { return finished > 0; }));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(req->bodyTooLarge(), !c.fits);
    if (c.fits) {
      EXPECT_EQ(req->state(), WebRequestState::Finished);
      EXPECT_TRUE(req->response()->data() == body);
    } else {
      EXPECT_EQ(req->state(), WebRequestState::Error);
      EXPECT_EQ(req->exception(), "Reply body exceeds the limit of 299999 bytes");
      // Bytes beyond the bound are not counted as downloaded, and no partial body is left behind
      // for a caller to mistake for a whole one.
      EXPECT_LE(req->downloaded(), c.bound);
      // Whether a response exists depends on how far the transfer got, so a null one is accepted
      // here.
      if (req->response()) EXPECT_TRUE(req->response()->data().empty());
    }
  }
}

TEST_F(WebRequestTest, HeadersAndBodiesReachTheServer) {
  mjtest::LoopbackServer srv;
  srv.http().Post("/echo", [](const httplib::Request& r, httplib::Response& res) {
    // The reply lists Content-Type, Range, Content-Length and body, separated by bars, so one
    // string shows all that the server saw.
    res.set_content(r.get_header_value("Content-Type") + "|" + r.get_header_value("Range") + "|" +
                        r.get_header_value("Content-Length") + "|" + r.body,
                    "text/plain");
  });
  srv.Start();
  std::string rangedHead;
  // A raw server, because this check is on the literal header lines as they were sent.
  mjtest::RawServer raw_([&](int fd) {
    rangedHead = mjtest::RawServer::ReadRequestHead(fd);
    mjtest::RawServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  });

  auto raw = WebRequest::Create(srv.url("/echo"), WebMethod::Post);
  raw->SetRawData("{\"a\":1}");
  raw->SetHeader("Content-Type", "application/json");
  auto form = WebRequest::Create(srv.url("/echo"), WebMethod::Post);
  form->AddField("uid", "12");
  form->AddField("name", "a b&c");
  form->AddField("ext", "");
  auto empty = WebRequest::Create(srv.url("/echo"), WebMethod::Post);
  auto ranged = WebRequest::Create("http://127.0.0.1:" + std::to_string(raw_.port()) + "/r");
  // 3000000000 is above 2147483647, the largest signed 32-bit value, so the offset must pass
  // through untouched as text.
  ranged->SetHeader("Range", "bytes=3000000000-");  // beyond 32 bits
  ranged->SetDisableCache(true);
  // All four are under way together, so their headers and bodies must not mix.
  for (auto* r : {&raw, &form, &empty, &ranged}) (*r)->Send();
  ASSERT_TRUE(PumpUntil([&] { return raw->isDone() && form->isDone() && empty->isDone() && ranged->isDone(); }));
  EXPECT_EQ(raw->response()->data(), "application/json||7|{\"a\":1}");
  // Fields keep their order, a space becomes %20 and an ampersand %26, and an empty value still
  // sends its name. The encoded text is 26 bytes long, which matches the Content-Length.
  EXPECT_EQ(form->response()->data(), "application/x-www-form-urlencoded||26|uid=12&name=a%20b%26c&ext=");
  // The part before the first bar, the content type, is left open; what matters is that an empty
  // POST still announces a length of 0.
  EXPECT_EQ(empty->response()->data().substr(empty->response()->data().find('|')), "||0|");
  EXPECT_NE(rangedHead.find("\r\nRange: bytes=3000000000-\r\n"), std::string::npos) << rangedHead;
  EXPECT_NE(rangedHead.find("\r\nCache-Control: no-cache\r\n"), std::string::npos) << rangedHead;
}

TEST_F(WebRequestTest, SlowReplyTimesOutAndAbortEndsOnce) {
  // Declared before the server so that it outlives the handlers waiting on it.
  mjtest::Gate gate;
  mjtest::LoopbackServer srv;
  srv.http().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
    gate.WaitOpen();
    res.set_content("late", "text/plain");
  });
  srv.Start();

  auto slow = WebRequest::Create(srv.url("/slow"));
  slow->SetTimeout(0.3);
  auto aborted = WebRequest::Create(srv.url("/slow"));
  int abortedCalls = 0;
  aborted->SetOnFinished([&](WebRequest&) { ++abortedCalls; });
  slow->Send();
  aborted->Send();
  WebRequestManager::Pump();
  aborted->Abort();
  // Abort changes the state at once, without waiting for a pump.
  EXPECT_EQ(aborted->state(), WebRequestState::Aborted);
  ASSERT_TRUE(PumpUntil([&] { return slow->isDone() && abortedCalls > 0; }));
  // Extra pumps would show a second finished callback for the aborted request, or a later event
  // overwriting its state.
  for (int i = 0; i < 3; ++i) WebRequestManager::Pump();
  // Frees the handlers still waiting on the server, which otherwise could not finish.
  gate.Open();
  EXPECT_EQ(slow->state(), WebRequestState::TimedOut);
  EXPECT_FALSE(slow->exception().empty());
  EXPECT_EQ(abortedCalls, 1);
  EXPECT_EQ(aborted->state(), WebRequestState::Aborted);
}

// The TCP connection succeeds but the TLS handshake gets no answer. This still counts as
// connecting, so the limit of 0.3 applies and not the overall one of 5, and the state tells the
// two apart.
TEST_F(WebRequestTest, HandshakeThatNeverEndsIsAConnectionTimeOut) {
  mjtest::Gate gate;
  mjtest::RawServer silent([&](int) { gate.WaitOpen(); });  // accepts, never answers the TLS hello
  auto req = WebRequest::Create("https://127.0.0.1:" + std::to_string(silent.port()) + "/");
  req->SetConnectTimeout(0.3);
  req->SetTimeout(5);
  req->Send();
  ASSERT_TRUE(PumpUntil([&] { return req->isDone(); }));
  gate.Open();
  EXPECT_EQ(req->state(), WebRequestState::ConnectionTimedOut);
}

// Both limits are 0.3 here, so only the phase decides the state. The connection is already open
// when the second request goes out, which makes it a request time-out and not a connection
// time-out.
TEST_F(WebRequestTest, ARequestThatStallsOnAReusedConnectionIsARequestTimeOut) {
  // One kept-alive connection: the first request is answered, the second never is.
  mjtest::Gate gate;
  // Counts accepted connections; atomic because the handler runs while the test body is busy
  // pumping.
  std::atomic<int> connections{0};
  mjtest::RawServer server([&](int fd) {
    ++connections;
    mjtest::RawServer::ReadRequestHead(fd);
    mjtest::RawServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: keep-alive\r\n\r\nok");
    // Takes in the second request on the same socket and then stays silent until the gate opens.
    mjtest::RawServer::ReadRequestHead(fd);
    gate.WaitOpen();
  });
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
  auto first = WebRequest::Create(url);
  first->Send();
  ASSERT_TRUE(PumpUntil([&] { return first->isDone(); }));
  ASSERT_EQ(first->state(), WebRequestState::Finished);
  auto second = WebRequest::Create(url);
  second->SetConnectTimeout(0.3);
  second->SetTimeout(0.3);
  second->Send();
  ASSERT_TRUE(PumpUntil([&] { return second->isDone(); }));
  gate.Open();
  EXPECT_EQ(connections.load(), 1) << "the second request went out on the first one's connection";
  EXPECT_EQ(second->state(), WebRequestState::TimedOut);
  WebRequestManager::Reset();  // closes the kept-alive connection before the server stops
}

// The first request cannot be answered until the second one's callback has opened the gate.
// Delivery in sending order would therefore never reach the end, and no sleeping is needed to
// force the order.
TEST_F(WebRequestTest, RepliesArriveInTheOrderTheyComplete) {
  mjtest::Gate firstMayAnswer;
  mjtest::LoopbackServer srv;
  srv.http().Get("/first", [&](const httplib::Request&, httplib::Response& res) {
    firstMayAnswer.WaitOpen();
    res.set_content("1", "text/plain");
  });
  srv.http().Get("/second",
                 [&](const httplib::Request&, httplib::Response& res) { res.set_content("2", "text/plain"); });
  srv.Start();
  std::vector<std::string> order;
  auto a = WebRequest::Create(srv.url("/first"), WebMethod::Get,
                              [&](WebRequest& r) { order.push_back(r.response()->data()); });
  auto b = WebRequest::Create(srv.url("/second"), WebMethod::Get, [&](WebRequest& r) {
    order.push_back(r.response()->data());
    firstMayAnswer.Open();
  });
  a->Send();
  b->Send();
  ASSERT_TRUE(PumpUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<std::string>{"2", "1"}));
}

// 1000 bytes are promised and 500 sent. With fragments of 256 that makes one full fragment and a
// rest of 244, and the rest must be delivered as well before the request ends in Error. The
// response stays available since the headers had arrived.
TEST_F(WebRequestTest, TruncatedBodyIsAnErrorAfterDeliveringWhatArrived) {
  mjtest::RawServer srv([](int fd) {
    mjtest::RawServer::ReadRequestHead(fd);
    mjtest::RawServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(500, 'x'));
  });
  std::string got;
  auto req = WebRequest::Create("http://127.0.0.1:" + std::to_string(srv.port()) + "/");
  req->SetUseStreaming(true);
  req->SetStreamFragmentSize(256);
  req->SetOnFragment([&](WebRequest&, std::string_view f) { got.append(f); });
  req->Send();
  ASSERT_TRUE(PumpUntil([&] { return req->isDone(); }));
  EXPECT_EQ(req->state(), WebRequestState::Error);
  ASSERT_NE(req->response(), nullptr);
  EXPECT_EQ(req->response()->statusCode(), 200);
  EXPECT_EQ(got, std::string(500, 'x'));
}

TEST_F(WebRequestTest, AbortFromAFragmentCallbackStopsFragmentsAndFinishesOnce) {
  // Enough for 2048 fragments of 1024 bytes, so plenty of data is still to come when the first
  // callback aborts.
  const std::string body = Pattern(2 * 1024 * 1024);
  mjtest::LoopbackServer srv;
  srv.http().Get("/big", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, "application/octet-stream");
  });
  srv.Start();
  int fragments = 0, finished = 0;
  auto req = WebRequest::Create(srv.url("/big"));
  req->SetUseStreaming(true);
  req->SetStreamFragmentSize(1024);
  req->SetOnFragment([&](WebRequest& r, std::string_view) {
    ++fragments;
    r.Abort();
  });
  req->SetOnFinished([&](WebRequest&) { ++finished; });
  req->Send();
  ASSERT_TRUE(PumpUntil([&] { return finished > 0; }));
  for (int i = 0; i < 3; ++i) WebRequestManager::Pump();
  // Data already received when Abort is called must not reach the callback either.
  EXPECT_EQ(fragments, 1);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(req->state(), WebRequestState::Aborted);
}

// The body callback receives a string it may change, so it can swap the bytes out instead of
// copying them. Both uses must give the same body, whatever the callback leaves in the string.
TEST_F(WebRequestTest, ABodyCallbackGetsTheStreamWholeInPiecesOfAtLeastAFragment) {
  const std::string body = Pattern(3 * 1024 * 1024 + 77);
  mjtest::LoopbackServer srv;
  srv.http().Get("/big", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, "application/octet-stream");
  });
  srv.Start();
  for (const bool take : {false, true}) {
    SCOPED_TRACE(take ? "the callback takes the bytes" : "the callback copies the bytes");
    std::string got, kept;
    std::vector<size_t> pieces;
    int fragments = 0;
    auto req = WebRequest::Create(srv.url("/big"));
    req->SetUseStreaming(true);
    req->SetStreamFragmentSize(64 * 1024);
    req->SetOnFragment([&](WebRequest&, std::string_view) { ++fragments; });
    req->SetOnBody([&](WebRequest&, std::string& bytes) {
      pieces.push_back(bytes.size());
      if (take) {
        // From the second piece on, the swap hands back a string full of old bytes. If these were
        // not dropped, they would turn up again in the next piece and got would differ from body.
        kept.swap(bytes);  // what it hands back (the bytes taken before) is dropped
        got += kept;
      } else {
        got += bytes;
      }
    });
    req->Send();
    ASSERT_TRUE(PumpUntil([&] { return req->isDone(); }));
    EXPECT_EQ(req->state(), WebRequestState::Finished);
    EXPECT_EQ(fragments, 0) << "the body callback stands in for the fragments";
    EXPECT_TRUE(got == body) << "the pieces do not make up the body";
    ASSERT_FALSE(pieces.empty());
    // The last piece is left out because it holds whatever remains. The others may be larger than
    // the fragment size, but not smaller.
    for (size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_GE(pieces[i], 64u * 1024u) << "piece " << i;
  }
}

// The same promise as for fragments: after Abort no further piece arrives, even though most of the
// 2 MiB is outstanding, and the finished callback still comes exactly once.
TEST_F(WebRequestTest, AbortFromABodyCallbackStopsTheBodyAndFinishesOnce) {
  const std::string body = Pattern(2 * 1024 * 1024);
  mjtest::LoopbackServer srv;
  srv.http().Get("/big", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, "application/octet-stream");
  });
  srv.Start();
  int pieces = 0, finished = 0;
  auto req = WebRequest::Create(srv.url("/big"));
  req->SetUseStreaming(true);
  req->SetStreamFragmentSize(1024);
  req->SetOnBody([&](WebRequest& r, std::string&) {
    ++pieces;
    r.Abort();
  });
  req->SetOnFinished([&](WebRequest&) { ++finished; });
  req->Send();
  ASSERT_TRUE(PumpUntil([&] { return finished > 0; }));
  for (int i = 0; i < 3; ++i) WebRequestManager::Pump();
  EXPECT_EQ(pieces, 1);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(req->state(), WebRequestState::Aborted);
}

// Serves HTTPS with a self-signed certificate made for each test. The process id in the directory
// name keeps test processes running side by side from overwriting each other's files.
class WebRequestTlsTest : public WebRequestTest {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("mj_tls_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    cert_ = (dir_ / "cert.pem").string();
    key_ = (dir_ / "key.pem").string();
    // A failed ASSERT in SetUp skips the test body but not TearDown, which copes with srv_ still
    // being null.
    ASSERT_TRUE(mjtest::MakeSelfSignedCert(cert_, key_));
    srv_ = std::make_unique<mjtest::LoopbackServer>(std::make_unique<httplib::SSLServer>(cert_.c_str(), key_.c_str()));
    srv_->http().Get("/",
                     [](const httplib::Request&, httplib::Response& res) { res.set_content("secure", "text/plain"); });
    srv_->Start();
  }
  void TearDown() override {
    // The server stops first, then the manager is reset, and only then are the certificate files
    // deleted.
    srv_.reset();
    WebRequestTest::TearDown();
    std::filesystem::remove_all(dir_);
  }
  // Returns the request once it is done, in whatever state, so that each test judges the result.
  // It uses EXPECT because ASSERT can only be used in functions returning void.
  std::shared_ptr<WebRequest> Fetch(const std::string& host) {
    auto req = WebRequest::Create("https://" + host + ":" + std::to_string(srv_->port()) + "/");
    req->Send();
    EXPECT_TRUE(PumpUntil([&] { return req->isDone(); }));
    return req;
  }
  std::filesystem::path dir_;
  std::string cert_, key_;
  std::unique_ptr<mjtest::LoopbackServer> srv_;
};

// No CA file is set here, so nothing vouches for the self-signed certificate and the transfer
// fails before any reply.
TEST_F(WebRequestTlsTest, UntrustedCertificateIsRejected) {
  auto req = Fetch("localhost");
  EXPECT_EQ(req->state(), WebRequestState::Error);
}

// Server and certificate are the same for both fetches; only the host name in the URL differs.
// Trusting the certificate is thus not enough, the name has to match too.
TEST_F(WebRequestTlsTest, TrustedCertificateIsAcceptedOnlyForItsHostName) {
  WebRequestManager::SetCaFile(cert_);
  auto good = Fetch("localhost");
  EXPECT_EQ(good->state(), WebRequestState::Finished);
  ASSERT_NE(good->response(), nullptr);
  EXPECT_EQ(good->response()->data(), "secure");
  auto wrongHost = Fetch("127.0.0.1");
  EXPECT_EQ(wrongHost->state(), WebRequestState::Error);
}

class Fetcher : public engine::Behaviour {
 public:
  std::shared_ptr<WebRequest> request;
  std::string body;
  // Works as a flag: -1 until the coroutine has resumed, then 1. It is set last, so body is ready
  // once it changes.
  int resumedInFrame = -1;
  engine::Task Fetch() {
    // Suspends the coroutine until the request is done. It resumes after a failure too, which is
    // why the next line allows for a null response.
    co_await *request;
    body = request->response() ? request->response()->data() : "";
    resumedInFrame = 1;
  }
};

class WebRequestTaskTest : public PlayerFixture {
 protected:
  void TearDown() override {
    // Reset comes before the player is torn down, so requests are cleared while the objects
    // awaiting them still exist.
    WebRequestManager::Reset();
    PlayerFixture::TearDown();
  }
};

TEST_F(WebRequestTaskTest, ATaskAwaitsARequestPumpedByThePlayer) {
  mjtest::LoopbackServer srv;
  srv.http().Get("/t",
                 [](const httplib::Request&, httplib::Response& res) { res.set_content("from task", "text/plain"); });
  srv.Start();
  // Makes pumping part of the player's frame; the loop below therefore only steps frames and never
  // pumps directly.
  engine::Player::AddInputHook([] { WebRequestManager::Pump(); });
  auto* f = engine::GameObject::Create("fetcher")->AddComponent<Fetcher>();
  f->request = WebRequest::Create(srv.url("/t"));
  f->request->Send();
  f->StartCoroutine(f->Fetch());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The deadline of 10 seconds turns a coroutine that never resumes into failed checks instead of
  // an endless loop.
  while (f->resumedInFrame < 0 && std::chrono::steady_clock::now() < deadline) {
    StepFrames(1);
    WebRequestManager::Wait(5);
  }
  EXPECT_EQ(f->body, "from task");
  EXPECT_TRUE(f->request->isDone());
  EXPECT_FLOAT_EQ(f->request->progress(), 1.0f);
}

// A result callback that throws (a script error in an HTTP reply handler) is logged; the frame
// and the other requests go on.
TEST_F(WebRequestTaskTest, AnErrorInAResultCallbackIsLoggedAndTheFrameGoesOn) {
  mjtest::LoopbackServer srv;
  srv.http().Get("/r", [](const httplib::Request&, httplib::Response& res) { res.set_content("reply", "text/plain"); });
  srv.Start();
  // Each case arms one kind of callback to throw, with a message ending in the case's own name so
  // that the log check can tell them apart.
  struct Case {
    const char* what;
    std::function<void(WebRequest&)> arm;
  } cases[] = {
      {"finished",
       [](WebRequest& r) { r.SetOnFinished([](WebRequest&) { throw std::runtime_error("boom in finished"); }); }},
      {"headers",
       [](WebRequest& r) {
         r.SetOnHeaders([](WebRequest&, const engine::WebResponse&) { throw std::runtime_error("boom in headers"); });
       }},
      {"progress",
       [](WebRequest& r) {
         r.SetOnProgress([](WebRequest&, int64_t, int64_t) { throw std::runtime_error("boom in progress"); });
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what earlier cases logged, so only an error from this case can satisfy the check at
    // the end.
    engine::Debug::ClearRecent();
    auto bad = WebRequest::Create(srv.url("/r"));
    c.arm(*bad);
    int goodFinished = 0;
    auto good = WebRequest::Create(srv.url("/r"), WebMethod::Get, [&](WebRequest&) { ++goodFinished; });
    // The failing request is sent first, with a healthy one beside it that must still finish
    // exactly once.
    bad->Send();
    good->Send();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((!bad->isDone() || goodFinished == 0) && std::chrono::steady_clock::now() < deadline) {
      // The exception must be caught before it leaves the frame; one escaping from Step fails the
      // test at once.
      ASSERT_NO_THROW(engine::Player::Step());
      WebRequestManager::Wait(5);
    }
    // A throw in the headers or progress callback does not leave the request hanging; it still
    // reaches a final state.
    EXPECT_TRUE(bad->isDone());
    EXPECT_EQ(goodFinished, 1);
    EXPECT_TRUE(engine::Debug::RecentContains(std::string("boom in ") + c.what, engine::LogType::Exception));
  }
}

}  // namespace
