// Login and share from the scripts through the share SDK stand-in, with every answer the SDK
// can give, as the scripts receive them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/engine/Camera.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Screen.h"
#include "services/PhoneFixture.h"
#include "ui/CaptureHelp.h"

using sdk::ResponseState;
using sdk::ShareOp;
using sdk::ShareSDK;

// Runs login and share calls from Lua, steps frames so that the SDK's answers arrive, and compares
// the recorded script calls with expected text. A recorded call starts with its number (36
// authorisation, 25 login, 26 share, 30 background capture). In 36 and 26 the state follows: 1
// success, 2 failure, 3 cancelled. A reply is set before the request it answers. Calls and
// requests pile up separately within a test, and ClearCalls empties only the calls.
class ShareLoginTest : public PhoneFixture {
 protected:
  // Sets only the state and leaves the rest of the reply at its defaults; tests that need data, a
  // throw or a held answer fill in a Reply themselves.
  static void Reply(ShareOp op, ResponseState state) {
    ShareSDK::Reply r;
    r.state = state;
    ShareSDK::Control::SetReply(op, r);
  }
  // ASSERT macros cannot be used in a function that returns a value, so an empty list is reported
  // by EXPECT and an empty record is returned instead of calling back() on nothing.
  static ShareSDK::RequestRecord LastRequest() {
    auto all = ShareSDK::Control::Requests();
    EXPECT_FALSE(all.empty());
    return all.empty() ? ShareSDK::RequestRecord{} : all.back();
  }
};

TEST_F(ShareLoginTest, WeChatLoginSendsAuthorisationThenUserInfoAndLogsOnlyKeys) {
  Lua("SDKExtend.WechatLogin(22)");
  EXPECT_TRUE(Calls().empty());  // answers come in a later frame
  // Login takes two frames: the first delivers the authorisation answer, which sends the user info
  // request, and the second delivers that answer as call 25.
  StepFrames(1);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0], "36|1|{}");
  StepFrames(1);
  auto calls = Calls();
  ASSERT_EQ(calls.size(), 2u);
  // rfind with position 0 matches only at the start, so this is a test for the prefix.
  EXPECT_EQ(calls[1].rfind("25|{", 0), 0u) << calls[1];
  EXPECT_NE(calls[1].find("\"openid\":\"o-demo-0001\""), std::string::npos);
  EXPECT_NE(calls[1].find("\"access_token\":\"at-demo-0001\""), std::string::npos);
  auto requests = ShareSDK::Control::Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].op, ShareOp::Authorize);
  EXPECT_EQ(requests[1].op, ShareOp::GetUserInfo);
  EXPECT_EQ(requests[1].platform, sdk::PlatformType::WeChat);
  // The ids and tokens never reach the log; the keys do.
  for (const auto& e : engine::Debug::Recent()) {
    EXPECT_EQ(e.message.find("o-demo-0001"), std::string::npos) << e.message;
    EXPECT_EQ(e.message.find("at-demo-0001"), std::string::npos) << e.message;
    EXPECT_EQ(e.message.find("rt-demo-0001"), std::string::npos) << e.message;
  }
  EXPECT_TRUE(engine::Debug::RecentContains("openid, nickname", engine::LogType::Log));
}

TEST_F(ShareLoginTest, UserInfoGoesOutByPlatform) {
  struct Case {
    int platform;
    const char* tail;  // what follows the JSON text; null: no call 25
  } cases[] = {{22, ""}, {10, "|10"}, {14, "|14"}, {24, nullptr}, {23, nullptr}};
  // Platform 22 gets the bare JSON, 10 and 14 get their number appended, and 24 and 23 get no
  // login call although their authorisation succeeds.
  for (const auto& c : cases) {
    ClearCalls();
    Lua("SDKExtend.WechatLogin(" + std::to_string(c.platform) + ")");
    StepFrames(2);
    auto calls = Calls();
    // Only the authorisation call is common to all rows; the exact count is checked below,
    // according to the tail.
    ASSERT_GE(calls.size(), 1u) << c.platform;
    EXPECT_EQ(calls[0], "36|1|{}");
    if (c.tail == nullptr) {
      EXPECT_EQ(calls.size(), 1u) << c.platform;
      continue;
    }
    ASSERT_EQ(calls.size(), 2u) << c.platform;
    const std::string& login = calls[1];
    EXPECT_EQ(login.rfind("25|{", 0), 0u);
    // Compares the tail together with the closing brace before it: for "|10" the last four
    // characters must be "}|10", for an empty tail the last one must be "}".
    EXPECT_EQ(login.substr(login.size() - std::string(c.tail).size() - 1), std::string("}") + c.tail) << login;
  }
}

