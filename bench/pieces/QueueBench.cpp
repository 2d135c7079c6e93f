// The piece creation queue building a full table (144 tiles, 2 dice and the table) from the
// empty piece template: the frames it takes ("frames", what the per-frame limit of 108 gives)
// and the CPU time per piece ("us/piece") of the queue steps, the template clone, the
// component and its set-up. The pieces carry no model record, so each gets the built-in capsule
// at once: the figure is the queue's own cost, without bundle loading.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "board/ChessMgr.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Player.h"
#include "platform/engine/Resources.h"
#include "platform/engine/ResourcesAssets.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTiles = 144;
constexpr int kPieces = kTiles + 2 + 1;

std::string Boot() {
  engine::Debug::SetConsoleEcho(false);
  engine::Player::Shutdown();
  engine::Player::Boot(engine::ClockMode::Virtual);
  const fs::path root = fs::temp_directory_path() / ("mj-queue-bench-" + std::to_string(::getpid()));
  fs::create_directories(root / "prefab");
  std::ofstream(root / "prefab" / "roleTemp.prefab") << R"({"name": "roleTemp"})";
  engine::Resources::SetRoot(root.string());
  return root.string();
}

void Queue(int32_t id, int32_t type) {
  auto d = std::make_shared<ChessData>();
  d->id = id;
  d->type = type;
  d->skinId = 0;
  ChessMgr::Chesss.AddData(id, d);
  ChessMgr::addChessFactory(d, nullptr);
}

void BM_QueueFullTable(benchmark::State& state) {
  const std::string root = Boot();
  ChessMgr::initilize();
  double frames = 0;
  double micros = 0;
  int64_t rounds = 0;
  for (auto _ : state) {
    Queue(1000, ChessData::kTypeDesk);
    Queue(2000, ChessData::kTypeDice);
    Queue(2001, ChessData::kTypeDice);
    for (int32_t i = 1; i <= kTiles; ++i) Queue(i, 3);
    int n = 0;
    const auto t0 = std::chrono::steady_clock::now();
    while (ChessMgr::Chesss.AllChess().size() < static_cast<size_t>(kPieces) && n < 10) {
      engine::Player::Step();
      ++n;
    }
    const auto t1 = std::chrono::steady_clock::now();
    frames += n;
    micros += std::chrono::duration<double, std::micro>(t1 - t0).count();
    ++rounds;
    state.PauseTiming();
    ChessMgr::Chesss.RemoveAll();
    ChessMgr::Chesss.Clear();
    engine::Player::Step();  // deferred destruction of the pieces
    state.ResumeTiming();
  }
  state.counters["frames"] = frames / static_cast<double>(rounds);
  state.counters["us/piece"] = micros / static_cast<double>(rounds) / kPieces;
  ChessMgr::Release();
  engine::Player::Shutdown();
  engine::ResourcesAssets::ClearCache();
  fs::remove_all(root);
}
BENCHMARK(BM_QueueFullTable)->Unit(benchmark::kMillisecond);

}  // namespace
