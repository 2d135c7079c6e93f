// Throughput of the resumable downloader against the curl command, both fetching the same
// 200 MB file from a loopback server in a child process, and the downloader's peak memory.
//
//   bench_download --benchmark_counters_tabular=true
// Counters: bytes_per_second; peak_rss_growth_MB (downloader only) is how far the process's
// peak resident memory rose above its resident memory at the start of the download.
// BM_SmallDownloadBeyondBound asks for a 500 MB body in one piece, announced or not: the
// download is refused once the body passes the bound, so memory stays near the bound.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "../common/ForkedServer.h"
#include "launcher/HttpLoadMgr.h"
#include "platform/engine/Debug.h"
#include "platform/engine/WebRequest.h"

namespace {

constexpr int64_t kFileSize = 200LL * 1000 * 1000;
constexpr int64_t kHugeSize = 500LL * 1000 * 1000;

using Server = mjbench::ForkedServer;

// A child process answering every connection with the file (HTTP/1.1, one request each).
Server& TheServer() {
  static Server s = mjbench::StartForkedServer([](int c, const std::string& head) {
    static const std::string block = [] {
      std::string b(1 << 20, '\0');
      for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>((i * 31 + i / 977) & 0xFF);
      return b;
    }();
    // "/huge" and "/huge-unannounced": 500 MB, with and without Content-Length.
    const bool huge = head.find(" /huge") != std::string::npos;
    const bool announced = head.find(" /huge-unannounced") == std::string::npos;
    mjbench::SendReply(c, block, huge ? kHugeSize : kFileSize, announced, "Accept-Ranges: bytes\r\n");
  });
  return s;
}

// The folder holds the 200 MB download: it goes when the bench ends.
std::filesystem::path Folder() {
  static const std::filesystem::path p = mjbench::TempFolder("mj_bench_download_");
  return p;
}

using mjbench::StatusKb;

void BM_CurlCommand(benchmark::State& state) {
  const Server& srv = TheServer();
  const std::string out = (Folder() / "curl.bin").string();
  const std::string cmd = "curl -s -o " + out + " http://127.0.0.1:" + std::to_string(srv.port) + "/big.bin";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("curl failed");
    state.PauseTiming();
    if (std::filesystem::file_size(out) != static_cast<uintmax_t>(kFileSize)) state.SkipWithError("short file");
    std::filesystem::remove(out);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_Downloader(benchmark::State& state) {
  engine::Debug::SetConsoleEcho(false);
  const Server& srv = TheServer();
  auto& mgr = KivCommon::HTTP::HttpLoadMgr::Instance();
  mgr.Initialize(Folder().string(), "http://127.0.0.1:" + std::to_string(srv.port) + "/");
  int64_t peakGrowthKb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(Folder() / "big.bin");
    { std::ofstream("/proc/self/clear_refs") << "5"; }  // restart the peak at the current size
    const int64_t startKb = StatusKb("VmRSS");
    state.ResumeTiming();
    bool done = false;
    KivCommon::HTTP::HttpLoadCode code{};
    mgr.DownloadLarge(
        "big.bin", "big.bin", "bench",
        [&](KivCommon::HTTP::IAsyncTask&, KivCommon::HTTP::HttpLoadCode c) {
          done = true;
          code = c;
        },
        nullptr, nullptr, "", 0, "");
    // The player pumps the client once per frame; here frames follow each other at once.
    while (!done) {
      engine::WebRequestManager::Pump();
      mgr.OnUpdate();
      if (!done) engine::WebRequestManager::Wait(1);
    }
    state.PauseTiming();
    peakGrowthKb = std::max(peakGrowthKb, StatusKb("VmHWM") - startKb);
    if (code != KivCommon::HTTP::HttpLoadCode::eOK ||
        std::filesystem::file_size(Folder() / "big.bin") != static_cast<uintmax_t>(kFileSize)) {
      state.SkipWithError("download failed");
    }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
  state.counters["peak_rss_growth_MB"] = static_cast<double>(peakGrowthKb) / 1024.0;
}

// arg 1: the reply announces its length; 0: it does not.
void BM_SmallDownloadBeyondBound(benchmark::State& state) {
  engine::Debug::SetConsoleEcho(false);
  const Server& srv = TheServer();
  auto& mgr = KivNet::HttpLoadMgr::Instance();
  mgr.Initialize(Folder().string(), "http://127.0.0.1:" + std::to_string(srv.port) + "/");
  const std::string path = state.range(0) ? "huge" : "huge-unannounced";
  int64_t peakGrowthKb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const int64_t startKb = StatusKb("VmRSS");
    state.ResumeTiming();
    bool done = false;
    KivNet::HttpLoadCode code{};
    mgr.DownloadSmall(
        path, "huge.bin", "bench",
        [&](KivNet::IAsyncTask&, KivNet::HttpLoadCode c) {
          done = true;
          code = c;
        },
        nullptr, nullptr, "", 0, "");
    while (!done) {
      engine::WebRequestManager::Pump();
      mgr.OnUpdate();
      if (!done) engine::WebRequestManager::Wait(1);
    }
    state.PauseTiming();
    peakGrowthKb = std::max(peakGrowthKb, StatusKb("VmHWM") - startKb);
    if (code != KivNet::HttpLoadCode::eError) state.SkipWithError("the body beyond the bound was accepted");
    state.ResumeTiming();
  }
  state.counters["peak_rss_growth_MB"] = static_cast<double>(peakGrowthKb) / 1024.0;
  state.counters["bound_MB"] = static_cast<double>(mgr.SmallDownloadMaxBytes) / (1024.0 * 1024.0);
}

BENCHMARK(BM_CurlCommand)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallDownloadBeyondBound)->Arg(1)->Arg(0)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Downloader)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlCommand)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
