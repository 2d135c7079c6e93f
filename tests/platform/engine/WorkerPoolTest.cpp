/*
 * Checks that the pool keeps its lane count within the CPUs this process may use, runs each index
 * of a job exactly once, and finishes nested jobs and jobs started from several threads.
 */
#include "platform/engine/WorkerPool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using engine::WorkerPool;

TEST(WorkerPoolTest, LanesFollowTheAffinityMask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
  EXPECT_EQ(WorkerPool::AllowedCpus(), CPU_COUNT(&set));
  EXPECT_GE(WorkerPool::Lanes(), 1);
  EXPECT_LE(WorkerPool::Lanes(), WorkerPool::AllowedCpus());
}

TEST(WorkerPoolTest, EveryIndexRunsExactlyOnceAcrossRuns) {
  for (int32_t count : {0, 1, 2, 7, 64, 1000}) {
    for (int round = 0; round < 20; ++round) {
      std::vector<std::atomic<int32_t>> hits(static_cast<size_t>(count));
      WorkerPool::Run(count, [&](int32_t i) { hits[static_cast<size_t>(i)].fetch_add(1); });
      // Reading the hits straight after Run relies on Run returning only when its indices are
      // done. A count of 0 must return without calling the function.
      for (int32_t i = 0; i < count; ++i) ASSERT_EQ(hits[static_cast<size_t>(i)].load(), 1) << count << " " << i;
    }
  }
}

TEST(WorkerPoolTest, NestedRunsCompleteOnTheCallingThread) {
  std::atomic<int32_t> inner{0};
  WorkerPool::Run(8, [&](int32_t) {
    const auto self = std::this_thread::get_id();
    bool same = true;
    WorkerPool::Run(5, [&](int32_t) {
      same = same && std::this_thread::get_id() == self;
      inner.fetch_add(1);
    });
    EXPECT_TRUE(same);
  });
  EXPECT_EQ(inner.load(), 40);
}

TEST(WorkerPoolTest, RunsFromSeveralThreadsAtOnceAllFinish) {
  std::atomic<int64_t> total{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&] {
      for (int r = 0; r < 50; ++r) WorkerPool::Run(16, [&](int32_t i) { total.fetch_add(i + 1); });
    });
  }
  for (auto& c : callers) c.join();
  // One Run adds 1 to 16, which is 136; 4 threads with 50 runs each give 27200.
  EXPECT_EQ(total.load(), 4 * 50 * (16 * 17 / 2));
}
