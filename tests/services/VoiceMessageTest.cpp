// Voice messages through the voice-message agent and its script facade: the app id from the SDK
// settings, the voice folders, login, recording and upload, playback ends as call id 2001,
// downloads and plays of known files, and file names that never meet.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/sdk/VoiceMessageSDK.h"
#include "services/VoiceFixture.h"

namespace fs = std::filesystem;
using sdk::VoiceMessageSDK;
using YVoice::YVoiceAgent;

// Runs the voice-message agent, mostly through the YVoiceExtend script functions, against a
// simulated SDK whose Control class sets results and records the calls it gets. Requests return at
// once and their answers arrive on a later frame, so a test sends a request, steps frames and then
// checks the SDK's call list, the log, or what the scripts received. init comes first in nearly
// all tests, because it sets the folders that recordings and downloads go into. Playback also
// needs simulated time to pass before it ends.
class VoiceMessageTest : public VoiceFixture {
 protected:
  std::string Voice(const std::string& rel) const { return persistentPath() + "/voice/" + rel; }
  // The SDK calls that start with `prefix`.
  static std::vector<std::string> SdkCalls(const std::string& prefix) {
    std::vector<std::string> out;
    // rfind with position 0 can match only at the very start. The prefix "stop" therefore finds
    // both "stop" and "stop+upload", which lets a test prove that just one of them was sent.
    for (const auto& c : VoiceMessageSDK::Control::Calls())
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }
};

TEST_F(VoiceMessageTest, InitEmptiesTheVoiceFoldersAndStartsTheSdk) {
  // What an earlier run left behind.
  WriteFile(persistentPath(), "voice/record/old.amr", "#!AMR\n");
  // A file in a subfolder shows that the clearing goes all the way down and is not limited to
  // files at the top level.
  WriteFile(persistentPath(), "voice/download/sub/older.amr", "#!AMR\n");
  Lua("YVoiceExtend.init()");
  EXPECT_TRUE(YVoiceExtend::initialised());
  EXPECT_FALSE(fs::exists(Voice("record/old.amr")));
  EXPECT_FALSE(fs::exists(Voice("download/sub")));
  EXPECT_TRUE(fs::is_directory(Voice("record")));
  EXPECT_TRUE(fs::is_directory(Voice("download")));
  YVoiceAgent* agent = YVoiceAgent::Current();
  ASSERT_NE(agent, nullptr);
  EXPECT_EQ(agent->m_root, persistentPath() + "/voice/");
  EXPECT_EQ(agent->m_recordpath, persistentPath() + "/voice/record/");
  // The recorded call holds the app id and the voice root. Comparing the whole list also proves
  // that init started the SDK exactly once.
  EXPECT_EQ(SdkCalls("init:"), (std::vector<std::string>{"init:3880072|" + persistentPath() + "/voice/"}));
  EXPECT_TRUE(engine::Debug::RecentContains("语音初始化成功...appId=3880072", engine::LogType::Log));
  EXPECT_EQ(agent->gameObject()->scene(), engine::SceneManager::persistentScene());
}

// An id counts only when the whole text is a number in range. "12ab" may not be read as 12, and
// 4294967296, which is 2^32, may not be cut down to 0. Bad JSON and a missing file also end in the
// built-in id.
TEST_F(VoiceMessageTest, TheAppIdComesFromTheSdkSettingsOrFallsBack) {
  struct Case {
    const char* config;
    const char* appId;
  } cases[] = {{R"({"yvoiceId": "1234567"})", "1234567"},
               {R"({"shareAppKey": "k"})", "3880072"},
               {R"({"yvoiceId": "12ab"})", "3880072"},
               {R"({"yvoiceId": "-5"})", "3880072"},
               {R"({"yvoiceId": "4294967296"})", "3880072"},
               {"not json at all {", "3880072"},
               {"", "3880072"}};
  for (const auto& c : cases) {
    // SdkConfig reloads the app settings, so it has to come before init, which takes the id from
    // them.
    SdkConfig(c.config);
    VoiceMessageSDK::Control::Reset();
    YVoiceExtend::Release();
    // A frame passes so that the release is finished before init makes the next agent.
    StepFrames(1);
    YVoiceExtend::init();
    EXPECT_EQ(SdkCalls("init:"), (std::vector<std::string>{std::string("init:") + c.appId + "|" + Voice("")}))
        << c.config;
  }
}