TEST_F(ShareLoginTest, FailedOrCancelledAuthorisationAsksNoUserInfo) {
  Reply(ShareOp::Authorize, ResponseState::Fail);
  Lua("SDKExtend.WechatLogin(22)");
  // A full login needs two frames, so three leave time for a wrongly sent user info request to
  // show up.
  StepFrames(3);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0], "36|2|{msg=simulated failure,stack=sdk.SimulatedError at share.Platform.request}");
  EXPECT_TRUE(engine::Debug::RecentContains(
      "fail! throwable stack = sdk.SimulatedError at share.Platform.request; error msg = simulated failure",
      engine::LogType::Error));
  Reply(ShareOp::Authorize, ResponseState::Cancel);
  ClearCalls();
  Lua("SDKExtend.WechatLogin(22)");
  StepFrames(3);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0], "36|3|{}");
  EXPECT_EQ(ShareSDK::Control::Requests().size(), 2u);  // two authorisations, no user info
}

TEST_F(ShareLoginTest, FailedUserInfoIsPrintedAndSendsNoLogin) {
  Reply(ShareOp::GetUserInfo, ResponseState::Fail);
  Lua("SDKExtend.WechatLogin(22)");
  StepFrames(3);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0], "36|1|{}");
  // The scripts hear nothing of this failure: they have a successful call 36, no call 25 follows,
  // and the reason is only in the log.
  EXPECT_TRUE(engine::Debug::RecentContains("fail! throwable stack = ", engine::LogType::Error));
}

TEST_F(ShareLoginTest, LoginThatCannotStartAnswersAtOnceWithAFailure) {
  ShareSDK::Reply r;
  // The request itself throws, so there is no later answer to wait for. The failure is sent within
  // the Lua call, before any frame is stepped, with the exception's text as msg and no stack.
  r.throwOnRequest = true;
  ShareSDK::Control::SetReply(ShareOp::Authorize, r);
  Lua("SDKExtend.WechatLogin(22)");
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0], "36|2|{msg=share SDK: request refused by the platform}");
}

TEST_F(ShareLoginTest, TextWebAndImageSharesBuildTheirContent) {
  Lua("SDKExtend.WeChatTextShare(22, 'Room 8', 'Join me')");
  // A request is recorded as soon as it is made, so it can be read before a frame is stepped; only
  // the answer needs one.
  auto r = LastRequest();
  EXPECT_EQ(r.op, ShareOp::Share);
  EXPECT_EQ(r.content.type, sdk::ContentType::Text);
  EXPECT_EQ(r.content.title, "Room 8");
  EXPECT_EQ(r.content.text, "Join me");
  StepFrames(1);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0], "26|1|22|{}");

  Lua("SDKExtend.WeChatWebShare(23, 'T', 'X', 'https://game.example/r/8', 'https://game.example/icon.png')");
  r = LastRequest();
  EXPECT_EQ(r.platform, sdk::PlatformType::WeChatMoments);
  EXPECT_EQ(r.content.type, sdk::ContentType::Webpage);
  EXPECT_EQ(r.content.url, "https://game.example/r/8");
  EXPECT_EQ(r.content.imageUrl, "https://game.example/icon.png");
  // A picture is given either as a web address or as a local path, and the other field stays
  // empty. The image share below checks the opposite case.
  EXPECT_EQ(r.content.imagePath, "");

  const std::string local = persistentPath() + "/shareImg/room/win.jpg";
  Lua("SDKExtend.WechatImageShare(22, '" + local + "')");
  r = LastRequest();
  EXPECT_EQ(r.content.type, sdk::ContentType::Image);
  EXPECT_EQ(r.content.imagePath, local);
  EXPECT_EQ(r.content.imageUrl, "");
  // Only the lower-case scheme name counts as a web address.
  Lua("SDKExtend.WechatImageShare(22, 'HTTP://x/y.png')");
  EXPECT_EQ(LastRequest().content.imagePath, "HTTP://x/y.png");
}

