// Configuration-table speed: loading a 10,000-record ModelInfo table at ends of frames (frames
// taken and CPU time per record), and key lookups, first when a lookup maps the record's JSON,
// then when it finds the record already mapped.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assets/AssetThread.h"
#include "assets/ConfMgr.h"
#include "assets/ModelInfo.h"
#include "core/AppPath.h"
#include "core/KivLoadingAgent.h"
#include "foundation/ByteArray.h"
#include "foundation/KivJson.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Player.h"

namespace fs = std::filesystem;
using KivBundle::ModelInfo;
using KivUtils::ConfMgr;

namespace {

constexpr int kRecords = 10000;

double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

class LastProgress : public KivLauncher::IKivLoadingListener {
 public:
  float last = 0;
  void Progress(int32_t, float progress, const std::string&) override { last = progress; }
};

struct World {
  std::string root;
  std::vector<std::string> keys;
  World() {
    engine::Debug::SetConsoleEcho(false);
    engine::Player::Boot(engine::ClockMode::Virtual);
    root = (fs::temp_directory_path() / ("mjbench-tables-" + std::to_string(::getpid()))).string();
    fs::remove_all(root);
    fs::create_directories(root);
    AppPath::ConfigPath = root;
    KivLauncher::KivLoadingAgent::Register(std::make_shared<LastProgress>());
    // Rows as the packing tool writes them: every field of the record.
    KivUtils::ByteArray table;
    table.WriteInt(kRecords);
    for (int i = 0; i < kRecords; ++i) {
      ModelInfo rec;
      rec.ID = 100000 + i;
      rec.Model = "model_" + std::to_string(i % 500);
      rec.Scale = 1.0f + static_cast<float>(i % 7) / 4.0f;
      rec.height = 0.5f;
      rec.width = 0.35f;
      rec.ModelPos = {0.0f, 0.5f, -1.25f};
      rec.effectsColor1 = "#FFCC00";
      keys.push_back(rec.UniqueID());
      table.WriteUTF(rec.UniqueID());
      table.WriteUTF(KivJson::Json::Serialize(rec));
    }
    FILE* f = std::fopen((root + "/ModelInfo.txt").c_str(), "wb");
    std::fwrite(table.View().data(), 1, table.View().size(), f);
    std::fclose(f);
  }
  ~World() {
    ConfMgr::Release();
    KivBundle::AssetThread::Release();
    KivLauncher::KivLoadingAgent::Reset();
    engine::Player::Shutdown();
    fs::remove_all(root);
  }
  // A fresh load of every table; the frames it took.
  int64_t Load() {
    ConfMgr::Release();
    bool done = false;
    ConfMgr::Instance()->Create([&] { done = true; });
    int64_t frames = 0;
    while (!done) {
      engine::Player::Step();
      ++frames;
    }
    return frames;
  }
};

World& TheWorld() {
  static World w;
  return w;
}

void BM_LoadTenThousandRecords(benchmark::State& state) {
  World& w = TheWorld();
  int64_t frames = 0, runs = 0;
  double cpu = 0;
  for (auto _ : state) {
    const double c0 = CpuSeconds();
    frames += w.Load();
    cpu += CpuSeconds() - c0;
    ++runs;
    if (ConfMgr::Instance()->JsonTextCount() != kRecords) state.SkipWithError("records missing");
  }
  state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(runs);
  // One step for the missing ModelConfig table, then 300 records a step.
  state.counters["frames_expected"] = 1.0 + (kRecords + 299) / 300;
  state.counters["cpu_us_per_record"] = cpu / static_cast<double>(runs) / kRecords * 1e6;
}
BENCHMARK(BM_LoadTenThousandRecords)->Unit(benchmark::kMillisecond)->Iterations(10);

// The first lookup of each key: maps its JSON text onto a record and keeps it.
void BM_LookupFirstMapped(benchmark::State& state) {
  World& w = TheWorld();
  size_t next = kRecords;
  for (auto _ : state) {
    if (next == static_cast<size_t>(kRecords)) {
      state.PauseTiming();
      w.Load();
      next = 0;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(ConfMgr::Get<ModelInfo>(w.keys[next++]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookupFirstMapped)->Unit(benchmark::kNanosecond);

// Later lookups of mapped records: by text key and by integer id.
void BM_LookupCached(benchmark::State& state) {
  World& w = TheWorld();
  w.Load();
  for (const std::string& k : w.keys) ConfMgr::Get<ModelInfo>(k);
  const bool byId = state.range(0) != 0;
  size_t next = 0;
  for (auto _ : state) {
    if (byId)
      benchmark::DoNotOptimize(ConfMgr::Get<ModelInfo>(100000 + static_cast<int32_t>(next)));
    else
      benchmark::DoNotOptimize(ConfMgr::Get<ModelInfo>(w.keys[next]));
    if (++next == static_cast<size_t>(kRecords)) next = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
// 0: by text key; 1: by integer id.
BENCHMARK(BM_LookupCached)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