// The failure is written as an ordinary log entry and does not block the agent: the recording that
// follows still reaches the SDK.
TEST_F(VoiceMessageTest, AFailedSdkInitIsOnlyLogged) {
  VoiceMessageSDK::Control::SetInitResult(-3);
  YVoiceExtend::init();
  EXPECT_TRUE(engine::Debug::RecentContains("语音初始化失败...", engine::LogType::Log));
  Lua("YVoiceExtend.recordStart()");
  EXPECT_EQ(SdkCalls("record:").size(), 1u);
}

TEST_F(VoiceMessageTest, LoginTextIsJsonEvenWithQuotesInTheNickname) {
  YVoiceExtend::init();
  Lua(R"(YVoiceExtend.login('say "hi"\\', 9001))");
  auto logins = SdkCalls("login:");
  ASSERT_EQ(logins.size(), 1u);
  // Six is the length of "login:". The JSON text then runs up to the first "}|", and the + 1 keeps
  // its closing brace; what remains are the fixed arguments.
  const std::string rest = logins[0].substr(6);
  const std::string text = rest.substr(0, rest.find("}|") + 1);
  auto json = nlohmann::json::parse(text);
  EXPECT_EQ(json["nickname"], "say \"hi\"\\");
  // The script passes the number 9001, but the JSON carries it as a string.
  EXPECT_EQ(json["uid"], "9001");
  EXPECT_EQ(rest.substr(text.size()), "|100|0x001|0x002|1");
  StepFrames(1);
  EXPECT_TRUE(engine::Debug::RecentContains("登录成功，昵称:say \"hi\"\\,用户ID:9001", engine::LogType::Log));
  VoiceMessageSDK::Control::SetLoginReply(7, "bad token");
  YVoiceExtend::login("x", 1);
  StepFrames(1);
  EXPECT_TRUE(engine::Debug::RecentContains("登录失败，错误消息：bad token", engine::LogType::Log));
  // Neither login outcome is reported to the scripts; both appear in the log only.
  EXPECT_TRUE(Calls().empty());
}

TEST_F(VoiceMessageTest, EndRecordStoresTheFileAndHandsTheUploadToTheScript) {
  YVoiceExtend::init();
  Lua("YVoiceExtend.recordStart()");
  EXPECT_TRUE(VoiceMessageSDK::Control::recording());
  AdvanceSeconds(1.5);
  Lua(R"(uploaded = ""; YVoiceExtend.endRecord(function(url, duration) uploaded = url .. "|" .. duration end))");
  // The handler has not run yet: endRecord only starts the upload, and the answer comes with the
  // next frame.
  EXPECT_TRUE(state->Get<std::string>("uploaded").empty());
  StepFrames(1);
  YVoiceAgent* agent = YVoiceAgent::Current();
  ASSERT_NE(agent, nullptr);
  // m_recordpath already ends in a slash and the stored path has a second one. The file system
  // reads the two as one, but this text comparison has to spell them out.
  EXPECT_EQ(agent->recordPath.rfind(Voice("record//"), 0), 0u) << agent->recordPath;
  EXPECT_TRUE(fs::is_regular_file(agent->recordPath));
  EXPECT_EQ(ReadFile(agent->recordPath).substr(0, 6), "#!AMR\n");
  const std::string name = fs::path(agent->recordPath).filename().string();
  // The address ends in the recorded file's own name, which ties the upload to this recording. The
  // duration is in milliseconds: 1.5 seconds give 1500.
  EXPECT_EQ(state->Get<std::string>("uploaded"), "https://voice.sim/upload/" + name + "|1500");
  EXPECT_EQ(SdkCalls("stop"), (std::vector<std::string>{"stop+upload"}));
  EXPECT_TRUE(Calls().empty());
}

TEST_F(VoiceMessageTest, StopEndsTheRecordingWithoutUpload) {
  YVoiceExtend::init();
  YVoiceExtend::recordStart();
  Lua("YVoiceExtend.stop()");
  StepFrames(1);
  EXPECT_FALSE(VoiceMessageSDK::Control::recording());
  EXPECT_EQ(SdkCalls("stop"), (std::vector<std::string>{"stop"}));
  // stop leaves recordPath empty; the path is stored when a recording is finished through
  // endRecord.
  EXPECT_EQ(YVoiceAgent::Current()->recordPath, "");
}

