// Dispatches from worker threads while the main thread delivers: nothing lost, nothing doubled,
// each thread's events in its own order.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/KivEvent.h"
#include "platform/engine/Player.h"
#include "support/PlayerFixture.h"

using namespace KivEvent;

namespace {

class EventThreadsTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    KivEventTrigger::Release();
  }
  void TearDown() override {
    KivEventTrigger::Release();
    PlayerFixture::TearDown();
  }
};

TEST_F(EventThreadsTest, WorkersQueueWhileTheMainThreadDelivers) {
  constexpr int kThreads = 6, kEach = 3000;
  std::vector<std::vector<int>> received(kThreads);
  TriggerEvent map;  // set up before the workers start, then only read by them
  map.AddListener("work", [&](const TriggerEventArgs& e) {
    int thread = *e.GetData<int32_t>(0);
    received[static_cast<size_t>(thread)].push_back(*e.GetData<int32_t>(1));
  });
  KivEventTrigger::Instance();  // workers only queue; the main thread owns the component

  std::atomic<int> finished{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) map.Dispatch("work", MakeArgs(int32_t{t}, int32_t{i}));
      finished.fetch_add(1);
    });
  }
  int frames = 0;
  while (finished.load() < kThreads || KivEventTrigger::PendingCount() > 0) {
    engine::Player::Step(0.02);
    ASSERT_LT(++frames, 1000000);
  }
  for (auto& w : workers) w.join();
  engine::Player::Step(0.02);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(received[static_cast<size_t>(t)].size(), static_cast<size_t>(kEach)) << t;
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(received[static_cast<size_t>(t)][static_cast<size_t>(i)], i);
  }
}

TEST_F(EventThreadsTest, AWorkerDispatchBeforeAnyTriggerWaitsForTheMainThread) {
  TriggerEvent map;
  int calls = 0;
  map.AddListener("late", [&](const TriggerEventArgs&) { ++calls; });
  std::thread worker([&] { map.Dispatch("late"); });
  worker.join();
  EXPECT_EQ(KivEventTrigger::Current(), nullptr);  // a worker never creates the component
  EXPECT_EQ(KivEventTrigger::PendingCount(), 1u);
  KivEventTrigger::Instance();
  engine::Player::Step(0.02);
  EXPECT_EQ(calls, 1);
}

}  // namespace
