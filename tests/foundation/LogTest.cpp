/*
 * Tests the logging facade and the logger behind it: which messages reach the console at each
 * level, how listeners are called, and which file names may be written. The fixture gives the
 * logger a log folder under the test's persistent path and resets logging before and after each
 * test. Tests that need a logger call Start, which creates it and plugs it into the facade;
 * results are then read from engine::Debug::Recent, from listeners or from the written files.
 * Messages sent straight to engine::Debug reach listeners too, whatever the logger's level. Time
 * stamps in files come from the engine clock, so tests that compare them set it first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/LogTestSupport.h"
#include "foundation/LogUtils.h"
#include "foundation/MurLog.h"
#include "foundation/MurLogThread.h"
#include "platform/engine/Application.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Vector3.h"
#include "support/PlayerFixture.h"

namespace fs = std::filesystem;
using engine::LogType;
using KivUtils::LogUtils;
using KivUtils::LogValue;
using KivUtils::LogValues;
using KivUtils::MurLog;

namespace {

// The date and time are counted as if they were UTC, so the result is already local wall time. The
// eight-hour offset a test passes beside it to SetWallClock does not shift the expected text:
// 13:45:07 is written as 13:45:07.
int64_t LocalMs(std::chrono::year_month_day day, int h, int m, int s) {
  using namespace std::chrono;
  auto t = sys_days(day) + hours(h) + minutes(m) + seconds(s);
  return duration_cast<milliseconds>(t.time_since_epoch()).count();
}

// Counts over the whole recent list, so a test that compares several runs must clear that list
// between them.
int CountOf(LogType type) {
  int n = 0;
  for (const auto& e : engine::Debug::Recent()) n += e.type == type ? 1 : 0;
  return n;
}

// Start is left out of SetUp so that a test can pick the level, set the platform first, or run
// with no logger at all.
class LogTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    // Initialize is ignored while a logger exists, so one left by an earlier test would keep its
    // old level and path.
    logtest::ResetLogging();
    logDir_ = persistentPath() + "/log";
    // The folder must exist beforehand, because WirteFile raises on a missing folder and does not
    // create it.
    fs::create_directories(logDir_);
    // The path is captured by copy, so the provider does not depend on the fixture object's
    // lifetime.
    MurLog::SetLogPathProvider([dir = logDir_] { return dir; });
  }
  void TearDown() override {
    logtest::ResetLogging();
    PlayerFixture::TearDown();
  }
  // A logger on the Linux player: no capture, no upload.
  MurLog* Start(int32_t level, bool develop = false) {
    MurLog::Initialize("http://127.0.0.1:1/none", "tag", "1.0", develop, level,
                       persistentPath() + "/log/clienttrace.txt");
    // Until this call the facade has no target and drops what it is given.
    LogUtils::Register(MurLog::GetLogPlugin());
    return MurLog::Instance();
  }
  std::string logDir_;
};

TEST_F(LogTest, FacadeDoesNothingWithoutALogger) {
  EXPECT_EQ(MurLog::GetLogPlugin(), nullptr);
  LogUtils::Log("a");
  LogUtils::W("b");
  LogUtils::E("c");
  LogUtils::WirteFile("x.txt", "never");
  LogUtils::RegisterLogListener(KivUtils::MakeLogListener([](auto&, auto&, LogType) {}));
  LogUtils::Flush();
  LogUtils::Release();
  EXPECT_TRUE(engine::Debug::Recent().empty());
  EXPECT_FALSE(fs::exists(logDir_ + "/x.txt"));
}

TEST_F(LogTest, MessageTextOfValueLists) {
  const char* nullText = nullptr;
  std::optional<int> none;
  std::optional<int> some = 7;
  struct Case {
    LogValues values;
    std::string text;
  };
  // A null pointer, a null C string and an empty optional all read "null". The separator stands
  // between values only, so an empty list gives an empty text, and 0.1f keeps its short float
  // form.
  const std::vector<Case> cases = {
      {{}, ""},
      {{LogValue("x")}, "x"},
      {{LogValue("x"), LogValue(nullptr)}, "x  ,  null"},
      {{LogValue(nullText), LogValue(none), LogValue(some)}, "null  ,  null  ,  7"},
      {{LogValue(3), LogValue(-2LL), LogValue(1.5), LogValue(0.1f)}, "3  ,  -2  ,  1.5  ,  0.1"},
      {{LogValue(true), LogValue(false), LogValue('c')}, "true  ,  false  ,  c"},
      {{LogValue(std::string("s")), LogValue(std::string_view("v"))}, "s  ,  v"},
      {{LogValue(engine::Vector3(1, 2, 3))}, engine::Vector3(1, 2, 3).ToString()},
  };
  for (const auto& c : cases) EXPECT_EQ(MurLog::Obj2String(c.values), c.text);
  // Pins the separator's width: 1 for "x", 5 for the comma with two spaces on each side, 4 for
  // "null".
  EXPECT_EQ(MurLog::Obj2String({LogValue("x"), LogValue(nullptr)}).size(), 10u);
}

TEST_F(LogTest, LevelGatesWhatTheLoggerPrints) {
  struct Case {
    int32_t level;
    int logs, warnings, errors;
  };
  // Columns are level, then expected logs, warnings and errors. Errors print from level 0,
  // warnings from 2 and infos from 3; -1 silences all three, and 7 acts like 3.
  const std::vector<Case> cases = {
      {-1, 0, 0, 0}, {0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 1, 1}, {3, 1, 1, 1}, {7, 1, 1, 1},
  };
  for (const auto& c : cases) {
    // Without this reset the second Start would be ignored and each case would run at level -1.
    logtest::ResetLogging();
    engine::Debug::ClearRecent();
    Start(c.level);
    LogUtils::I("info");
    LogUtils::LogWarnning("warn");
    LogUtils::LogError("error");
    EXPECT_EQ(CountOf(LogType::Log), c.logs) << "level " << c.level;
    EXPECT_EQ(CountOf(LogType::Warning), c.warnings) << "level " << c.level;
    EXPECT_EQ(CountOf(LogType::Error), c.errors) << "level " << c.level;
  }
}

TEST_F(LogTest, LogWithNoValuesPrintsAnEmptyMessage) {
  Start(3);
  LogUtils::Log();
  auto recent = engine::Debug::Recent();
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[0].message, "");
  EXPECT_EQ(recent[0].type, LogType::Log);
}

TEST_F(LogTest, ListenersSeeEveryConsoleMessageInOrder) {
  Start(-1);  // the level gates printing only
  std::vector<std::string> seen;
  auto a = KivUtils::MakeLogListener([&](const std::string& m, const std::string& st, LogType t) {
    seen.push_back("a:" + m + "|" + st + "|" + engine::LogTypeName(t));
  });
  auto b =
      KivUtils::MakeLogListener([&](const std::string& m, const std::string&, LogType) { seen.push_back("b:" + m); });
  LogUtils::RegisterLogListener(a);
  LogUtils::RegisterLogListener(b);
  LogUtils::RegisterLogListener(nullptr);  // ignored
  engine::Debug::LogMessage(LogType::Exception, "boom", "at f()");
  LogUtils::E("silenced");  // level -1: not printed, so no console message either
  engine::Debug::LogWarning("w");
  // Listeners run in registration order for each message. The empty field between the bars in the
  // warning's entry is its stack text.
  EXPECT_EQ(seen, (std::vector<std::string>{"a:boom|at f()|Exception", "b:boom", "a:w||Warning", "b:w"}));
}

// Registrations form a list, not a set: a listener added twice is called twice. Removing a from a,
// b, a leaves a, b; dropping the first match instead would leave b, a.
TEST_F(LogTest, DuplicateRegistrationAndRemovalOfTheLatest) {
  MurLog* log = Start(3);
  std::vector<std::string> seen;
  auto a = KivUtils::MakeLogListener([&](const std::string&, const std::string&, LogType) { seen.push_back("a"); });
  auto b = KivUtils::MakeLogListener([&](const std::string&, const std::string&, LogType) { seen.push_back("b"); });
  LogUtils::RegisterLogListener(a);
  LogUtils::RegisterLogListener(b);
  LogUtils::RegisterLogListener(a);
  engine::Debug::Log("m");
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "a"}));
  seen.clear();
  LogUtils::RemoveLogListener(a);  // the latest registration of a goes
  engine::Debug::Log("m");
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
  LogUtils::RemoveLogListener(KivUtils::MakeLogListener([](auto&, auto&, LogType) {}));  // not registered
  LogUtils::RemoveLogListener(nullptr);
  // Removing an unknown or null listener leaves the count unchanged.
  EXPECT_EQ(log->listenerCount(), 2u);
}

TEST_F(LogTest, ThrowingListenerEndsOnlyThatBroadcast) {
  Start(3);
  std::vector<std::string> seen;
  auto thrower = KivUtils::MakeLogListener([&](const std::string& m, const std::string&, LogType) {
    seen.push_back("t:" + m);
    // The exception skips the listeners after this one for that message but does not escape from
    // Debug::Log. The thrower stays registered, so "good" reaches both.
    if (m == "bad") throw std::runtime_error("listener fails");
  });
  auto after = KivUtils::MakeLogListener(
      [&](const std::string& m, const std::string&, LogType) { seen.push_back("after:" + m); });
  LogUtils::RegisterLogListener(thrower);
  LogUtils::RegisterLogListener(after);
  engine::Debug::Log("bad");
  engine::Debug::Log("good");
  EXPECT_EQ(seen, (std::vector<std::string>{"t:bad", "t:good", "after:good"}));
}

TEST_F(LogTest, ListenerMayRemoveItselfWhileCalled) {
  Start(3);
  int calls = 0;
  KivUtils::LogListener self;
  // self is captured by reference because it is assigned only after the lambda is built; a copy
  // would hold the earlier value.
  self = KivUtils::MakeLogListener([&](const std::string&, const std::string&, LogType) {
    ++calls;
    // Changes the listener list in the middle of a broadcast, which must neither hang nor disturb
    // the call in progress. The second message then finds no listener, so calls stays at 1.
    LogUtils::RemoveLogListener(self);
  });
  LogUtils::RegisterLogListener(self);
  engine::Debug::Log("1");
  engine::Debug::Log("2");
  EXPECT_EQ(calls, 1);
  self.reset();
}

TEST_F(LogTest, WirteFileAppendsTimeStampedLines) {
  // Level 1 prints no infos, yet the lines are still written with the Info tag: the level does not
  // gate WirteFile.
  Start(1);
  engine::Clock::Instance().SetWallClock(LocalMs(std::chrono::year(2024) / 5 / 1, 13, 45, 7), 8 * 3600 * 1000);
  LogUtils::WirteFile("game.log", "hello");
  // 61 seconds carry into the minute: 13:45:07 becomes 13:46:08.
  engine::Clock::Instance().AdvanceWallClock(61 * 1000);
  LogUtils::WirteFile("game.log", "second line");
  EXPECT_EQ(ReadFile(logDir_ + "/game.log"),
            "2024-05-01 13:45:07[Info]:hello\n2024-05-01 13:46:08[Info]:second line\n");
}

TEST_F(LogTest, WirteFileUsesTheWindowsLineEndThere) {
  engine::Application::SetPlatform(engine::Platform::WindowsPlayer);
  Start(3);
  engine::Clock::Instance().SetWallClock(LocalMs(std::chrono::year(2023) / 12 / 31, 23, 59, 59), 0);
  LogUtils::WirteFile("w.log", "x");
  EXPECT_EQ(ReadFile(logDir_ + "/w.log"), "2023-12-31 23:59:59[Info]:x\r\n");
}

TEST_F(LogTest, WirteFileIntoAMissingFolderRaises) {
  Start(3);
  // A missing folder gives runtime_error, while a name that leaves the log folder gives
  // invalid_argument.
  EXPECT_THROW(LogUtils::WirteFile("nosuch/dir.log", "x"), std::runtime_error);
  EXPECT_FALSE(fs::exists(logDir_ + "/nosuch"));
  fs::create_directories(logDir_ + "/sub");
  // Dots inside a name are accepted as long as the resolved path stays in the folder.
  LogUtils::WirteFile("sub/../sub/ok.log", "inside");
  EXPECT_TRUE(fs::exists(logDir_ + "/sub/ok.log"));
}

TEST_F(LogTest, WirteFileKeepsScriptNamesInsideTheLogFolder) {
  Start(3);
  // Covers rooted paths, climbs by "..", and backslash and drive forms, which are refused on this
  // platform too. In "sub/../../outside.log" the first ".." cancels sub and the second leaves the
  // folder. The last three name the folder itself or nothing.
  const std::vector<std::string> bad = {
      persistentPath() + "/outside.log",
      "../outside.log",
      "sub/../../outside.log",
      "/tmp/../outside.log",
      "..\\outside.log",
      "C:\\outside.log",
      "",
      ".",
      "sub/..",
  };
  // With sub present, the names that pass through it cannot fail merely because a folder is
  // missing.
  fs::create_directories(logDir_ + "/sub");
  for (const auto& name : bad) {
    EXPECT_THROW(LogUtils::WirteFile(name, "escape"), std::invalid_argument) << name;
  }
  EXPECT_FALSE(fs::exists(persistentPath() + "/outside.log"));
  EXPECT_FALSE(fs::exists(rootPath() + "/outside.log"));
}

TEST_F(LogTest, WirteFileTakesARootedNameInsideTheLogFolder) {
  Start(3);
  engine::Clock::Instance().SetWallClock(LocalMs(std::chrono::year(2024) / 5 / 1, 13, 45, 7), 0);
  fs::create_directories(logDir_ + "/sub");
  LogUtils::WirteFile(logDir_ + "/rooted.log", "a");
  LogUtils::WirteFile(logDir_ + "/sub/../sub/deep.log", "b");
  EXPECT_EQ(ReadFile(logDir_ + "/rooted.log"), "2024-05-01 13:45:07[Info]:a\n");
  EXPECT_EQ(ReadFile(logDir_ + "/sub/deep.log"), "2024-05-01 13:45:07[Info]:b\n");
  // Rooted names that leave the folder, name the folder itself, or lead out through a link
  // stay refused, and so do relative names through such a link.
  fs::create_directories(persistentPath() + "/elsewhere");
  fs::create_directory_symlink(persistentPath() + "/elsewhere", logDir_ + "/link");
  // The last name begins with the same characters as the log folder but lies in a sibling whose
  // name ends in 2, so comparing plain text prefixes would wrongly accept it.
  for (const std::string& name : {logDir_ + "/../outside.log", logDir_, logDir_ + "/", logDir_ + "/link/x.log",
                                  std::string("link/x.log"), logDir_ + "2/x.log"}) {
    EXPECT_THROW(LogUtils::WirteFile(name, "escape"), std::invalid_argument) << name;
  }
  EXPECT_TRUE(fs::is_empty(persistentPath() + "/elsewhere"));
}

TEST_F(LogTest, OtherPlatformsNeitherCaptureNorCache) {
  for (auto p : {engine::Platform::LinuxPlayer, engine::Platform::Editor}) {
    // Lets Start create a new logger for each platform rather than keep the first one.
    logtest::ResetLogging();
    engine::Application::SetPlatform(p);
    MurLog* log = Start(3);
    int errors = 0;
    LogUtils::RegisterLogListener(KivUtils::MakeLogListener(
        [&](const std::string&, const std::string&, LogType t) { errors += t == LogType::Error ? 1 : 0; }));
    engine::Debug::LogError("engine error");
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(KivUtils::MurLogThread::IsRunning());
    EXPECT_FALSE(KivUtils::MurLogThread::GetExcption().has_value());
    LogUtils::Release();
    // The logger pointer is still usable here because Release does not destroy the logger.
    // Checking after Release also catches a file written during it.
    EXPECT_FALSE(fs::exists(log->logFile()));
  }
}

TEST_F(LogTest, SecondInitializeIsIgnoredAndReleaseKeepsTheLoggerPlugged) {
  MurLog* first = Start(0, true);
  MurLog::Initialize("u", "other", "2", false, 3, "elsewhere");
  EXPECT_EQ(MurLog::Instance(), first);
  EXPECT_EQ(first->logLevel(), 0);
  EXPECT_TRUE(first->isDevelop());
  LogUtils::Release();
  EXPECT_EQ(LogUtils::Plugged(), first);
  // The first logger's level 0 still applies and lets errors through, so this shows that Release
  // stops neither the facade nor printing.
  LogUtils::E("still printed");
  EXPECT_TRUE(engine::Debug::RecentContains("still printed", LogType::Error));
}

}  // namespace