TEST_F(ShareLoginTest, ShareResultsCarryStatePlatformAndTable) {
  ShareSDK::Reply r;
  r.state = ResponseState::Fail;
  r.data = sdk::Table{{"msg", "not installed"}, {"code", 208}};
  ShareSDK::Control::SetReply(ShareOp::Share, r);
  Lua("SDKExtend.WeChatTextShare(22, 'a', 'b')");
  StepFrames(1);
  ASSERT_EQ(Calls().size(), 1u);
  // Failure, platform 22, then the table: code is written before msg although the table was built
  // the other way round.
  EXPECT_EQ(Calls()[0], "26|2|22|{code=208,msg=not installed}");
  EXPECT_TRUE(engine::Debug::RecentContains("share result msg = not installed", engine::LogType::Log));
  r.state = ResponseState::Cancel;
  // The same Reply is used again, so its data is emptied to keep the old msg out of the cancelled
  // answer.
  r.data = sdk::Table::object();
  ShareSDK::Control::SetReply(ShareOp::Share, r);
  ClearCalls();
  Lua("SDKExtend.WeChatTextShare(24, 'a', 'b')");
  StepFrames(1);
  EXPECT_EQ(Calls(), std::vector<std::string>{"26|3|24|{}"});
}

TEST_F(ShareLoginTest, NamedSharePicturesStayInTheShareFolder) {
  // This form takes no platform and goes to Moments, while the Wect form is told its platform.
  // Both build shareImg, folder, name and ".jpg" under the persistent path.
  Lua("SDKExtend.ShareScreenByNameMom('room', 'win')");
  auto r = LastRequest();
  EXPECT_EQ(r.platform, sdk::PlatformType::WeChatMoments);
  EXPECT_EQ(r.content.type, sdk::ContentType::Image);
  EXPECT_EQ(r.content.imagePath, persistentPath() + "/shareImg/room/win.jpg");
  Lua("SDKExtend.ShareScreenByNameWect('hall', 'rank', 22)");
  EXPECT_EQ(LastRequest().content.imagePath, persistentPath() + "/shareImg/hall/rank.jpg");
  EXPECT_EQ(LastRequest().platform, sdk::PlatformType::WeChat);

  // Requests from the shares above are still counted, so the refusals are measured against this
  // number.
  const size_t before = ShareSDK::Control::Requests().size();
  // Each text is a folder and a name as Lua arguments: a parent folder, a name that climbs out, a
  // folder with a slash, and an empty folder. All are answered at once with a failure.
  for (const char* bad : {"'..', 'win'", "'room', '../../../etc/passwd'", "'a/b', 'c'", "'', 'c'"}) {
    ClearCalls();
    Lua(std::string("SDKExtend.ShareScreenByNameWect(") + bad + ", 22)");
    EXPECT_EQ(Calls(), std::vector<std::string>{"26|2|22|{msg=refused picture name}"}) << bad;
  }
  EXPECT_EQ(ShareSDK::Control::Requests().size(), before);
}

TEST_F(ShareLoginTest, ScreenshotShareCapturesTheScreenThenSharesThePicture) {
  engine::Screen::SetResolution(24, 16);
  WriteFile(persistentPath(), "screenshot.jpg", "old picture");
  // Nothing has drawn the screen yet: the share fails and the older picture stays.
  Lua("SDKExtend.WechatScreenShare()");
  StepFrames(3);
  EXPECT_EQ(Calls(), std::vector<std::string>{"26|2|22|{msg=no screen picture}"});
  EXPECT_TRUE(ShareSDK::Control::Requests().empty());
  {
    std::ifstream old(persistentPath() + "/screenshot.jpg");
    std::string text((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "old picture");
  }
  // Once a camera draws the screen, this frame's capture replaces the older picture.
  ClearCalls();
  engine::GameObject::Create("cam")->AddComponent<engine::Camera>();
  // A frame has to be drawn with the camera in place before the share has a screen to capture.
  StepFrames(1);
  Lua("SDKExtend.WechatMonScreenShare()");
  StepFrames(3);
  auto r = LastRequest();
  EXPECT_EQ(r.platform, sdk::PlatformType::WeChatMoments);
  EXPECT_EQ(r.content.type, sdk::ContentType::Image);
  EXPECT_EQ(r.content.imagePath, persistentPath() + "/screenshot.jpg");
  // Binary mode keeps the bytes as they are on platforms where text mode would translate them.
  std::ifstream in(persistentPath() + "/screenshot.jpg", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 4u);
  // Plain char may be signed, in which case the byte 0xFF would read as -1 and never equal 255.
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);  // a JPEG's start-of-image marker
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8);
  // The capture takes frames before the share request goes out, and the answer to that request
  // needs a frame of its own.
  StepFrames(1);
  EXPECT_EQ(Calls(), std::vector<std::string>{"26|1|23|{}"});
}

