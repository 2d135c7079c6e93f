// What an oversized reply costs the launcher: a 50 MiB version reply read through the launcher's
// request functions, with their reply bound and without it, and a patch package whose body
// runs 50 MiB past the 1 MiB its update list gives. The server is a child process on loopback.
//
//   bench_replies --benchmark_counters_tabular=true
// Counters: peak_rss_growth_MB is how far the process's peak resident memory rose above its
// resident memory at the start of the request; partial_file_MB (package) the largest partial
// file seen while the body arrived.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "../common/ForkedServer.h"
#include "launcher/HttpLoadMgr.h"
#include "launcher/WebTools.h"
#include "platform/engine/Debug.h"
#include "platform/engine/WebRequest.h"

namespace {

constexpr int64_t kReplySize = 50LL * 1024 * 1024;
constexpr int64_t kPackageSize = 1LL * 1024 * 1024;

using Server = mjbench::ForkedServer;

// A child process answering every request with 50 MiB; "/unannounced..." without Content-Length.
Server& TheServer() {
  static Server s = mjbench::StartForkedServer([](int c, std::string& head) {
    static const std::string block(1 << 20, 'x');
    // Read the request body too: closing with unread bytes would reset the connection.
    if (const size_t at = head.find("Content-Length: "); at != std::string::npos) {
      const size_t want = head.find("\r\n\r\n") + 4 + std::stoul(head.substr(at + 16));
      char buf[4096];
      while (head.size() < want) {
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, static_cast<size_t>(n));
      }
    }
    mjbench::SendReply(c, block, kReplySize, head.find(" /unannounced") == std::string::npos);
  });
  return s;
}

std::string Url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(TheServer().port) + path; }

// Partial downloads land here; the folder goes when the bench ends.
std::filesystem::path Folder() {
  static const std::filesystem::path p = mjbench::TempFolder("mj_bench_replies_");
  return p;
}

using mjbench::StatusKb;

// arg 0: 1 with the launcher's reply bound, 0 without it; arg 1: 1 when the reply announces its length.
void BM_VersionReply(benchmark::State& state) {
  engine::Debug::SetConsoleEcho(false);
  const bool bounded = state.range(0) != 0;
  KivCommon::HTTP::WebTools::SetMaxReplyBytes(bounded ? KivCommon::HTTP::WebTools::DEFAULT_MAX_REPLY_BYTES : 0);
  const std::string url = Url(state.range(1) ? "/version" : "/unannounced/version");
  int64_t peakGrowthKb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    { std::ofstream("/proc/self/clear_refs") << "5"; }  // restart the peak at the current size
    const int64_t startKb = StatusKb("VmRSS");
    state.ResumeTiming();
    bool done = false, success = false;
    KivCommon::HTTP::WebTools::HttpPosReq(
        url, "{\"os\":\"android\"}",
        [&](bool ok, int32_t, const std::string&) {
          done = true;
          success = ok;
        },
        20);
    while (!done) {
      engine::WebRequestManager::Pump();
      if (!done) engine::WebRequestManager::Wait(1);
    }
    state.PauseTiming();
    peakGrowthKb = std::max(peakGrowthKb, StatusKb("VmHWM") - startKb);
    if (success == bounded)
      state.SkipWithError(bounded ? "the reply beyond the bound was accepted" : "the reply failed");
    state.ResumeTiming();
  }
  KivCommon::HTTP::WebTools::SetMaxReplyBytes(KivCommon::HTTP::WebTools::DEFAULT_MAX_REPLY_BYTES);
  state.counters["peak_rss_growth_MB"] = static_cast<double>(peakGrowthKb) / 1024.0;
}

// arg: 1 when the reply announces its length.
void BM_PackagePastItsLength(benchmark::State& state) {
  engine::Debug::SetConsoleEcho(false);
  auto& mgr = KivCommon::HTTP::HttpLoadMgr::Instance();
  mgr.Initialize(Folder().string(), Url("/"));
  const std::string path = state.range(0) ? "package.zip" : "unannounced/package.zip";
  const std::filesystem::path partial = Folder() / (path + ".tmp");
  int64_t largestPartial = 0;
  for (auto _ : state) {
    bool done = false;
    KivCommon::HTTP::HttpLoadCode code{};
    mgr.DownloadLarge(
        path, path, "bench",
        [&](KivCommon::HTTP::IAsyncTask&, KivCommon::HTTP::HttpLoadCode c) {
          done = true;
          code = c;
        },
        nullptr, nullptr, "", kPackageSize, "AAAA");
    while (!done) {
      engine::WebRequestManager::Pump();
      mgr.OnUpdate();
      std::error_code ec;
      const auto size = std::filesystem::file_size(partial, ec);
      if (!ec) largestPartial = std::max(largestPartial, static_cast<int64_t>(size));
      if (!done) engine::WebRequestManager::Wait(1);
    }
    if (code != KivCommon::HTTP::HttpLoadCode::eFileLengthError)
      state.SkipWithError("the long package was not refused");
  }
  state.counters["partial_file_MB"] = static_cast<double>(largestPartial) / (1024.0 * 1024.0);
}

BENCHMARK(BM_VersionReply)
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackagePastItsLength)->Arg(1)->Arg(0)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
