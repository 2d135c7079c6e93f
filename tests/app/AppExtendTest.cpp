// The net, pool, audio and effect facades: form bodies, replies from a loopback server, the
// network event bus from scripts, the device address, and the neutral answers of the audio and
// effect members without their services.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "app/AppExtend.h"
#include "core/LuaBindings.h"
#include "platform/engine/WebRequest.h"
#include "platform/lua/Binder.h"
#include "platform/lua/State.h"
#include "support/PlayerFixture.h"
#include "support/WebRequestTestServer.h"

namespace {

// Records what a reply callback delivers. The count lets a test tell one answer from several.
struct Result {
  int calls = 0;
  bool success = false;
  int32_t code = 0;
  std::string text;
  KivNet::HttpResult cb() {
    // The lambda captures this, so a Result must stay alive until its request has answered; the
    // test waits for each one before it returns.
    return [this](bool s, int32_t c, const std::string& t) {
      ++calls;
      success = s;
      code = c;
      text = t;
    };
  }
};

class AppExtendTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    srv_.http().Post("/echo", [](const httplib::Request& r, httplib::Response& res) {
      // The reply is the content type, a bar and the body as received, so a test can check how the
      // request was encoded.
      res.set_content(r.get_header_value("Content-Type") + "|" + r.body, "text/plain");
    });
    srv_.http().Post("/fail", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("{\"err\":1}", "application/json");
    });
    srv_.Start();
    state = std::make_unique<lua::State>();
    lua::Binder b(*state);
    RegisterCoreBindings(b);
    RegisterExtendBindings(b);
  }
  void TearDown() override {
    // The script state goes first, while the services its bindings were registered against are
    // still up.
    state.reset();
    engine::WebRequestManager::Reset();
    PlayerFixture::TearDown();
  }
  bool Wait(const Result& r) {
    bool ok = mjtest::PumpUntil([&] { return r.calls >= 1; });
    // Three more pumps after the first answer give a duplicate the chance to show up in the count.
    for (int i = 0; i < 3; ++i) engine::WebRequestManager::Pump();
    return ok;
  }
  // A fatal assertion inside a helper returns from the helper alone, so a script error fails the
  // test but its remaining lines still run.
  void Run(const std::string& code) { ASSERT_NO_THROW(state->DoString(code)) << code; }
  mjtest::LoopbackServer srv_;
  std::unique_ptr<lua::State> state;
};

TEST_F(AppExtendTest, FormBodiesAreWrittenAsTheyAreInKeyOrder) {
  // The keys come out in the order of the text, b before a, and are not sorted. Nothing is
  // percent-encoded: the space, the ampersand and the equals sign stay, and the escape becomes its
  // three UTF-8 bytes.
  EXPECT_EQ(AppNetExtend::FormBody(R"({"b":"x y","a":2,"c&d":"=\u4e2d"})"), "b=x y&a=2&c&d==\xE4\xB8\xAD");
  EXPECT_EQ(AppNetExtend::FormBody("{}"), "");
  // Valid JSON that is not an object is refused just as malformed text is.
  EXPECT_THROW(AppNetExtend::FormBody("[1,2]"), std::exception);
  EXPECT_THROW(AppNetExtend::FormBody("{oops"), std::exception);
}

