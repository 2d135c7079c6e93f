// Voice rooms through the voice-room agent and its script facade: refusals answered at once,
// SDK replies read by their outcome (missing, not a number, not JSON), the microphone list as a
// table, the room notifications, and joins that cannot overlap.
#include <gtest/gtest.h>

#include "platform/engine/Debug.h"
#include "platform/sdk/VoiceRoomSDK.h"
#include "services/VoiceFixture.h"

using Op = sdk::VoiceRoomSDK::Op;
using sdk::VoiceRoomSDK;

// Follows voice-room requests from the YVCloudVoiceExtendr script functions through
// YVCloudVoiceAgent to a simulated SDK and back. The SDK's replies are JSON texts that arrive on
// the next frame, and the agent turns them into script calls of the form
// 2333|operation|success|value|value. The order is fixed: init, its reply, a join, its reply, and
// only then the other operations. InRoom runs through these steps for tests that start inside a
// room.
class VoiceRoomTest : public VoiceFixture {
 protected:
  void InRoom() {
    Lua("YVCloudVoiceExtendr.init()");
    StepFrames(1);
    Lua("YVCloudVoiceExtendr.JoinRoom('u1', 'r8812')");
    StepFrames(1);
    ASSERT_TRUE(YVCloudVoiceAgent::instance().CheckInRoom());
    // The join's own report is dropped, so a test's list starts with the calls it causes itself.
    ClearCalls();
  }
  static int Count(const std::string& call) {
    int n = 0;
    // Entries are compared whole, so "login:u1|r2" does not match a login to another room.
    for (const auto& c : VoiceRoomSDK::Control::Calls()) n += c == call ? 1 : 0;
    return n;
  }
};

TEST_F(VoiceRoomTest, InitSetsLogLevelsAndIsReadyAfterTheReply) {
  Lua("YVCloudVoiceExtendr.init()");
  // Both log levels are set before the SDK is started, and all three calls are made before any
  // reply exists.
  EXPECT_EQ(VoiceRoomSDK::Control::Calls(), (std::vector<std::string>{"loglevel:0", "enginelog:0", "init:9955134"}));
  Lua("assert(not YVCloudVoiceExtendr.CheckInit())");
  StepFrames(1);
  Lua("assert(YVCloudVoiceExtendr.CheckInit() and not YVCloudVoiceExtendr.CheckInRoom())");
  EXPECT_TRUE(Calls().empty());
}

TEST_F(VoiceRoomTest, AnInitReplyThatIsNoSuccessLeavesTheAgentUninitialised) {
  // The keys "result " and "msg " end in a space, and the agent reads them in that form. The four
  // replies are an error code, a missing outcome, broken JSON and an empty text.
  for (const char* reply : {R"({"result ":3,"msg ":17})", R"({"msg ":0})", "not json {", ""}) {
    YVCloudVoiceAgent::Reset();
    VoiceRoomSDK::Control::SetReply(Op::Init, std::string(reply));
    YVCloudVoiceExtendr::init();
    StepFrames(1);
    EXPECT_FALSE(YVCloudVoiceExtendr::CheckInit()) << reply;
  }
  EXPECT_TRUE(engine::Debug::RecentContains("YVCloudVoiceAgent Init result:3,error:17", engine::LogType::Error));
}

TEST_F(VoiceRoomTest, RefusedRequestsAnswerAtOnceWithoutTheSdk) {
  Lua(R"(
    YVCloudVoiceExtendr.JoinRoom('u1', 'r1')
    YVCloudVoiceExtendr.ExitRoom()
    YVCloudVoiceExtendr.ChatMic(false)
    YVCloudVoiceExtendr.ChatMic(true)
    YVCloudVoiceExtendr.PausePlayAudio(true)
    YVCloudVoiceExtendr.PausePlayAudio(false)
    YVCloudVoiceExtendr.PausePlayAudioWithUserId('u2')
    YVCloudVoiceExtendr.StartPlayAudioWithUserId('u2')
    YVCloudVoiceExtendr.MicQueryList()
  )");
  // Nine requests give eight answers: MicQueryList is refused silently. The operations on one user
  // hand the user id back as the fourth field, so the script knows whom the refusal concerns.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"2333|1|false|0|0", "2333|2|false|0|0", "2333|4|false|0|0",
                                               "2333|3|false|0|0", "2333|7|false|0|0", "2333|8|false|0|0",
                                               "2333|9|false|u2|0", "2333|10|false|u2|0"}));
  EXPECT_TRUE(VoiceRoomSDK::Control::Calls().empty());
  StepFrames(1);
  // The count is unchanged after a frame, so no refusal is answered a second time later.
  EXPECT_EQ(Calls().size(), 8u);
}

