// Running effects: the cost of the effect lifecycle through the script facade, and of beams
// following their actors.
//   BM_EffectStream   200 effects a second of game time, each started through EffectExtend on a
//                     transform, its object served by a warm effect pool, placed in world space,
//                     and ended by its 0.25 s clock (about 50 alive at any time). One iteration
//                     is one effect and one 5 ms frame; "allocs_per_effect" counts the heap
//                     allocations of the timed part per effect (the records are reused, as a
//                     script reuses its tables, so only the framework's allocations count).
//                     The model id and path are as long as the game's, past the strings'
//                     in-place buffer.
//   BM_LineFollow     100 line effects between 100 pairs of moving actors; one iteration is one
//                     frame (the beams are linked before the timing starts).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../common/AllocCounter.h"
#include "app/AppExtend.h"
#include "assets/BasePool.h"
#include "assets/ConfMgr.h"
#include "assets/KivAsset.h"
#include "assets/PoolCacheMgr.h"
#include "assets/PoolTask.h"
#include "core/AppPath.h"
#include "core/TimerMgr.h"
#include "effects/EffectMgr.h"
#include "effects/EffectTransform.h"
#include "foundation/ByteArray.h"
#include "foundation/FileProxy.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Transform.h"

namespace {

const char* kEffect = R"({"name":"Spark","components":[{"type":"ParticleSystem"},{"type":"ParticleSystemRenderer"}],
  "children":[{"name":"Glow","components":[{"type":"MeshFilter","fields":{"mesh":"Cube"}},{"type":"MeshRenderer"}]}]})";

std::string TableBytes(const std::string& key, const std::string& json) {
  KivUtils::ByteArray b;
  b.WriteInt(1);
  b.WriteUTF(key);
  b.WriteUTF(json);
  return std::string(b.View().begin(), b.View().end());
}

struct Session {
  explicit Session(int fps) {
    engine::Debug::SetConsoleEcho(false);
    engine::Player::Boot(engine::ClockMode::Virtual);
    engine::Application::SetTargetFrameRate(fps);
    dir = std::filesystem::temp_directory_path() / ("mj_fxbench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    AppPath::ConfigPath = dir.string();
    {
      std::string bytes =
          TableBytes("fx_skill_hit_spark", R"({"Id":"fx_skill_hit_spark","ResPath":"effects/skill/hit_spark"})");
      FILE* f = std::fopen((dir / "ModelConfig.txt").c_str(), "wb");
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    bool loaded = false;
    KivUtils::ConfMgr::Instance()->Create([&] { loaded = true; });
    for (int i = 0; i < 20 && !loaded; ++i) engine::Player::Step();
    KivBundle::PoolCacheMgr::initilize();
    KivBundle::PoolTaskMgr::initilize();
    auto pool = std::make_shared<KivBundle::EffectPool>();
    pool->SetPoolInfo(
        std::make_shared<KivBundle::KivAsset>("effects/skill/hit_spark", engine::Prefab::FromJson("main", kEffect)),
        KivBundle::PoolCacheMgr::PoolRoot(), KivBundle::PoolType::Global, KivBundle::PoolUseType::Effect, 10, 64);
    KivBundle::PoolCacheMgr::Instance()->addPool(pool);
  }
  ~Session() {
    EffectMgr::Release();
    KivBundle::PoolTaskMgr::Release();
    KivBundle::PoolCacheMgr::Release();
    KivUtils::ConfMgr::Release();
    KivTimer::TimerMgr::Release();
    engine::Player::Step();
    engine::Player::Shutdown();
    AppPath::Clear();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
};

void BM_EffectStream(benchmark::State& state) {
  Session s(200);
  auto* anchor = engine::GameObject::Create("anchor");
  auto data = std::make_shared<EffectData>();
  data->id = 1;
  data->etype = EffectType::Simple;
  data->bundle = "fx_skill_hit_spark";
  data->bindtype = EffectBindType::WorldSpace;
  data->duration = 0.25f;
  data->poolType = 3;
  int32_t uid = 0;
  // The scripts' records, each filled again once its effect has let go of it (a script keeps
  // its record tables the same way), so the count is the framework's own.
  std::vector<std::shared_ptr<EffectData>> records(256);
  size_t next = 0;
  auto once = [&] {
    std::shared_ptr<EffectData>& d = records[next++ % records.size()];
    if (d && d.use_count() == 1) {
      *d = *data;
    } else {
      d = std::make_shared<EffectData>(*data);
    }
    d->uniqueID = ++uid;
    EffectExtend::CreateTransEffect(d, anchor->transform(), engine::Vector3(1, 0, 2), nullptr, nullptr);
    engine::Player::Step();
  };
  for (int i = 0; i < 400; ++i) once();  // steady state: the pool and the registry are warm
  const int64_t before = mjbench::Allocations();
  for (auto _ : state) once();
  const int64_t allocs = mjbench::Allocations() - before;
  state.SetItemsProcessed(state.iterations());
  state.counters["allocs_per_effect"] =
      benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
  state.counters["alive"] = EffectMgr::EffectCount();
  state.counters["parked"] = KivBundle::PoolCacheMgr::Instance()->pool("effects/skill/hit_spark")->CachedCount();
}

void BM_LineFollow(benchmark::State& state) {
  Session s(30);
  std::vector<engine::GameObject*> ends;
  for (int i = 0; i < 100; ++i) {
    auto* a = engine::GameObject::Create("a");
    auto* b = engine::GameObject::Create("b");
    a->transform()->position(engine::Vector3(static_cast<float>(i), 0, 0));
    b->transform()->position(engine::Vector3(static_cast<float>(i), 0, 3));
    ends.push_back(b);
    auto d = std::make_shared<EffectData>();
    d->uniqueID = i + 1;
    d->etype = EffectType::Line;
    d->bundle = "fx_skill_hit_spark";
    d->poolType = 3;
    EffectMgr::createSkillEffect(d, EffectActorRef(std::make_shared<EffectTransform>(a->transform())),
                                 EffectActorRef(std::make_shared<EffectTransform>(b->transform())), false,
                                 engine::Vector3::zero(), nullptr, nullptr);
  }
  for (int i = 0; i < 40; ++i) engine::Player::Step();  // grown and linked
  float t = 0;
  for (auto _ : state) {
    t += 0.01f;
    for (auto* b : ends) b->transform()->position(b->transform()->position() + engine::Vector3(0, 0, 0.001f));
    engine::Player::Step();
  }
  state.SetItemsProcessed(state.iterations() * 100);
  state.counters["beams"] = EffectMgr::EffectCount();
  benchmark::DoNotOptimize(t);
}

}  // namespace

BENCHMARK(BM_EffectStream)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_LineFollow)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
