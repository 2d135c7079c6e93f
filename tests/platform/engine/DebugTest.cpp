/*
 * Checks how log messages reach registered handlers: at once from the thread marked by
 * SetMainThread, but from another thread only when PumpPending runs. Debug's state is static and
 * shared, so each test sets it up first and removes its handler by id.
 */
#include "platform/engine/Debug.h"

#include <gtest/gtest.h>

#include <thread>

using engine::Debug;
using engine::LogType;

TEST(Debug, HooksReceiveMessagesWithTheirType) {
  Debug::SetConsoleEcho(false);
  Debug::SetMainThread();
  std::vector<std::pair<std::string, LogType>> got;
  // The handler refers to a local vector, so it must be removed before the test returns.
  int id = Debug::AddLogHandler([&](const std::string& m, const std::string&, LogType t) { got.emplace_back(m, t); });
  Debug::Log("a");
  Debug::LogWarning("b");
  Debug::LogError("c");
  Debug::LogException(std::runtime_error("d"));
  Debug::RemoveLogHandler(id);
  Debug::Log("e");
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], std::make_pair(std::string("a"), LogType::Log));
  EXPECT_EQ(got[1].second, LogType::Warning);
  EXPECT_EQ(got[2].second, LogType::Error);
  EXPECT_EQ(got[3], std::make_pair(std::string("d"), LogType::Exception));
}

TEST(Debug, MessagesFromOtherThreadsReachHooksOnlyWhenPumped) {
  Debug::SetConsoleEcho(false);
  Debug::SetMainThread();
  int count = 0;
  int id = Debug::AddLogHandler([&](const std::string&, const std::string&, LogType) { ++count; });
  std::thread([] { Debug::LogError("from worker"); }).join();
  EXPECT_EQ(count, 0);
  Debug::PumpPending();
  EXPECT_EQ(count, 1);
  Debug::RemoveLogHandler(id);
  EXPECT_TRUE(Debug::RecentContains("from worker", LogType::Error));
}
