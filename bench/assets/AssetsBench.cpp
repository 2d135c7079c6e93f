// Asset system speed: 1,000 small bundles with three dependencies each loaded from disk through
// the request queue (frames taken against the batch rule, CPU time per bundle), and a cache
// sweep over 10,000 entries.
#include <benchmark/benchmark.h>
#include <time.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/AssetCache.h"
#include "assets/AssetMgr.h"
#include "assets/AssetThread.h"
#include "core/TimerMgr.h"
#include "foundation/ByteArray.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Lifetime.h"
#include "platform/engine/Player.h"
#include "platform/engine/Resources.h"

namespace fs = std::filesystem;
using namespace KivBundle;

namespace {

constexpr int kBundles = 1000;
constexpr int kDeps = 30;  // a shared pool; each bundle names three of them

double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

void WriteBundle(const std::string& path, const std::string& prefabName) {
  fs::create_directories(fs::path(path).parent_path());
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  zip_fileinfo info{};
  std::string body = "{\"name\":\"" + prefabName + "\",\"position\":[1,2,3]}";
  zipOpenNewFileInZip(zf, (prefabName + ".prefab").c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6);
  zipWriteInFileInZip(zf, body.data(), static_cast<unsigned>(body.size()));
  zipCloseFileInZip(zf);
  zipClose(zf, nullptr);
}

struct World {
  std::string root;
  World() {
    engine::Debug::SetConsoleEcho(false);
    engine::Player::Boot(engine::ClockMode::Virtual);
    root = (fs::temp_directory_path() / ("mjbench-assets-" + std::to_string(::getpid()))).string();
    fs::remove_all(root);
    engine::Application::SetStreamingAssetsPath(root + "/packaged");
    KivUtils::ByteArray manifest;
    manifest.WriteInt(kBundles + kDeps);
    for (int d = 0; d < kDeps; ++d) {
      WriteBundle(root + "/res/dep/d" + std::to_string(d), "dep" + std::to_string(d));
      manifest.WriteUTF("{\"name\":\"dep/d" + std::to_string(d) + "\",\"Dependencies\":[]}");
    }
    for (int i = 0; i < kBundles; ++i) {
      WriteBundle(root + "/res/b/b" + std::to_string(i), "b" + std::to_string(i));
      std::string deps;
      for (int k = 0; k < 3; ++k) deps += (k ? ",\"dep/d" : "\"dep/d") + std::to_string((i + k) % kDeps) + "\"";
      manifest.WriteUTF("{\"name\":\"b/b" + std::to_string(i) + "\",\"Dependencies\":[" + deps + "]}");
    }
    FILE* f = std::fopen((root + "/res/res.mainfest").c_str(), "wb");
    std::fwrite(manifest.View().data(), 1, manifest.View().size(), f);
    std::fclose(f);
    bool done = false;
    AssetLoader::initilizeAsyc(root + "/res", "res", [&](bool) { done = true; });
    while (!done) engine::Player::Step();
  }
  ~World() {
    AssetMgr::Release();
    KivTimer::TimerMgr::Release();
    engine::Player::Shutdown();
    fs::remove_all(root);
  }
};

World& TheWorld() {
  static World w;
  return w;
}

void BM_QueueLoadsBundlesFromDisk(benchmark::State& state) {
  World& w = TheWorld();
  (void)w;
  int64_t frames = 0, runs = 0;
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    AssetCache::Instance()->ClearAll();
    state.ResumeTiming();
    int answered = 0, ok = 0;
    engine::Lifetime owner;
    const double c0 = CpuSeconds();
    for (int i = 0; i < kBundles; ++i) {
      AssetLoader::WWW("b/b" + std::to_string(i), AssetComplete(CallbackOwner::Token(owner.token()),
                                                                [&](const std::string&, std::shared_ptr<KivAsset> a) {
                                                                  ++answered;
                                                                  ok += a ? 1 : 0;
                                                                }));
    }
    int64_t n = 0;
    while (answered < kBundles) {
      engine::Player::Step();
      ++n;
    }
    cpu += CpuSeconds() - c0;
    frames += n;
    ++runs;
    if (ok != kBundles) state.SkipWithError("a bundle failed to load");
  }
  // Each request has four parts (itself and three dependencies): one batch of at most ten. A
  // batch is delivered in the frame after it starts, and the next request's batch starts in
  // that same frame, so N batches take N + 1 frames.
  const int64_t batchRule = kBundles * ((4 + 9) / 10) + 1;
  state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(runs);
  state.counters["frames_batch_rule"] = static_cast<double>(batchRule);
  state.counters["cpu_us_per_bundle"] = cpu / static_cast<double>(runs) / kBundles * 1e6;
}
BENCHMARK(BM_QueueLoadsBundlesFromDisk)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SweepTenThousandEntries(benchmark::State& state) {
  TheWorld();
  AssetCache* cache = AssetCache::Instance();
  cache->ClearAll();
  const bool expire = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (cache->count() == 0) {
      for (int i = 0; i < 10000; ++i) {
        auto e = std::make_shared<KivAsset>("sweep/e" + std::to_string(i), std::shared_ptr<engine::Object>());
        if (expire) e->setExpired();
        cache->AddObject(e);
      }
    }
    state.ResumeTiming();
    cache->removeUnUsed();
  }
  cache->ClearAll();
}
// 0: every entry live (a walk that keeps all); 1: every entry expired (a walk that releases all).
BENCHMARK(BM_SweepTenThousandEntries)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