TEST_F(VoiceRoomTest, InARoomEveryOperationReachesTheSdk) {
  InRoom();
  Lua(R"(
    YVCloudVoiceExtendr.ChatMic(true)
    YVCloudVoiceExtendr.PausePlayAudio(true)
    YVCloudVoiceExtendr.PausePlayAudio(false)
    YVCloudVoiceExtendr.PausePlayAudioWithUserId('u2')
    YVCloudVoiceExtendr.StartPlayAudioWithUserId('u2')
    YVCloudVoiceExtendr.JoinRoom('u1', 'r2')
  )");
  // The pause and resume operations answer true at once, and the second join is refused at once
  // because a room is already open. The microphone request was sent first but waits for the SDK,
  // so its answer is last.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"2333|7|true|0|0", "2333|8|true|0|0", "2333|9|true|u2|0",
                                               "2333|10|true|u2|0", "2333|1|false|0|0"}));
  StepFrames(1);
  EXPECT_EQ(Calls().back(), "2333|3|true|0|0");
  for (const char* call : {"mic:on", "pauseall", "resumeall", "pause:u2", "resume:u2"})
    EXPECT_EQ(Count(call), 1) << call;
  EXPECT_EQ(Count("login:u1|r2"), 0);
  ClearCalls();
  Lua("YVCloudVoiceExtendr.ExitRoom()");
  StepFrames(1);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"2333|2|true|0|0"}));
  // Leaving a room does not undo init, so another join needs no new start.
  Lua("assert(not YVCloudVoiceExtendr.CheckInRoom() and YVCloudVoiceExtendr.CheckInit())");
}

// Only an integer outcome of 0 is a success; a reply that is not JSON still answers the script.
TEST_F(VoiceRoomTest, JoinRepliesAreReadByTheirOutcome) {
  struct Case {
    const char* reply;
    bool joined;
  } cases[] = {{R"({"result ":0,"msg ":0})", true},
               {R"({"result ":0})", true},
               {R"({"msg ":0})", false},
               {R"({"result":0})", false},
               {R"({"result ":"0"})", false},
               {R"({"result ":0.5})", false},
               {R"({"result ":null})", false},
               {R"({"result ":2,"msg ":40})", false},
               {"{}", false},
               {"", false},
               {"<html>busy</html>", false},
               {"[0]", false}};
  for (const auto& c : cases) {
    // The agent and the SDK are both reset, so a case that joined cannot make the next join look
    // refused for being in a room already.
    YVCloudVoiceAgent::Reset();
    VoiceRoomSDK::Control::Reset();
    YVCloudVoiceExtendr::init();
    StepFrames(1);
    ASSERT_TRUE(YVCloudVoiceExtendr::CheckInit());
    // The login reply is set after the SDK's reset, and init has already had its normal reply, so
    // only the join meets it.
    VoiceRoomSDK::Control::SetReply(Op::Login, std::string(c.reply));
    ClearCalls();
    YVCloudVoiceExtendr::JoinRoom("u1", "r1");
    StepFrames(1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{std::string("2333|1|") + (c.joined ? "true" : "false") + "|0|0"}))
        << c.reply;
    // The outcome must be the integer 0 under the key "result ". Converting would let 0.5, "0" or
    // null pass as 0, so these have to count as failures.
    EXPECT_EQ(YVCloudVoiceExtendr::CheckInRoom(), c.joined) << c.reply;
    // The pending mark is cleared after bad replies too; left standing, it would have every later
    // join refused.
    EXPECT_FALSE(YVCloudVoiceAgent::instance().joinPending()) << c.reply;
  }
  EXPECT_TRUE(engine::Debug::RecentContains("YVCloudVoiceAgent JoinRoom result:2,error:40", engine::LogType::Error));
}