// Names are the file time and a counter: recordings and downloads within one clock tick get
// files and ids of their own.
TEST_F(VoiceMessageTest, NamesMadeWithinOneTickNeverMeet) {
  YVoiceExtend::init();
  YVoiceExtend::recordStart();
  YVoiceExtend::stop();
  YVoiceExtend::recordStart();
  YVoiceExtend::stop();
  // No frame is stepped between the two recordings, so their names can fall into the same clock
  // tick and the time alone would not tell them apart.
  auto records = SdkCalls("record:");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_NE(records[0], records[1]);
  Lua(R"(
    ids = {}
    for i = 1, 3 do
      YVoiceExtend.donwload('https://voice.sim/m/' .. i, i, function(id, url, pos, ok) ids[#ids + 1] = id end)
    end
  )");
  StepFrames(1);
  auto ids = state->Get<std::vector<std::string>>("ids");
  ASSERT_EQ(ids.size(), 3u);
  // A set drops duplicates, so three entries mean three different ids.
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 3u);
  for (const auto& id : ids) EXPECT_TRUE(fs::is_regular_file(Voice("download//" + id + ".amr"))) << id;
}

// Each play sends two reports: code 4 first, then 5 for success or 6 for failure, with the
// script's position 7 handed back. A failed download and a failed playback look the same to the
// script, and both still send code 4, so a script waiting for it is not left hanging.
TEST_F(VoiceMessageTest, PlaySendsPlayEndThenTheOutcome) {
  YVoiceExtend::init();
  struct Case {
    int32_t downloadResult, playResult;
    const char* outcome;
  } cases[] = {{0, 0, "5"}, {0, 4, "6"}, {-1, 0, "6"}};
  for (const auto& c : cases) {
    VoiceMessageSDK::Control::SetDownloadResult(c.downloadResult);
    VoiceMessageSDK::Control::SetPlayResult(c.playResult);
    ClearCalls();
    Lua("YVoiceExtend.play('https://voice.sim/m/1', 7)");
    // The simulated playback lasts about a second: nothing is reported after 0.9 seconds, and both
    // calls are there after 1.1 and one more frame. A failed download has no playback to wait for,
    // so one frame is enough.
    if (c.downloadResult == 0) {
      AdvanceSeconds(0.9);
      EXPECT_TRUE(Calls().empty());
      AdvanceSeconds(0.2);
      StepFrames(1);
    } else {
      StepFrames(1);
    }
    EXPECT_EQ(Calls(), (std::vector<std::string>{"2001|4|7|false", std::string("2001|") + c.outcome + "|7|false"}))
        << c.outcome;
  }
}

TEST_F(VoiceMessageTest, DownloadAndPlayFileAnswerTheirHandlers) {
  YVoiceExtend::init();
  Lua(R"(
    got = {}
    YVoiceExtend.donwload('https://voice.sim/m/9', 4, function(id, url, pos, ok)
      got[#got + 1] = table.concat({url, pos, tostring(ok)}, "|")
      fileId = id
    end)
  )");
  StepFrames(1);
  // fileId was set by the download's handler, so this part can only run after the frame stepped
  // above.
  Lua(R"(
    YVoiceExtend.playFile(fileId, 'https://voice.sim/m/9', 5, function(pos, ok)
      got[#got + 1] = pos .. "|" .. tostring(ok)
    end)
  )");
  AdvanceSeconds(1.1);
  StepFrames(1);
  EXPECT_EQ(state->Get<std::vector<std::string>>("got"),
            (std::vector<std::string>{"https://voice.sim/m/9|4|true", "5|true"}));
  // A file that is not there and cannot be fetched; a playback stopped before its end.
  VoiceMessageSDK::Control::SetDownloadResult(-1);
  // The unknown id makes playFile fetch from the address it was given. With downloads set to fail,
  // both handlers are told false.
  Lua(R"(
    got = {}
    YVoiceExtend.donwload('https://voice.sim/m/10', 6, function(id, url, pos, ok) got[#got + 1] = pos .. "|" .. tostring(ok) end)
    YVoiceExtend.playFile('no-such-id', 'https://voice.sim/m/10', 8, function(pos, ok) got[#got + 1] = pos .. "|" .. tostring(ok) end)
  )");
  StepFrames(1);
  // Downloads work again and the file is known, so the "9|false" below comes from the stop and not
  // from a failed fetch.
  VoiceMessageSDK::Control::SetDownloadResult(0);
  Lua(R"(
    YVoiceExtend.playFile(fileId, '', 9, function(pos, ok) got[#got + 1] = pos .. "|" .. tostring(ok) end)
    YVoiceExtend.stopPlayFile()
  )");
  StepFrames(1);
  // Each handler has answered exactly once and in the order of the requests; a stopped playback is
  // answered too and not forgotten.
  EXPECT_EQ(state->Get<std::vector<std::string>>("got"), (std::vector<std::string>{"6|false", "8|false", "9|false"}));
  EXPECT_FALSE(VoiceMessageSDK::Control::playing());
}

TEST_F(VoiceMessageTest, TheVolumeNotificationIsLoggedUntilRelease) {
  YVoiceExtend::init();
  VoiceMessageSDK::Control::RaiseVolume(37);
  StepFrames(1);
  EXPECT_TRUE(engine::Debug::RecentContains("ImRecordVolumeNotify:v_volume=37", engine::LogType::Log));
  Lua("YVoiceExtend.Release()");
  EXPECT_FALSE(YVoiceExtend::initialised());
  EXPECT_EQ(SdkCalls("logout"), (std::vector<std::string>{"logout"}));
  // The simulated SDK can still raise the notification after the release, so its absence from the
  // log shows that the agent no longer listens.
  VoiceMessageSDK::Control::RaiseVolume(38);
  StepFrames(1);
  EXPECT_FALSE(engine::Debug::RecentContains("ImRecordVolumeNotify:v_volume=38", engine::LogType::Log));
  EXPECT_EQ(engine::GameObject::Find(YVoiceAgent::kObjectName), nullptr);
}

TEST_F(VoiceMessageTest, AnswersForAReleasedAgentAreDropped) {
  YVoiceExtend::init();
  Lua("YVoiceExtend.donwload('https://voice.sim/m/1', 1, function() error('must not run') end)");
  // The release comes before any frame has passed, so the download's answer is still outstanding
  // when the agent goes.
  YVoiceExtend::Release();
  StepFrames(2);
  // A handler that ran would raise a script error, which could be logged under either type, so
  // both are searched.
  EXPECT_FALSE(engine::Debug::RecentContains("must not run", engine::LogType::Exception));
  EXPECT_FALSE(engine::Debug::RecentContains("must not run", engine::LogType::Error));
}

TEST_F(VoiceMessageTest, FilesRecordedInOneRunAreGoneAfterTheNextStart) {
  YVoiceExtend::init();
  YVoiceExtend::recordStart();
  YVoiceExtend::endRecord([](const std::string&, int32_t) {});
  StepFrames(1);
  // The path is read now because it belongs to the agent released below.
  const std::string recorded = YVoiceAgent::Current()->recordPath;
  // Without this check the test could pass on a file that was never written, since its end only
  // looks for absence.
  ASSERT_TRUE(fs::is_regular_file(recorded));
  YVoiceExtend::Release();
  StepFrames(1);
  // The next start of the app initialises a new agent.
  YVoiceExtend::init();
  EXPECT_FALSE(fs::exists(recorded));
  EXPECT_TRUE(fs::is_directory(Voice("record")));
}

// Before init there is no voice folder: nothing is recorded or fetched (a file named from an
// empty folder would land in the file system's root), and each handler hears of the failure.
TEST_F(VoiceMessageTest, BeforeInitNothingIsRecordedOrFetched) {
  Lua(R"(
    got = {}
    YVoiceExtend.recordStart()
    YVoiceExtend.donwload('https://voice.sim/m/1', 3, function(id, url, pos, ok) got[#got + 1] = pos .. "|" .. tostring(ok) end)
    YVoiceExtend.playFile('1_1', 'https://voice.sim/m/1', 4, function(pos, ok) got[#got + 1] = pos .. "|" .. tostring(ok) end)
  )");
  StepFrames(1);
  EXPECT_FALSE(VoiceMessageSDK::Control::recording());
  EXPECT_TRUE(SdkCalls("record:").empty());
  EXPECT_EQ(state->Get<std::vector<std::string>>("got"), (std::vector<std::string>{"3|false", "4|false"}));
  EXPECT_TRUE(engine::Debug::RecentContains("not initialised", engine::LogType::Error));
}

// A file id is a name inside the download folder; one that would leave it plays nothing.
TEST_F(VoiceMessageTest, PlayFileRefusesIdsThatLeaveTheVoiceFolder) {
  YVoiceExtend::init();
  // This file really exists one level above the download folder, so "../secret" would find
  // something to play. Without it a refusal would look the same as a missing file.
  WriteFile(Voice(""), "secret.amr", "#!AMR\n");
  for (const char* id : {"../secret", "..", "a/b", "a\\b", "", "c:x"}) {
    // ok is cleared on each round so that an earlier answer cannot stand in for this one. The long
    // brackets keep a\b as it is, where a quoted Lua string would read \b as a backspace. The
    // empty address leaves nothing to download instead.
    Lua(std::string("ok = nil; YVoiceExtend.playFile([[") + id + "]], '', 1, function(pos, r) ok = r end)");
    StepFrames(1);
    EXPECT_FALSE(state->Get<bool>("ok")) << id;
    EXPECT_FALSE(VoiceMessageSDK::Control::playing()) << id;
  }
}
