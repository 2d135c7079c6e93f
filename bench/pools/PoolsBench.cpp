// Pool speed: the cost of one spawn and give-back from a warm pool (plain, model and UI pools),
// and the minute sweep over 1,000 pools with and without pools to dispose.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/BasePool.h"
#include "assets/KivAsset.h"
#include "assets/PoolCacheMgr.h"
#include "assets/PoolMgr.h"
#include "core/TimerMgr.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Player.h"
#include "platform/engine/Prefab.h"

using namespace KivBundle;

namespace {

// A small model: a root with three children, one of them with two of its own.
const char* kModel = R"({"name":"Tile","position":[1,2,3],"children":[
  {"name":"Face"},{"name":"Back"},{"name":"Mark","children":[{"name":"A"},{"name":"B"}]}]})";

std::shared_ptr<KivAsset> Template(const std::string& url) {
  return std::make_shared<KivAsset>(url, engine::Prefab::FromJson("main", kModel));
}

struct Session {
  Session() {
    engine::Debug::SetConsoleEcho(false);
    engine::Player::Boot(engine::ClockMode::Virtual);
    PoolCacheMgr::initilize();
  }
  ~Session() {
    PoolCacheMgr::Release();
    KivTimer::TimerMgr::Release();
    engine::Player::Step();
    engine::Player::Shutdown();
  }
};

template <class P>
void SpawnRecycle(benchmark::State& state, PoolUseType use) {
  Session s;
  const int32_t warm = static_cast<int32_t>(state.range(0));
  auto pool = std::make_shared<P>();
  pool->SetPoolInfo(Template("models/tile"), PoolCacheMgr::PoolRoot(), PoolType::Global, use, 10, warm);
  PoolCacheMgr::Instance()->addPool(pool);
  std::vector<engine::GameObject*> out(static_cast<size_t>(warm));
  for (auto _ : state) {
    // Take every parked instance out, then give them all back: the pool stays warm.
    for (auto& o : out) o = pool->spawn();
    for (auto* o : out) PoolMgr::Destroy(o);
  }
  state.SetItemsProcessed(state.iterations() * warm);
  state.counters["parked"] = pool->CachedCount();
}

void BM_SpawnRecycleBasePool(benchmark::State& state) { SpawnRecycle<BasePool>(state, PoolUseType::None); }
void BM_SpawnRecycleModelPool(benchmark::State& state) { SpawnRecycle<ModelPool>(state, PoolUseType::Model); }
void BM_SpawnRecycleUIPool(benchmark::State& state) { SpawnRecycle<UIPool>(state, PoolUseType::UI); }

// 1,000 UseTime pools of four parked instances each; range(0) of them idle past their live
// time. One iteration is one sweep; the pools are made again outside the timing.
void BM_DisposalSweep(benchmark::State& state) {
  Session s;
  constexpr int kPools = 1000;
  const int idle = static_cast<int>(state.range(0));
  auto tmpl = Template("models/tile");
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kPools; ++i) {
      auto pool = std::make_shared<BasePool>();
      pool->SetPoolInfo(std::make_shared<KivAsset>("p/" + std::to_string(i), tmpl->Content()), PoolCacheMgr::PoolRoot(),
                        PoolType::UseTime, PoolUseType::None, i < idle ? 1 : 100, 4);
      PoolCacheMgr::Instance()->addPool(pool);
    }
    engine::Clock::Instance().AdvanceWallClock(60000);
    state.ResumeTiming();
    PoolCacheMgr::Instance()->CheckTimePool();
    state.PauseTiming();
    state.counters["left"] = PoolCacheMgr::Instance()->poolCount();
    for (int i = 0; i < kPools; ++i) PoolCacheMgr::DestroyPool("p/" + std::to_string(i));
    engine::Player::Step();  // the destroyed objects go at the end of the frame
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kPools);
}

// The scan alone: 1,000 live UseTime pools, nothing to dispose.
void BM_SweepScanLivePools(benchmark::State& state) {
  Session s;
  auto tmpl = Template("models/tile");
  for (int i = 0; i < 1000; ++i) {
    auto pool = std::make_shared<BasePool>();
    pool->SetPoolInfo(std::make_shared<KivAsset>("p/" + std::to_string(i), tmpl->Content()), PoolCacheMgr::PoolRoot(),
                      PoolType::UseTime, PoolUseType::None, 100, 4);
    PoolCacheMgr::Instance()->addPool(pool);
  }
  for (auto _ : state) PoolCacheMgr::Instance()->CheckTimePool();
  state.SetItemsProcessed(state.iterations() * 1000);
}

}  // namespace

BENCHMARK(BM_SweepScanLivePools)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpawnRecycleBasePool)->Arg(1)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpawnRecycleModelPool)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpawnRecycleUIPool)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DisposalSweep)->Arg(0)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond)->Iterations(20);

BENCHMARK_MAIN();
