// The phone SDK stand-ins on their own: request ids and records, replies chosen by the test,
// answers raised on a worker thread, and the app's Java classes after a bridge reset.
#include <gtest/gtest.h>

#include <thread>

#include "platform/engine/AndroidJava.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/sdk/AppJavaClasses.h"
#include "platform/sdk/ChannelSDK.h"
#include "platform/sdk/ShareSDK.h"
#include "support/PlayerFixture.h"

using namespace sdk;

class StandInsTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    engine::AndroidJavaRegistry::Reset();
    ResetPhoneStandIns();
    auto* go = engine::GameObject::Create("SDKobj");
    share = go->AddComponent<ShareSDK>();
    share->appKey = "k1";
    share->shareHandler = [this](int32_t reqID, ResponseState state, PlatformType platform, const Table& data) {
      answers.push_back(std::to_string(reqID) + " " + std::to_string(static_cast<int>(state)) + " " +
                        std::to_string(static_cast<int>(platform)) + " " + data.dump());
      // Once one answer has arrived off the main thread the flag stays false, so a single check at
      // the end covers them all.
      onMain = onMain && engine::Debug::IsMainThread();
    };
  }
  void TearDown() override {
    PlayerFixture::TearDown();
    ResetPhoneStandIns();
  }
  ShareSDK* share = nullptr;
  std::vector<std::string> answers;
  bool onMain = true;
};

// Ids start at 1 and rise by one per request. The line "1 1 22 {}" reads as request 1, state 1,
// platform 22 for WeChat and an empty table.
TEST_F(StandInsTest, EachRequestGetsAnIdAndOneAnswerInALaterFrame) {
  ShareContent text;
  text.SetText("hi");
  text.SetShareType(ContentType::Text);
  EXPECT_EQ(share->ShareContent(PlatformType::WeChat, text), 1);
  EXPECT_EQ(share->ShareContent(PlatformType::QQ, text), 2);
  EXPECT_TRUE(answers.empty());
  StepFrames(1);
  EXPECT_EQ(answers, (std::vector<std::string>{"1 1 22 {}", "2 1 24 {}"}));
  // Two more frames must not deliver an answer a second time.
  StepFrames(2);
  EXPECT_EQ(answers.size(), 2u);
  auto requests = ShareSDK::Control::Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].appKey, "k1");
  EXPECT_EQ(requests[1].content.text, "hi");
}

// The reply is raised on a worker thread, but the handler must still run on the main thread,
// because game code behind it touches engine objects. Cancel appears as state 3 and WeChatMoments
// as platform 23.
TEST_F(StandInsTest, RepliesFromAWorkerThreadReachTheHandlerOnTheMainThread) {
  ShareSDK::Reply r;
  r.state = ResponseState::Cancel;
  r.onWorkerThread = true;
  ShareSDK::Control::SetReply(ShareOp::Share, r);
  share->ShareContent(PlatformType::WeChatMoments, ShareContent());
  StepFrames(1);
  EXPECT_EQ(answers, std::vector<std::string>{"1 3 23 {}"});
  EXPECT_TRUE(onMain);
}

TEST_F(StandInsTest, ThrowingRequestGetsNoIdAndNoAnswer) {
  ShareSDK::Reply r;
  r.throwOnRequest = true;
  ShareSDK::Control::SetReply(ShareOp::Share, r);
  EXPECT_THROW(share->ShareContent(PlatformType::WeChat, ShareContent()), std::runtime_error);
  StepFrames(1);
  EXPECT_TRUE(answers.empty());
  // The exception comes before the request is recorded, so a refused call leaves no trace in the
  // list either.
  EXPECT_TRUE(ShareSDK::Control::Requests().empty());
}

// A registry reset drops the app's classes along with everything else, and ResetPhoneStandIns has
// to bring them back before an object of such a class can be made.
TEST_F(StandInsTest, AppJavaClassesComeBackAfterABridgeReset) {
  engine::AndroidJavaRegistry::Reset();
  EXPECT_FALSE(engine::AndroidJavaRegistry::HasClass(AppJavaClasses::kClipboardClass));
  ResetPhoneStandIns();
  engine::AndroidJavaObject tools(AppJavaClasses::kClipboardClass);
  // An empty clipboard answers with no value, which is different from an empty string.
  EXPECT_FALSE(tools.Call<std::optional<std::string>>("getTextFromClipboard"));
  AppJavaClasses::SetClipboard("x");
  EXPECT_EQ(tools.Call<std::optional<std::string>>("getTextFromClipboard"), "x");
  engine::AndroidJavaClass app(engine::AndroidJavaRegistry::kApplicationClass);
  EXPECT_FLOAT_EQ(app.CallStatic<float>("getCurBatteryPercent"), 87.0f);
  // An asset that does not exist gives no value instead of an exception.
  EXPECT_TRUE(app.CallStatic<std::optional<engine::JavaBytes>>("getNativeStreamFromAssets", "none") == std::nullopt);
}

// The login state changes inside the call, while the results wait for the next frame and then
// arrive in call order. That is why IsLogined is already true while the results list is still
// empty.
TEST_F(StandInsTest, ChannelSdkLoginStateAndResults) {
  std::vector<std::string> results;
  ChannelSDK::Init("{}", [&](bool ok, int32_t action, int32_t code, const std::string& result) {
    results.push_back((ok ? "ok " : "fail ") + std::to_string(action) + " " + std::to_string(code) + " " + result);
  });
  ChannelSDK::Control::SetLoginReply({false, 9, "denied"});
  ChannelSDK::Login("{}");
  EXPECT_FALSE(ChannelSDK::IsLogined());
  ChannelSDK::Control::SetLoginReply({true, 1, "welcome"}, "u7");
  ChannelSDK::Login("{}");
  EXPECT_TRUE(ChannelSDK::IsLogined());
  EXPECT_EQ(ChannelSDK::UserId(), "u7");
  ChannelSDK::Logout();
  EXPECT_FALSE(ChannelSDK::IsLogined());
  EXPECT_TRUE(results.empty());
  StepFrames(1);
  // Each line holds the outcome, action, code and text. Login reports as action 1 and logout as
  // action 2, and the last line ends in a blank because logout carries no text.
  EXPECT_EQ(results, (std::vector<std::string>{"fail 1 9 denied", "ok 1 1 welcome", "ok 1 2 "}));
}
