// The location, voice-message and voice-room SDK stand-ins on their own: what they check of
// their callers, the files they write, answers on the main thread in the next frame, playback
// on the engine clock, the reply texts and notifications, and resets dropping answers in flight.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/engine/AndroidJava.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/sdk/AMapLocationSDK.h"
#include "platform/sdk/ChannelSDK.h"
#include "platform/sdk/VoiceMessageSDK.h"
#include "platform/sdk/VoiceRoomSDK.h"
#include "support/PlayerFixture.h"

namespace fs = std::filesystem;
using namespace sdk;

class VoiceLocationStandInsTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    engine::AndroidJavaRegistry::Reset();
    ResetPhoneStandIns();
  }
  void TearDown() override {
    PlayerFixture::TearDown();
    ResetPhoneStandIns();
  }
  std::vector<std::string> answers;
  bool onMain = true;
  // Any callback that arrives off the main thread turns onMain false for the rest of the test.
  void Note(std::string a) {
    onMain = onMain && engine::Debug::IsMainThread();
    answers.push_back(std::move(a));
  }
};

TEST_F(VoiceLocationStandInsTest, TheLocationClassesCheckWhatTheyAreGiven) {
  using engine::AndroidJavaException;
  using engine::AndroidJavaObject;
  // The client class needs the activity as an argument, so making one without it throws. The cast
  // to void only marks the unused result as intended.
  EXPECT_THROW((void)AndroidJavaObject(AMapLocationSDK::kClientClass), AndroidJavaException);
  AndroidJavaObject helper(AMapLocationSDK::kHelperClass);
  AndroidJavaObject option(AMapLocationSDK::kOptionClass);
  EXPECT_THROW(helper.Call("onceLocation", std::string("not an option")), AndroidJavaException);
  // The interval is missing here, and the helper refuses the call instead of assuming a value.
  EXPECT_THROW(helper.Call("interval", option), AndroidJavaException);
  // The value is passed as int64_t because the argument's C++ type matters to the bridge; it is
  // read back below with the same type.
  helper.Call("interval", option, int64_t{5000});
  helper.Call("needAddress", option);
  EXPECT_EQ(option.Get<int64_t>("interval"), 5000);
  // After the helper's needAddress call the option's flag reads false, whatever the method's name
  // suggests.
  EXPECT_FALSE(option.Get<bool>("needAddress"));
  // The two calls that threw are not in the list: only accepted calls are recorded.
  EXPECT_EQ(AMapLocationSDK::Control::HelperCalls(), (std::vector<std::string>{"interval:5000", "needAddress"}));

  // A client without a listener starts and never answers; with one it answers on the SDK's
  // own thread, before startLocation returns.
  auto activity = engine::AndroidJavaClass(engine::AndroidJavaRegistry::kPlayerClass)
                      .GetStatic<AndroidJavaObject>("currentActivity");
  AndroidJavaObject client(AMapLocationSDK::kClientClass, activity);
  client.Call("startLocation");
  EXPECT_EQ(AMapLocationSDK::Control::raised(), 0);
  AMapLocationSDK::Reply r;
  r.outcome = AMapLocationSDK::Outcome::Error;
  r.errorCode = 4;
  r.errorInfo = "network";
  AMapLocationSDK::Control::SetReply(r);
  auto listener = std::make_shared<engine::AndroidJavaProxy>(AMapLocationSDK::kListenerInterface);
  bool onSdkThread = false;
  AndroidJavaObject got;
  // The lambda writes to locals of the test without a lock. This works because the answer comes
  // before startLocation returns, so the test thread reads them only afterwards.
  listener->On("onLocationChanged", [&](const engine::JavaArgs& args) {
    onSdkThread = !engine::Debug::IsMainThread();
    got = engine::JavaCast<AndroidJavaObject>::From(args[0], "location");
    return engine::JavaValue();
  });
  client.Call("setLocationListener", listener);
  client.Call("startLocation");
  EXPECT_TRUE(onSdkThread);
  ASSERT_FALSE(got.isNull());
  EXPECT_EQ(got.Call<int32_t>("getErrorCode"), 4);
  EXPECT_EQ(got.Call<std::string>("getErrorInfo"), "network");
  // An error answer still carries a location object, with zero coordinates and empty address
  // texts, so callers have to look at the error code first.
  EXPECT_EQ(got.Call<double>("getLatitude"), 0.0);
  EXPECT_EQ(got.Call<std::string>("getCity"), "");
}

