// The channel-SDK agent service: registry, fallback agent, reload, device id file, and a
// channel agent over the phone's channel SDK stand-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/engine/SystemInfo.h"
#include "services/KivSDKAgentHandler.h"
#include "services/PhoneFixture.h"
#include "services/SDKAgent.h"

namespace fs = std::filesystem;
using namespace KivCommon::SDKAgent;

namespace {

// Tests how SDKAgentService chooses, keeps and replaces its agent, and how an agent's results
// reach the scripts. A tag is registered with an agent, Initialize or Reload makes one current
// with a handler, and the service's queries then go to that agent, the handler or the device tool.
// The handler here writes results down as text and supplies the default channel, while
// KivSDKAgentHandler is used where results should arrive in Lua. Registration has to come before
// the Initialize or Reload that names the tag.
class RecordingHandler : public Interface::ISDKAgentHandler {
 public:
  void onCallSucceed(int32_t action, int32_t code, const std::string& result) override {
    results.push_back("ok " + std::to_string(action) + " " + std::to_string(code) + " " + result);
  }
  void onCallFail(int32_t action, int32_t code, const std::string& result) override {
    results.push_back("fail " + std::to_string(action) + " " + std::to_string(code) + " " + result);
  }
  std::string getSDKCfg() override { return "{\"appKey\":\"k\"}"; }
  std::string getDefaultChannel() override { return channel; }
  std::string getDefaultDeviceID() override { return deviceId; }
  std::vector<std::string> results;
  std::string channel = "1000";
  std::string deviceId;
};

// A channel agent for the phone's channel SDK, as a channel build would register it.
class ChannelAgent : public Agent::BaseSDKAgent {
 public:
  void init(std::shared_ptr<Interface::ISDKAgentHandler> handler) override {
    // The base class keeps the handler, which handler() later returns.
    BaseSDKAgent::init(handler);
    // The channel SDK holds on to the callback, so a strong pointer in it would keep the handler
    // alive for as long as the SDK does.
    std::weak_ptr<Interface::ISDKAgentHandler> weak = handler;
    // Initialising without a handler is allowed and passes an empty configuration.
    sdk::ChannelSDK::Init(handler ? handler->getSDKCfg() : std::string(),
                          [weak](bool ok, int32_t action, int32_t code, const std::string& result) {
                            // The locked pointer keeps the handler alive for the duration of the
                            // call. A result that comes after the handler is gone is dropped.
                            auto h = weak.lock();
                            if (!h) return;
                            if (ok)
                              h->onCallSucceed(action, code, result);
                            else
                              h->onCallFail(action, code, result);
                          });
  }
  void release() override { ++releases; }
  std::string getChannelId() override { return sdk::ChannelSDK::ChannelId(); }
  std::string getSubChannelId() override { return sdk::ChannelSDK::SubChannelId(); }
  void login(Text info) override { sdk::ChannelSDK::Login(info); }
  void logout() override { sdk::ChannelSDK::Logout(); }
  bool isLogined() override { return sdk::ChannelSDK::IsLogined(); }
  std::string getUserID() override { return sdk::ChannelSDK::UserId(); }
  void share(Text info) override { sdk::ChannelSDK::Share(info); }
  int releases = 0;
};

// A debug agent that counts its releases, so a test can see that the service lets go of it exactly
// once.
class CountingAgent : public Agent::DebugSDKAgent {
 public:
  void release() override { ++releases; }
  int releases = 0;
};

}  // namespace

class SDKAgentTest : public PhoneFixture {};

TEST_F(SDKAgentTest, UnknownTagOnAndroidFallsBackToTheDebugAgentWithTheDefaultChannel) {
  OnAndroid();
  auto handler = std::make_shared<RecordingHandler>();
  Interface::ISDKAgent* agent = SDKAgentService::Initialize("u8sdk", handler);
  // Nobody registered this tag, so the agent's type is the evidence that the fallback was chosen.
  // The channel below comes from the handler.
  ASSERT_NE(dynamic_cast<Agent::DebugSDKAgent*>(agent), nullptr);
  EXPECT_EQ(SDKAgentService::GetChannelId(), "1000");
  EXPECT_EQ(SDKExtend::GetChannelId(), "1000");  // no sub-channel
  EXPECT_EQ(SDKExtend::GetRealChannelId(), "1000");
  // Falling back doesn't register the tag, so it still counts as unsupported.
  EXPECT_FALSE(SDKAgentService::IsSupportSDKAgent("u8sdk"));
}

