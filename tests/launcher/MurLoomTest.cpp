/*
 * Exercises a queue that hands work to the frame loop and a runner that limits background work.
 * Tests queue lambdas that write to local variables, then step frames by hand, so nothing queued
 * is expected to run until the next StepFrames call. The calls are static and their state outlives
 * a single test, so the fixture resets it on both sides of each one. The background test steps no
 * frames and waits on real time instead.
 */
#include "launcher/MurLoom.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "support/PlayerFixture.h"

using KivLauncher::Version::MurLoom;

namespace {

class MurLoomTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    MurLoom::ResetForTests();
  }
  void TearDown() override {
    PlayerFixture::TearDown();
    MurLoom::ResetForTests();
  }
};

TEST_F(MurLoomTest, QueuedActionsRunNextFrameInOrderOnItsObject) {
  std::vector<int> ran;
  MurLoom::QueueOnMainThread([&] { ran.push_back(1); });
  MurLoom::QueueOnMainThread([&] {
    ran.push_back(2);
    MurLoom::QueueOnMainThread([&] { ran.push_back(3); });  // waits for the next frame
  });
  ASSERT_NE(engine::GameObject::Find("_MurLoom"), nullptr);
  // Queuing runs nothing by itself, even when the caller is already on the main thread.
  EXPECT_TRUE(ran.empty());
  StepFrames(1);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  StepFrames(1);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(MurLoomTest, DelayedActionsRunInTheFirstFrameThatReachedTheirTime) {
  StepFrames(1);
  // Taken in the same frame as the three calls below, so the due time of "a" and "b" is exactly
  // queuedAt + 1.0.
  const double queuedAt = engine::Time::timeAsDouble();
  std::vector<std::string> ran;
  std::vector<double> ranAt;
  auto record = [&](const char* name) {
    return [&, name] {
      ran.push_back(name);
      ranAt.push_back(engine::Time::timeAsDouble());
    };
  };
  MurLoom::QueueOnMainThread(record("a"), 1.0f);
  MurLoom::QueueOnMainThread(record("b"), 1.0f);
  MurLoom::QueueOnMainThread(record("neg"), -1.0f);
  StepFrames(1);
  // A negative delay counts as already due, so the action queued last runs first.
  EXPECT_EQ(ran, std::vector<std::string>{"neg"});
  double lastFrame = engine::Time::timeAsDouble();
  // The cap of 120 frames turns a lost action into a failed assertion instead of an endless loop.
  // lastFrame ends as the time of the frame before the one that ran the actions.
  for (int i = 0; i < 120 && ran.size() < 3; ++i) {
    lastFrame = engine::Time::timeAsDouble();
    StepFrames(1);
  }
  ASSERT_EQ(ran, (std::vector<std::string>{"neg", "a", "b"}));
  EXPECT_GE(ranAt[1], queuedAt + 1.0);   // never early
  EXPECT_LT(lastFrame, queuedAt + 1.0);  // and not a frame late
  EXPECT_EQ(ranAt[1], ranAt[2]);
}

TEST_F(MurLoomTest, AfterReleaseActionsAreDropped) {
  int ran = 0;
  MurLoom::QueueOnMainThread([&] { ++ran; });
  MurLoom::Release();
  StepFrames(2);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(MurLoom::Current(), nullptr);
  // Queuing after the release must not bring the object back, which the Find below confirms.
  MurLoom::QueueOnMainThread([&] { ++ran; });
  StepFrames(2);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(engine::GameObject::Find("_MurLoom"), nullptr);
}

TEST_F(MurLoomTest, AnyThreadMayQueue) {
  // Fetched on the test thread first, so the instance exists before the workers queue.
  ASSERT_NE(MurLoom::Current(), nullptr);
  std::atomic<int> ran{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) MurLoom::QueueOnMainThread([&] { ran.fetch_add(1); });
    });
  }
  for (auto& t : threads) t.join();
  // One frame has to drain all 4 x 100 actions.
  StepFrames(1);
  EXPECT_EQ(ran.load(), 400);
}

TEST_F(MurLoomTest, RunAsyncNeverRunsMoreThanEightAtOnce) {
  std::atomic<int> running{0}, peak{0}, done{0};
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  // The producer has its own thread, so the test thread can still open the gate if RunAsync waits
  // for a free slot.
  std::thread producer([&] {
    for (int i = 0; i < 20; ++i) {
      MurLoom::RunAsync([&, i] {
        const int now = running.fetch_add(1) + 1;
        int p = peak.load();
        // A failed exchange reloads p, so the loop ends once the peak is at least now.
        while (now > p && !peak.compare_exchange_weak(p, now)) {
        }
        {
          std::unique_lock<std::mutex> l(m);
          cv.wait(l, [&] { return release; });
        }
        running.fetch_sub(1);
        done.fetch_add(1);
        if (i == 0) throw std::runtime_error("swallowed");
      });
    }
  });
  // Let the first eight fill their slots, then open the gate for all.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (MurLoom::numThreads() < 8 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  {
    std::lock_guard<std::mutex> l(m);
    release = true;
  }
  cv.notify_all();
  producer.join();
  // An action counts itself done before its slot is given back, so both conditions are needed.
  while ((done.load() < 20 || MurLoom::numThreads() > 0) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  EXPECT_EQ(done.load(), 20);
  EXPECT_LE(peak.load(), 8);
  EXPECT_EQ(MurLoom::numThreads(), 0);
}

}  // namespace