// The file, the reported length and the upload address must agree with each other, and each way of
// failing must answer with -1 instead of staying silent.
TEST_F(VoiceLocationStandInsTest, RecordingsAreAmrFilesOfTheirLength) {
  const std::string path = persistentPath() + "/a.amr";
  EXPECT_EQ(VoiceMessageSDK::RecordStart(path, 2, ""), 0);
  // A second start during a recording fails, and the first recording goes on undisturbed: its 400
  // ms are reported below.
  EXPECT_EQ(VoiceMessageSDK::RecordStart(path, 2, ""), VoiceMessageSDK::kFailed);
  AdvanceSeconds(0.4);
  // Stopping with true gives two answers, first the file with its length in milliseconds and then
  // the address it was uploaded to.
  VoiceMessageSDK::RecordStop(
      true,
      [&](int32_t result, const std::string& p, int32_t ms) {
        Note(std::to_string(result) + " " + p + " " + std::to_string(ms));
      },
      [&](int32_t result, const std::string& url, const std::string&) { Note(std::to_string(result) + " " + url); });
  EXPECT_TRUE(answers.empty());
  StepFrames(1);
  EXPECT_EQ(answers, (std::vector<std::string>{"0 " + path + " 400", "0 https://voice.sim/upload/a.amr"}));
  EXPECT_TRUE(onMain);
  // AMR frames last 20 ms, so 400 ms make 20 frames of 32 bytes each. With the 6-byte header that
  // is 646 bytes.
  EXPECT_EQ(fs::file_size(path), 6u + 20u * 32u);
  EXPECT_EQ(ReadFile(path).substr(0, 6), "#!AMR\n");
  // A download of the uploaded address brings the same bytes; without a recording the stop fails.
  VoiceMessageSDK::Download(
      "https://voice.sim/upload/a.amr", persistentPath() + "/b.amr", "b",
      [&](int32_t result, const std::string&, const std::string& ext) { Note(std::to_string(result) + " " + ext); });
  // No recording is running any more, so this stop has nothing to save and reports -1. It was
  // called after the download, so its answer is the last one.
  VoiceMessageSDK::RecordStop(false,
                              [&](int32_t result, const std::string&, int32_t) { Note(std::to_string(result)); });
  StepFrames(1);
  EXPECT_EQ(ReadFile(persistentPath() + "/b.amr"), ReadFile(path));
  EXPECT_EQ(answers.back(), "-1");
  // A folder that is not there cannot take the file.
  VoiceMessageSDK::Download(
      "u", persistentPath() + "/no/c.amr", "c",
      [&](int32_t result, const std::string&, const std::string&) { Note("download " + std::to_string(result)); });
  StepFrames(1);
  EXPECT_EQ(answers.back(), "download -1");
}