TEST_F(SDKAgentTest, FallbackShareSucceedsAtOnceAndTheUserCountsAsLoggedIn) {
  SDKExtend::Initialize(std::make_shared<KivSDKAgentHandler>());
  Lua("SDKExtend.Share('{\"text\":\"hi\"}')");
  // Id 1000 reports success, followed by action, code and an empty result. No frame is stepped, so
  // the fallback answers within the call itself.
  EXPECT_EQ(Calls(), std::vector<std::string>{"1000|1|1|"});
  Lua("assert(SDKExtend.IsLogined())");
  Lua("SDKExtend.Login('{}'); assert(SDKExtend.IsLogined())");
  // Logging out has no effect on the fallback agent's answer.
  Lua("SDKExtend.Logout(); assert(SDKExtend.IsLogined())");
}

TEST_F(SDKAgentTest, InitializeTwiceKeepsTheFirstAgentAndHandler) {
  auto first = std::make_shared<RecordingHandler>();
  auto second = std::make_shared<RecordingHandler>();
  second->channel = "2";
  Interface::ISDKAgent* a = SDKAgentService::Initialize("debug", first);
  // The second call returns the agent already in place and ignores its handler, so the channel
  // stays "1000" and doesn't become "2".
  EXPECT_EQ(SDKAgentService::Initialize("debug", second), a);
  EXPECT_EQ(SDKAgentService::GetChannelId(), "1000");
  EXPECT_EQ(static_cast<Agent::BaseSDKAgent*>(a)->handler(), first.get());
}

TEST_F(SDKAgentTest, ReloadReleasesTheReplacedAgent) {
  OnAndroid();
  auto agent = std::make_shared<CountingAgent>();
  SDKAgentService::Register("debug", agent);
  SDKAgentService::Register("debug", std::make_shared<CountingAgent>());  // the first stays
  SDKAgentService::Initialize("debug", std::make_shared<RecordingHandler>());
  ASSERT_EQ(SDKAgentService::Current(), agent.get());
  // Nothing is registered as "other", so the fallback takes over, and it is a different object
  // from the agent registered as "debug".
  SDKAgentService::Reload("other", std::make_shared<RecordingHandler>());
  EXPECT_EQ(agent->releases, 1);
  EXPECT_NE(SDKAgentService::Current(), agent.get());
  // Without a current agent the queries still answer, each with a fixed default: channel "999999",
  // not logged in, an empty device id, a full battery and no exit handling.
  SDKAgentService::Release();
  EXPECT_EQ(SDKAgentService::Current(), nullptr);
  EXPECT_EQ(SDKAgentService::GetChannelId(), "999999");
  EXPECT_FALSE(SDKAgentService::IsLogined());
  EXPECT_EQ(SDKAgentService::GetDeviceID(), "");
  EXPECT_FLOAT_EQ(SDKAgentService::GetCurBatteryPercent(), 1.0f);
  EXPECT_FALSE(SDKAgentService::SDKExit());
}

TEST_F(SDKAgentTest, SaveFolderByPlatformAndDeviceIdWrittenOncePerRun) {
  SDKAgentService::Initialize("debug", nullptr);
  // On the desktop the folder sits beside the data folder: /games/App_Data would give
  // /games/sdkagent/.
  const std::string desktopRoot = fs::path(dataPath()).parent_path().string() + "/sdkagent/";
  EXPECT_EQ(SDKAgentService::rootPath(), desktopRoot);
  // Needed because a second Initialize keeps the first agent; the reset lets the folder be chosen
  // again for Android.
  SDKAgentService::Reset();
  OnAndroid();
  SDKAgentService::Initialize("debug", nullptr);
  EXPECT_EQ(SDKAgentService::rootPath(), persistentPath() + "/sdkagent/");
  EXPECT_TRUE(fs::is_directory(persistentPath() + "/sdkagent"));

  // Set after Initialize and still picked up, so the identifier is read when it is first asked
  // for.
  engine::SystemInfo::SetDeviceUniqueIdentifier("dev-42");
  EXPECT_EQ(SDKExtend::GetDeviceID(), "dev-42");
  EXPECT_EQ(ReadFile(persistentPath() + "/sdkagent/device.txt"), "dev-42\n");
  // With the file removed, a second query still returns the id but doesn't write the file again.
  fs::remove(persistentPath() + "/sdkagent/device.txt");
  EXPECT_EQ(SDKExtend::GetDeviceID(), "dev-42");
  EXPECT_FALSE(fs::exists(persistentPath() + "/sdkagent/device.txt"));
}

