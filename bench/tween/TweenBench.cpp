// 10,000 running float tweens advanced per frame, through the engine's player loop and through
// the registry alone; heap allocations in the timed part are counted by the replacement
// operator new and reported as "allocs/frame".
#include <benchmark/benchmark.h>

#include <vector>

#include "../common/AllocCounter.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Player.h"
#include "platform/tween/Tween.h"
#include "platform/tween/Tweener.h"

namespace mjbench {
// For the program's other sources, which do not include the counter.
int64_t AllocationCount() { return Allocations(); }
}  // namespace mjbench

namespace {

using namespace tween;

void Report(benchmark::State& state, int64_t allocations, double perFrameItems) {
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
  state.SetItemsProcessed(static_cast<int64_t>(static_cast<double>(state.iterations()) * perFrameItems));
  state.counters["ns/tween"] = benchmark::Counter(perFrameItems * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::vector<float>& Start(int n, Ease ease) {
  static std::vector<float> values;
  values.assign(static_cast<size_t>(n), 0.0f);
  for (int i = 0; i < n; ++i) {
    float* v = &values[static_cast<size_t>(i)];
    To<float>([v] { return *v; }, [v](const float& x) { *v = x; }, 1.0f, 2.0f)
        ->SetEase(ease)
        .SetLoops(-1, LoopType::Yoyo);
  }
  return values;
}

void BM_Registry(benchmark::State& state) {
  engine::Debug::SetConsoleEcho(false);
  Tweens::Clear();
  Tweens::UseEngineDriver(false);
  const int n = static_cast<int>(state.range(0));
  Start(n, static_cast<Ease>(state.range(1)));
  for (int i = 0; i < 3; ++i) Tweens::Update(UpdateType::Normal, 1.0f / 60.0f, 1.0f / 60.0f);
  int64_t before = mjbench::Allocations();
  for (auto _ : state) Tweens::Update(UpdateType::Normal, 1.0f / 60.0f, 1.0f / 60.0f);
  Report(state, mjbench::Allocations() - before, n);
  Tweens::Clear();
  Tweens::UseEngineDriver(true);
}
BENCHMARK(BM_Registry)
    ->Args({10000, static_cast<int>(Ease::Linear)})
    ->Args({10000, static_cast<int>(Ease::OutQuad)})
    ->Args({10000, static_cast<int>(Ease::InOutElastic)});

// The same through a whole engine frame (the driver component's Update and LateUpdate).
void BM_PlayerFrame(benchmark::State& state) {
  engine::Debug::SetConsoleEcho(false);
  engine::Player::Shutdown();
  engine::Player::Boot(engine::ClockMode::Virtual);
  Tweens::Clear();
  Tweens::UseEngineDriver(true);
  const int n = static_cast<int>(state.range(0));
  Start(n, Ease::OutQuad);
  for (int i = 0; i < 3; ++i) engine::Player::Step();
  int64_t before = mjbench::Allocations();
  for (auto _ : state) engine::Player::Step();
  Report(state, mjbench::Allocations() - before, n);
  Tweens::Clear();
  engine::Player::Shutdown();
}
BENCHMARK(BM_PlayerFrame)->Arg(10000);

}  // namespace
BENCHMARK_MAIN();