// Result 0 means the clip played to its end, and 1 means it was cut short by a newer clip or by
// StopPlay.
TEST_F(VoiceLocationStandInsTest, PlaybackEndsOnTheEngineClockOrWhenStopped) {
  VoiceMessageSDK::Control::SetPlayDurationMs(500);
  auto play = [&](const std::string& name) {
    VoiceMessageSDK::Play("https://voice.sim/" + name, persistentPath() + "/" + name + ".amr", name,
                          [&, name](int32_t result, const std::string&, const std::string&) {
                            Note(name + " " + std::to_string(result));
                          });
  };
  play("one");
  // At 0.45 s the 500 ms clip is still playing; the further 0.1 s takes the clock to 0.55 s and
  // past its end.
  AdvanceSeconds(0.45);
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(VoiceMessageSDK::Control::playing());
  AdvanceSeconds(0.1);
  StepFrames(1);
  EXPECT_EQ(answers, (std::vector<std::string>{"one 0"}));
  play("two");
  play("three");  // a newer playback ends the older one
  VoiceMessageSDK::StopPlay();
  StepFrames(1);
  EXPECT_EQ(answers, (std::vector<std::string>{"one 0", "two 1", "three 1"}));
  // Waiting longer than a full clip shows that the two stopped playbacks do not answer again when
  // their natural end passes.
  AdvanceSeconds(1);
  EXPECT_EQ(answers.size(), 3u);
  EXPECT_TRUE(onMain);
  // A reset drops what is still on its way.
  play("four");
  VoiceMessageSDK::StopPlay();
  // StopPlay has already put the answer for "four" on its way, so the reset has something to drop
  // and the count stays at 3.
  VoiceMessageSDK::Control::Reset();
  StepFrames(2);
  EXPECT_EQ(answers.size(), 3u);
}

// Five calls are made but only four are noted, since the ChatMic handler discards its text. The
// answers come in call order, so the indexes below match init, login, microphone list and logout.
TEST_F(VoiceLocationStandInsTest, VoiceRoomRepliesCarryTheOutcomeKeysWithTheirBlank) {
  VoiceRoomSDK::Init(0, "app", 0, [&](const std::string& json) { Note(json); });
  VoiceRoomSDK::LoginRoom("u1", "r1", [&](const std::string& json) { Note(json); });
  // Opening the microphone after the login puts the user u1 in the list ahead of u7, who is added
  // by the test.
  VoiceRoomSDK::ChatMic(true, [&](const std::string&) {});
  VoiceRoomSDK::Control::SetMicUsers({"u7"});
  VoiceRoomSDK::QueryMicList([&](const std::string& json) { Note(json); });
  // A reply set by the test is passed on as it stands, even though it is not JSON, so that callers
  // can be tried with text they cannot parse.
  VoiceRoomSDK::Control::SetReply(VoiceRoomSDK::Op::Logout, std::string("<busy>"));
  VoiceRoomSDK::LogoutRoom([&](const std::string& json) { Note(json); });
  EXPECT_TRUE(answers.empty());
  StepFrames(1);
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_TRUE(onMain);
  auto init = nlohmann::json::parse(answers[0]);
  // The blank at the end of the key is part of the format, and code that looks up "result" without
  // it would find nothing.
  EXPECT_EQ(init["result "], 0);
  EXPECT_EQ(init["msg "], 0);
  EXPECT_EQ(nlohmann::json::parse(answers[1])["roomId"], "r1");
  EXPECT_EQ(nlohmann::json::parse(answers[2])["userMicInfos"].dump(), R"([{"userId":"u1"},{"userId":"u7"}])");
  EXPECT_EQ(answers[3], "<busy>");
  // Notifications go to the handlers of their number only.
  EXPECT_EQ(VoiceRoomSDK::AddNotify(99, [](const std::string&) {}), 0);
  const int32_t id =
      VoiceRoomSDK::AddNotify(VoiceRoomSDK::kNotifyLogin, [&](const std::string& j) { Note("in " + j); });
  VoiceRoomSDK::AddNotify(VoiceRoomSDK::kNotifyLogout, [&](const std::string& j) { Note("out " + j); });
  VoiceRoomSDK::Control::RaiseNotify(VoiceRoomSDK::kNotifyLogout, "x");
  // The login handler is removed before its notification is raised, so "y" reaches nobody. The
  // logout handler still gets "x", which makes five answers in all.
  VoiceRoomSDK::RemoveNotify(id);
  VoiceRoomSDK::Control::RaiseNotify(VoiceRoomSDK::kNotifyLogin, "y");
  StepFrames(1);
  EXPECT_EQ(answers.back(), "out x");
  EXPECT_EQ(answers.size(), 5u);
}
