// Timer checks and event delivery. Heap allocations made while the timed part runs are counted
// through a global operator new hook and reported per check or per event.
#include <benchmark/benchmark.h>

#include "../common/AllocCounter.h"
#include "core/KivEvent.h"
#include "core/TimerMgr.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Player.h"

namespace {

using namespace KivTimer;
using namespace KivEvent;

void Boot() {
  engine::Debug::SetConsoleEcho(false);
  engine::Player::Shutdown();
  engine::Player::Boot(engine::ClockMode::Virtual);
}

void PerItem(benchmark::State& state, double items, int64_t allocations, const char* allocName) {
  state.SetItemsProcessed(static_cast<int64_t>(static_cast<double>(state.iterations()) * items));
  state.counters["ns/item"] = benchmark::Counter(items * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters[allocName] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

// The normal pool's check with 10,000 second-beat timers and 1,000 pending deadlines. Every
// check lands a second after the last, so the second beat runs and calls all 10,000 handlers:
// the costliest frame of the pool.
void BM_NormalPoolSecondBeat(benchmark::State& state) {
  const int beats = static_cast<int>(state.range(0));
  const int deadlines = static_cast<int>(state.range(1));
  double t = TimerUtils::GetNowTime();
  NormalTimerPool pool(t);
  int64_t calls = 0;
  int32_t id = 1;
  for (int i = 0; i < deadlines; ++i) pool.AddDeadline(id++, t + 1e12, [&calls](int32_t) { ++calls; });
  for (int i = 0; i < beats; ++i)
    pool.AddEvery(
        Beat::Second, id++, [&calls](int32_t, int32_t) { ++calls; }, 1);
  for (int i = 0; i < 3; ++i) pool.Check(t += 1000.0);  // warm-up
  int64_t before = mjbench::Allocations();
  for (auto _ : state) pool.Check(t += 1000.0);
  PerItem(state, beats + deadlines, mjbench::Allocations() - before, "allocs/check");
  benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_NormalPoolSecondBeat)->Args({10000, 1000})->Unit(benchmark::kMicrosecond);

// The same pool in a frame where no beat is due: only the deadlines are looked at.
void BM_NormalPoolQuietFrame(benchmark::State& state) {
  double t = TimerUtils::GetNowTime();
  NormalTimerPool pool(t);
  int32_t id = 1;
  for (int i = 0; i < 1000; ++i) pool.AddDeadline(id++, t + 1e12, [](int32_t) {});
  for (int i = 0; i < 10000; ++i)
    pool.AddEvery(
        Beat::Second, id++, [](int32_t, int32_t) {}, 1);
  pool.Check(t += 1000.0);
  int64_t before = mjbench::Allocations();
  for (auto _ : state) pool.Check(t += 0.001);
  PerItem(state, 11000, mjbench::Allocations() - before, "allocs/check");
}
BENCHMARK(BM_NormalPoolQuietFrame)->Unit(benchmark::kMicrosecond);

// The frame pool with 1,000 handlers, all within the budget.
void BM_FramePool(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  FrameTimerPool pool;
  int64_t calls = 0;
  for (int i = 0; i < n; ++i) pool.Add(i + 1, [&calls](float) { ++calls; });
  for (int i = 0; i < 3; ++i) pool.Check(0.016f);
  int64_t before = mjbench::Allocations();
  for (auto _ : state) pool.Check(0.016f);
  PerItem(state, n, mjbench::Allocations() - before, "allocs/check");
  benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_FramePool)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Queueing 100,000 events on one map and delivering them in the next frame. Arg 0: no
// arguments; 1: a fresh one-element argument array per event. The second range picks a short
// name or the 18-character loading-progress name.
void BM_Events(benchmark::State& state) {
  Boot();
  const int n = static_cast<int>(state.range(0));
  const bool withArgs = state.range(1) != 0;
  const std::string name = state.range(2) != 0 ? "Loading_onProgress" : "tick";
  TriggerEvent map;
  int64_t calls = 0;
  map.AddListener(name, [&calls](const TriggerEventArgs& e) { calls += e.Length() + 1; });
  KivEventTrigger::Instance();
  auto round = [&] {
    for (int i = 0; i < n; ++i) map.Dispatch(name, withArgs ? MakeArgs(int32_t{i}) : nullptr);
    engine::Player::Step(0.02);
  };
  round();  // warm-up: the queue's buffers reach their size
  int64_t before = mjbench::Allocations();
  for (auto _ : state) round();
  PerItem(state, n, mjbench::Allocations() - before, "allocs/round");
  state.counters["allocs/event"] = benchmark::Counter(static_cast<double>(mjbench::Allocations() - before) /
                                                      (static_cast<double>(state.iterations()) * n));
  benchmark::DoNotOptimize(calls);
  KivEventTrigger::Release();
  engine::Player::Shutdown();
}
BENCHMARK(BM_Events)->Args({100000, 0, 0})->Args({100000, 0, 1})->Args({100000, 1, 0})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