TEST_F(VoiceRoomTest, AJoinWhileOneIsPendingIsRefused) {
  Lua("YVCloudVoiceExtendr.init()");
  StepFrames(1);
  Lua("YVCloudVoiceExtendr.JoinRoom('u1', 'r1'); YVCloudVoiceExtendr.JoinRoom('u1', 'r2')");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"2333|1|false|0|0"}));
  StepFrames(1);
  // The first false belongs to the second join, refused at once, and the true to the first join a
  // frame later. The reports carry no room, so the SDK's list below has to tell which one was
  // sent.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"2333|1|false|0|0", "2333|1|true|0|0"}));
  EXPECT_EQ(Count("login:u1|r1"), 1);
  EXPECT_EQ(Count("login:u1|r2"), 0);
}

TEST_F(VoiceRoomTest, FailedExitAndMicRepliesAnswerFalse) {
  InRoom();
  VoiceRoomSDK::Control::SetReply(Op::ChatMic, std::string(R"({"result ":5,"msg ":1})"));
  VoiceRoomSDK::Control::SetReply(Op::Logout, std::string("garbage"));
  Lua("YVCloudVoiceExtendr.ChatMic(false); YVCloudVoiceExtendr.ExitRoom()");
  StepFrames(1);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"2333|4|false|0|0", "2333|2|false|0|0"}));
  // A failed exit leaves the agent in the room, so the script can try to leave again.
  EXPECT_TRUE(YVCloudVoiceExtendr::CheckInRoom());
  EXPECT_TRUE(engine::Debug::RecentContains("YVCloudVoiceAgent ChatMic result:5,error:1", engine::LogType::Error));
}

TEST_F(VoiceRoomTest, TheMicrophoneListArrivesAsATableFromZero) {
  InRoom();
  VoiceRoomSDK::Control::SetMicUsers({"u2", "u3"});
  // u1 turns the microphone on first, and the default reply then lists u1 ahead of the two users
  // set above.
  Lua("YVCloudVoiceExtendr.ChatMic(true)");
  StepFrames(1);
  ClearCalls();
  struct Case {
    std::optional<std::string> reply;
    const char* call;
  } cases[] = {{std::nullopt, "2333|11|{0=u1,1=u2,2=u3}|0|0"},
               {std::string(R"({"result ":0,"userMicInfos":[]})"), "2333|11|{}|0|0"},
               {std::string(R"({"result ":0})"), "2333|11|{}|0|0"},
               {std::string(""), "2333|11|{}|0|0"},
               {std::string(R"({"userMicInfos":[{"userId":"a"},{"name":"b"}]})"), "2333|11|{0=a,1=}|0|0"},
               {std::string("not json {"), "2333|11|false|0|0"}};
  // Numbering starts at 0, not at Lua's usual 1. A missing list or an empty reply gives an empty
  // table, while text that is not JSON gives false, so a script can tell nobody from a failed
  // query. An entry without "userId" keeps its place as an empty name.
  for (const auto& c : cases) {
    VoiceRoomSDK::Control::SetReply(Op::MicList, c.reply);
    ClearCalls();
    Lua("YVCloudVoiceExtendr.MicQueryList()");
    EXPECT_TRUE(Calls().empty());
    StepFrames(1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{c.call})) << c.reply.value_or("(default)");
  }
}

TEST_F(VoiceRoomTest, RoomNotificationsReachTheScriptsOnceAfterRepeatedInit) {
  Lua("YVCloudVoiceExtendr.init(); YVCloudVoiceExtendr.init()");
  // The second init comes before the first reply, yet each notification has one handler; with two,
  // scripts would hear of every event twice.
  EXPECT_EQ(VoiceRoomSDK::Control::notifyHandlers(VoiceRoomSDK::kNotifyLogin), 1);
  EXPECT_EQ(VoiceRoomSDK::Control::notifyHandlers(VoiceRoomSDK::kNotifyLogout), 1);
  StepFrames(1);
  VoiceRoomSDK::Control::RaiseNotify(VoiceRoomSDK::kNotifyLogin, R"({"userId":"u9","roomId":"r8812"})");
  VoiceRoomSDK::Control::RaiseNotify(VoiceRoomSDK::kNotifyLogout, R"({"roomId":"r8812"})");
  // A notification that is not JSON is dropped: three are raised and two reach the scripts.
  VoiceRoomSDK::Control::RaiseNotify(VoiceRoomSDK::kNotifyLogout, "no json {");
  EXPECT_TRUE(Calls().empty());
  StepFrames(1);
  // Code 5 reports a login and 6 a logout. The logout had no "userId", so that field is empty and
  // the room stays in its own position.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"2333|5|true|u9|r8812", "2333|6|true||r8812"}));
}
