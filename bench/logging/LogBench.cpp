// Costs on the main thread of logging: a gated and a printed log call, the capture of an engine
// error into the pending list (the duplicate check scans the list), and the upload thread's
// per-entry encoding and body building.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "foundation/LogUtils.h"
#include "foundation/MurLog.h"
#include "foundation/MurLogThread.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Player.h"

using KivUtils::LogUtils;
using KivUtils::MurLog;
using KivUtils::MurLogThread;

namespace {

// A logger on the Android player, with an upload thread that never sends during the run
// (release interval, virtual clock standing still).
void StartLogger(int32_t level) {
  engine::Debug::SetConsoleEcho(false);
  engine::Player::Boot(engine::ClockMode::Virtual);
  engine::Application::SetPlatform(engine::Platform::Android);
  MurLog::Initialize("http://127.0.0.1:9/none", "bench", "1", false, level, "");
  LogUtils::Register(MurLog::GetLogPlugin());
  MurLogThread::WaitForChecks(1);
}

void StopLogger() {
  LogUtils::Register(nullptr);
  MurLog::Reset();
  engine::Debug::ClearRecent();
}

void BM_LogGatedOut(benchmark::State& state) {
  StartLogger(0);
  int i = 0;
  for (auto _ : state) LogUtils::Log("value", ++i, 2.5);
  StopLogger();
}
BENCHMARK(BM_LogGatedOut);

void BM_LogPrinted(benchmark::State& state) {
  StartLogger(3);
  int i = 0;
  for (auto _ : state) LogUtils::Log("value", ++i, 2.5);
  StopLogger();
}
BENCHMARK(BM_LogPrinted);

// An error that is already pending, with `range(0)` entries ahead of it: the whole list is
// scanned and nothing is added.
void BM_CaptureDuplicate(benchmark::State& state) {
  StartLogger(3);
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i)
    engine::Debug::LogError("NullReferenceException: Object reference not set " + std::to_string(i));
  const std::string last = "NullReferenceException: Object reference not set " + std::to_string(n - 1);
  for (auto _ : state) engine::Debug::LogError(last);
  StopLogger();
}
BENCHMARK(BM_CaptureDuplicate)->Arg(1)->Arg(100)->Arg(1000);

// New errors on a full list: scan, append and drop the oldest.
void BM_CaptureNewOnFullList(benchmark::State& state) {
  StartLogger(3);
  int i = 0;
  for (; i < 1000; ++i) engine::Debug::LogError("error " + std::to_string(i));
  for (auto _ : state) engine::Debug::LogError("error " + std::to_string(++i));
  StopLogger();
}
BENCHMARK(BM_CaptureNewOnFullList);

void BM_CompressEntry(benchmark::State& state) {
  std::string entry = "NullReferenceException: Object reference not set to an instance of an object\n";
  for (int i = 0; i < 8; ++i)
    entry += "  at Kiv.Game.Board.Update () [0x0001c] in Board.cs:" + std::to_string(100 + i) + "\n";
  for (auto _ : state) benchmark::DoNotOptimize(MurLogThread::Compress(entry));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(entry.size()));
}
BENCHMARK(BM_CompressEntry);

void BM_BuildBody1000(benchmark::State& state) {
  std::vector<std::string> encoded(1000, MurLogThread::Compress("error text\nstack"));
  for (auto _ : state) benchmark::DoNotOptimize(MurLogThread::BuildBody(encoded, 1700000000000, "app", "1.0.0"));
}
BENCHMARK(BM_BuildBody1000);

}  // namespace

BENCHMARK_MAIN();