TEST_F(ShareLoginTest, BackgroundCapturesRenderTheShareCameraAndReportCall30) {
  // Without the camera nothing is captured and no call is made.
  Lua("SDKExtend.StartBackScreen('room', '', 'win')");
  StepFrames(1);
  EXPECT_TRUE(Calls().empty());

  engine::Screen::SetResolution(24, 16);
  // The capture depends on an object with this name: the same script call did nothing before it
  // existed.
  auto* go = engine::GameObject::Create("shareCamera");
  go->AddComponent<engine::Camera>();
  Lua("SDKExtend.StartBackScreen('room', '', 'win')");
  StepFrames(1);
  // Call 30 carries no state or table, so the scripts learn only that a capture was made.
  EXPECT_EQ(Calls(), std::vector<std::string>{"30"});
  EXPECT_TRUE(std::filesystem::is_regular_file(CaptureHelp::CaptureScreenHelp::CapturePath("room", "win")));

  // Names that leave the share folder are refused by the capture helper.
  ClearCalls();
  // The share camera still exists, so the silence comes from the folder name alone. Unlike the
  // named shares, this refusal sends no failure call.
  Lua("SDKExtend.StartBackScreen('..', '', 'win')");
  StepFrames(1);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(ShareLoginTest, HeldAnswersArriveWhenFiredAndNotAfterTheComponentIsGone) {
  ShareSDK::Reply r;
  r.held = true;
  ShareSDK::Control::SetReply(ShareOp::Share, r);
  Lua("SDKExtend.WeChatTextShare(22, 'a', 'b')");
  StepFrames(3);
  EXPECT_TRUE(Calls().empty());
  // FireHeld returns how many held answers it released; the script call still waits for the next
  // frame.
  EXPECT_EQ(ShareSDK::Control::FireHeld(), 1);
  StepFrames(1);
  EXPECT_EQ(Calls(), std::vector<std::string>{"26|1|22|{}"});

  ClearCalls();
  Lua("SDKExtend.WeChatTextShare(22, 'a', 'b')");
  // The component is destroyed while its answer is held. The answer can still be fired, and the
  // count below is 1, but it must not reach the scripts.
  engine::Object::DestroyImmediate(engine::GameObject::Find(ShareUtil::kObjectName));
  EXPECT_EQ(SDKExtend::ShareUtil(), nullptr);
  EXPECT_EQ(ShareSDK::Control::FireHeld(), 1);
  StepFrames(1);
  EXPECT_TRUE(Calls().empty());
  // Without the plug-in the facade answers neutrally.
  Lua("assert(SDKExtend.getBattery() == 1.0 and SDKExtend.CopyFromLocal() == '' and SDKExtend.LocationStatus() == 0)");
}

TEST_F(ShareLoginTest, SecondInitChangesNothing) {
  ShareUtil* first = ShareUtil::Instance();
  Lua("SDKExtend.ShareInit()");
  EXPECT_EQ(ShareUtil::Instance(), first);
  EXPECT_TRUE(engine::Debug::RecentContains("已经初始化", engine::LogType::Log));
  // A second component on the same object would be another receiver for the SDK's answers, so the
  // count has to stay at one.
  EXPECT_EQ(engine::GameObject::Find(ShareUtil::kObjectName)->GetComponents<ShareUtil>().size(), 1u);
}

TEST_F(ShareLoginTest, CallsBeforeTheScriptsRegisteredAreDropped) {
  // With the call manager released, the share is still requested but its answer has no script to
  // go to. It has to be dropped without an exception in the frame that delivers it.
  LuaCallMgr::Release();
  Lua("SDKExtend.WeChatTextShare(22, 'a', 'b')");
  EXPECT_NO_THROW(StepFrames(2));
  EXPECT_TRUE(Calls().empty());
}