TEST_F(SDKAgentTest, ChannelAgentOnThePhoneReportsThroughTheGameHandler) {
  OnAndroid();
  auto agent = std::make_shared<ChannelAgent>();
  SDKAgentService::Register(sdk::ChannelSDK::kTag, agent);
  EXPECT_TRUE(SDKExtend::IsSupportSDKAgent("u8sdk"));
  // Reload puts the registered agent in place and runs its init, which is the "init" in the call
  // list checked at the end.
  SDKAgentService::Reload(sdk::ChannelSDK::kTag, std::make_shared<KivSDKAgentHandler>());
  sdk::ChannelSDK::Control::SetChannelId("2001", "2001-07");
  // The sub-channel takes precedence in GetChannelId, while GetRealChannelId returns the main
  // channel.
  EXPECT_EQ(SDKExtend::GetChannelId(), "2001-07");
  EXPECT_EQ(SDKExtend::GetRealChannelId(), "2001");
  // Results now come from another thread, so each one needs a frame before the scripts see it.
  sdk::ChannelSDK::Control::SetRaiseOnWorkerThread(true);
  // The reply holds success, code and result text; the last argument is the user id that GetUserID
  // returns after the login.
  sdk::ChannelSDK::Control::SetLoginReply({true, 1, "{\"uid\":\"c1\"}"}, "c1");
  Lua("SDKExtend.Login('{\"server\":1}')");
  EXPECT_TRUE(Calls().empty());
  StepFrames(1);
  EXPECT_EQ(Calls(), std::vector<std::string>{"1000|1|1|{\"uid\":\"c1\"}"});
  Lua("assert(SDKExtend.IsLogined() and SDKExtend.GetUserID() == 'c1')");
  sdk::ChannelSDK::Control::SetShareReply({false, 7, "cancelled"});
  ClearCalls();
  Lua("SDKExtend.Share('{}')");
  StepFrames(1);
  // A failure goes out under id 1001 instead of 1000, here with action 4, code 7 and the SDK's
  // text.
  EXPECT_EQ(Calls(), std::vector<std::string>{"1001|4|7|cancelled"});
  EXPECT_EQ(sdk::ChannelSDK::Control::Calls(), (std::vector<std::string>{"init", "login:{\"server\":1}", "share:{}"}));
  SDKExtend::Release();
  // Releasing through SDKExtend reaches the agent, even though the registry was filled through
  // SDKAgentService.
  EXPECT_EQ(agent->releases, 1);
}

TEST_F(SDKAgentTest, DeviceToolIsReleasedWhenReplaced) {
  struct Tool : Interface::ISDKTool {
    std::string getDeviceID() override { return "tool-id"; }
    std::string getSubChannelId() override { return "sub"; }
    void installApk(const std::string& p) override { installed = p; }
    float getCurBatteryPercent() override { return 0.5f; }
    std::string getCpuInfo() override { return "arm64"; }
    void release() override { ++released; }
    std::string installed;
    int released = 0;
  };
  auto tool = std::make_shared<Tool>();
  // The tool is registered apart from the agent and answers device queries while the debug agent
  // is current.
  SDKAgentTools::Register(tool);
  SDKAgentService::Initialize("debug", nullptr);
  EXPECT_EQ(SDKAgentService::GetSubChannelId(), "sub");
  // The tool's sub-channel also wins in GetChannelId, as an agent's own does.
  EXPECT_EQ(SDKExtend::GetChannelId(), "sub");
  EXPECT_EQ(SDKAgentService::GetCpuInfo(), "arm64");
  EXPECT_FLOAT_EQ(SDKExtend::GetCurBatteryPercent(), 0.5f);
  SDKExtend::InstallAPK("/sdcard/game.apk");
  EXPECT_EQ(tool->installed, "/sdcard/game.apk");
  // Registering null removes the tool and releases it. The test's own pointer keeps the object
  // alive, so its counter can still be read.
  SDKAgentTools::Register(nullptr);
  EXPECT_EQ(tool->released, 1);
  // Without a tool the CPU query answers with an empty string.
  EXPECT_EQ(SDKAgentService::GetCpuInfo(), "");
}