TEST_F(AppExtendTest, RepliesAnswerTheCallerOnSuccessAndOnAFailingStatus) {
  Result data, form, fail;
  AppNetExtend::HttpPosReqData(srv_.url("/echo"), R"({"name":"a b","n":1})", data.cb());
  AppNetExtend::HttpPosReqDataToPHP(srv_.url("/echo"), R"({"uid":7})", form.cb());
  AppNetExtend::HttpPosReq(srv_.url("/fail"), fail.cb());
  // All three requests are already under way, so waiting for one may deliver the others too; a
  // later Wait then finds its count reached.
  ASSERT_TRUE(Wait(data));
  ASSERT_TRUE(Wait(form));
  ASSERT_TRUE(Wait(fail));
  EXPECT_TRUE(data.success);
  EXPECT_EQ(data.code, 100003);
  // The leading bar ties the match to the start of the echoed body.
  EXPECT_NE(data.text.find("|name=a b&n=1"), std::string::npos) << data.text;
  EXPECT_NE(form.text.find("uid"), std::string::npos) << form.text;
  EXPECT_EQ(fail.calls, 1) << "a failing status still answers";
  EXPECT_FALSE(fail.success);
  // The code is the same as on success and is not the HTTP status 500, so the success flag is what
  // tells the outcomes apart.
  EXPECT_EQ(fail.code, 100003);
  // The server did send a JSON body, but the caller gets an empty text.
  EXPECT_EQ(fail.text, "");
}

TEST_F(AppExtendTest, NetEventsFromScriptsArriveOnALaterFrame) {
  // The assertion inside the script shows that dispatching only queues the event. Disconnect is
  // called while the event is still waiting and must not discard it.
  Run(R"lua(
    got = {}
    handler = function(e) got[#got + 1] = e.EventName .. ":" .. tostring(e:GetData(0)) .. ":" .. tostring(e:GetData(1)) end
    AppNetExtend.AddNetListener("net_ok", handler)
    AppNetExtend.DispatchNetEvent("net_ok", "a", 2)
    assert(#got == 0, "not during the call")
    AppNetExtend.Disconnect()
  )lua");
  StepFrames(3);
  // The integer 2 comes back as "2.0" because numbers pass through the event as floating point.
  Run(R"lua(
    assert(#got == 1 and got[1] == "net_ok:a:2.0", tostring(got[1]))
    AppNetExtend.RemoveAllNetListener("net_ok")
    AppNetExtend.DispatchNetEvent("net_ok")
  )lua");
  StepFrames(3);
  // The second dispatch had no listener left, so the count stays at 1.
  Run(R"lua(assert(#got == 1))lua");
}

TEST_F(AppExtendTest, DeviceAddressIsAnIPv4Text) {
  const std::string ip = AppNetExtend::GetMyIpAddress();
  // An empty address is accepted, as the machine running the test may have none to report.
  if (!ip.empty()) {
    in_addr a{};
    EXPECT_EQ(inet_pton(AF_INET, ip.c_str(), &a), 1) << ip;
  }
  Run(R"lua(assert(type(AppNetExtend.GetMyIpAddress()) == "string"))lua");
}

TEST_F(AppExtendTest, AudioAndEffectMembersAnswerNeutrallyWithoutTheirServices) {
  EXPECT_EQ(AudioExtend::PlayAudio("ding", 1.0f, false, nullptr), 0) << "no app audio object";
  AudioExtend::PlayEntityAudio(12345, "ding", 1.0f);
  AudioExtend::StopEntityAudio(12345);
  AudioExtend::StopAllAudio();
  AudioExtend::StopAudioById(3);
  AudioExtend::SetBGMVolume(0.5f);
  EffectExtend::RemoveEffect(1);
  // Removing the same id again checks that an id with no effect behind it is tolerated.
  EffectExtend::RemoveEffect(1);
  EXPECT_EQ(EffectExtend::GetShowEffectCount(), 0);
  // No frame is stepped between LoadEffect and the check, so the failure has to be answered during
  // the call. The id arrives in lower case, with false and no object.
  Run(R"lua(
    assert(AudioExtend.PlayAudio("ding", 1, false, function() end) == 0)
    local answered
    EffectExtend.LoadEffect("Fx_None", function(id, ok, obj) answered = {id, ok, obj} end, false, 0, 1, 1)
    assert(answered and answered[1] == "fx_none" and answered[2] == false and answered[3] == nil)
    AppPoolExtend.Destroy(nil)
  )lua");
}

}  // namespace
