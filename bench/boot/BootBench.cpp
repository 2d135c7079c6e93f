// Start-up speed: the demo-shaped game booting through AppMain to the scripts' Main on the
// virtual clock, with a 2,000-entry bundle manifest and a 10,000-record ModelInfo table.
// Reported: frames from AppMain's creation to Main against what the per-frame rules give (the
// same boot with an empty manifest and an empty table, plus a frame for every further 1,000
// entries and every further 300 records), CPU milliseconds to Main, and the heap allocations of a
// steady frame after start-up.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "../common/AllocCounter.h"
#include "app/AppMain.h"
#include "app/FrameworkReset.h"
#include "app/MurGameLaucher.h"
#include "assets/ModelInfo.h"
#include "core/GameConst.h"
#include "foundation/ByteArray.h"
#include "foundation/KivJson.h"
#include "foundation/MurFS.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "platform/engine/Resources.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEntries = 2000;
constexpr int kRecords = 10000;

double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

void Write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}
std::string Bytes(const KivUtils::ByteArray& b) { return std::string(b.View().begin(), b.View().end()); }

// A game folder: built-in configurations, loose scripts with the installed archive beside them,
// the manifest and the table.
struct Game {
  fs::path base;
  explicit Game(const std::string& name, int entries, int records) {
    base = fs::temp_directory_path() / ("mjbench-boot-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(base);
    const fs::path res = base / "resources", root = base / "mjgame";
    Write(res / "Cfg/CoreCfg.json",
          R"({"absRootPath": "mjgame/", "absScriptPath": "scripts/", "absLogPath": "log/", "absResourcePath": "res/",
              "absCfgPath": "Cfg/", "absConfigPath": "config/", "pkgFile": "scripts.pkg", "mainfest": "res",
              "entryCfg": "AppCfg.json", "platformCfg": "PlatformCfg.json", "absServerLstPath": "ServerLst.json",
              "buildFrom": "bench", "appTag": "demo", "sdkTag": "debug", "sdkCfg": "SDKCfg.json"})");
    Write(res / "Cfg/AppCfg_debug.json", R"({"log": 0, "clientVersion": "1.0.0", "resVersion": "1.0.0"})");
    Write(res / "Cfg/PlatformCfg_demo.json", R"({"channel": "1000", "appTag": "demo"})");
    Write(res / "Cfg/ServerLst.json", "[]");
    Write(res / "games/default/update.prefab", R"({"name": "LoadingUI"})");
    Write(root / "scripts/Lua/base.lua", "");
    Write(root / "scripts/main.lua",
          "function Main() LoadingExtend.InitLuaStateRefresh(1, '') LoadingExtend.ShowLoading(false) end\n");
    Write(base / "pkg/readme.txt", "packed");
    auto writer = MurFS::MurFSFileWriter::GetWriter((root / "scripts/scripts.pkg").string());
    writer->WriteFiles((base / "pkg").string(), {(base / "pkg/readme.txt").string()});
    writer->Dispose();

    KivUtils::ByteArray manifest;
    manifest.WriteInt(entries);
    for (int i = 0; i < entries; ++i) {
      const std::string bundle = "bundle/b" + std::to_string(i);
      const std::string dep = "shader/s" + std::to_string(i % 20);
      manifest.WriteUTF("{\"name\":\"" + bundle + "\",\"Dependencies\":[\"" + dep + "\"]}");
    }
    Write(root / "res/res.mainfest", Bytes(manifest));

    KivUtils::ByteArray table;
    table.WriteInt(records);
    for (int i = 0; i < records; ++i) {
      KivBundle::ModelInfo rec;
      rec.ID = 100000 + i;
      rec.Model = "model_" + std::to_string(i % 500);
      rec.Scale = 1.0f + static_cast<float>(i % 7) / 4.0f;
      table.WriteUTF(rec.UniqueID());
      table.WriteUTF(KivJson::Json::Serialize(rec));
    }
    Write(root / "scripts/config/ModelInfo.txt", Bytes(table));
  }
  ~Game() { fs::remove_all(base); }

  // A fresh process state, then the launcher's hand-over; the frames until Main.
  int64_t Boot() const {
    ReleaseFramework(FrameworkRelease::Reset);
    engine::Player::Shutdown();
    engine::Application::Reset();
    engine::Player::Boot(engine::ClockMode::Virtual);
    engine::Application::SetDataPath((base / "data").string());
    engine::Application::SetPersistentDataPath((base / "persistent").string());
    engine::Resources::SetRoot((base / "resources").string());
    engine::GameObject* app = engine::GameObject::Create(GameConst::GameObj_Name);
    MurGameLaucher::Run(app, nullptr, nullptr);
    int64_t frames = 0;
    while (AppMain::Instance() && AppMain::Instance()->bootStage() != AppMain::BootStage::LuaRunning &&
           AppMain::Instance()->bootStage() != AppMain::BootStage::Failed && frames < 100000) {
      engine::Player::Step();
      ++frames;
    }
    if (!AppMain::Instance() || AppMain::Instance()->bootStage() != AppMain::BootStage::LuaRunning) return -1;
    return frames;
  }
};

void BM_BootToMain(benchmark::State& state) {
  engine::Debug::SetConsoleEcho(false);
  Game empty("empty", 0, 0);
  Game full("full", kEntries, kRecords);
  const int64_t base = empty.Boot();
  int64_t frames = 0, runs = 0;
  double cpu = 0;
  for (auto _ : state) {
    const double c0 = CpuSeconds();
    const int64_t f = full.Boot();
    cpu += CpuSeconds() - c0;
    if (f < 0) {
      state.SkipWithError("start-up did not reach Main");
      break;
    }
    frames += f;
    ++runs;
  }
  if (runs == 0) return;
  state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(runs);
  // The empty boot already takes one manifest step and one step for the empty table; beyond it
  // every further 1,000 entries and 300 records take a frame each.
  state.counters["frames_expected"] =
      static_cast<double>(base) + ((kEntries + 999) / 1000 - 1) + ((kRecords + 299) / 300 - 1);
  state.counters["frames_empty_boot"] = static_cast<double>(base);
  state.counters["cpu_ms_to_main"] = cpu / static_cast<double>(runs) * 1e3;

  // A steady frame after start-up: the Lua looper, timers, events and pools running idle.
  for (int i = 0; i < 120; ++i) engine::Player::Step();
  const int64_t a0 = mjbench::Allocations();
  constexpr int kSteady = 300;
  for (int i = 0; i < kSteady; ++i) engine::Player::Step();
  state.counters["allocs_per_steady_frame"] =
      static_cast<double>(mjbench::Allocations() - a0) / static_cast<double>(kSteady);
  ReleaseFramework(FrameworkRelease::Reset);
  engine::Player::Shutdown();
}
BENCHMARK(BM_BootToMain)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
