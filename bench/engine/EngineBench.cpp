// Frame costs of the player loop: Update dispatch over many components, task resumes, and an
// empty frame. Heap allocations made while the timed frames run are counted through a global
// operator new hook and reported as the "allocs/frame" counter.
#include <benchmark/benchmark.h>

#include "../common/AllocCounter.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"

namespace {

using namespace engine;

class Ticker : public Behaviour {
 public:
  void Update() override { ++ticks; }
  int64_t ticks = 0;
};

class Idle : public Behaviour {};

Task Loop(int64_t* resumes) {
  for (;;) {
    ++*resumes;
    co_await NextFrame{};
  }
}

void Boot() {
  Debug::SetConsoleEcho(false);
  Player::Shutdown();
  Player::Boot(ClockMode::Virtual);
}

void Report(benchmark::State& state, int64_t allocations, double perFrameItems) {
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
  if (perFrameItems > 0) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * perFrameItems));
    state.counters["ns/item"] = benchmark::Counter(perFrameItems * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
}

// 10,000 components with Update (plus as many without, which must cost nothing).
void BM_Update10k(benchmark::State& state) {
  Boot();
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    GameObject* go = GameObject::Create("ticker");
    go->AddComponent<Ticker>();
    go->AddComponent<Idle>();
  }
  for (int i = 0; i < 3; ++i) Player::Step();  // Start and warm-up
  int64_t before = mjbench::Allocations();
  for (auto _ : state) Player::Step();
  Report(state, mjbench::Allocations() - before, n);
  Player::Shutdown();
}
BENCHMARK(BM_Update10k)->Arg(10000)->Unit(benchmark::kMicrosecond);

// 10,000 tasks, each resumed once per frame.
void BM_TaskResume10k(benchmark::State& state) {
  Boot();
  const int n = static_cast<int>(state.range(0));
  auto* host = GameObject::Create("host")->AddComponent<Idle>();
  int64_t resumes = 0;
  for (int i = 0; i < n; ++i) host->StartCoroutine(Loop(&resumes));
  for (int i = 0; i < 3; ++i) Player::Step();
  int64_t before = mjbench::Allocations();
  for (auto _ : state) Player::Step();
  Report(state, mjbench::Allocations() - before, n);
  benchmark::DoNotOptimize(resumes);
  Player::Shutdown();
}
BENCHMARK(BM_TaskResume10k)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_EmptyFrame(benchmark::State& state) {
  Boot();
  for (int i = 0; i < 3; ++i) Player::Step();
  int64_t before = mjbench::Allocations();
  for (auto _ : state) Player::Step();
  Report(state, mjbench::Allocations() - before, 0);
  Player::Shutdown();
}
BENCHMARK(BM_EmptyFrame);

}  // namespace

BENCHMARK_MAIN();
