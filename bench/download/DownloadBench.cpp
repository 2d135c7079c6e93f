// Throughput of the resumable downloader against the curl command, both fetching the same
// 200 MB file from a loopback server in a child process, and the downloader's peak memory.
//
//   bench_download --benchmark_counters_tabular=true
// Counters: bytes_per_second; peak_rss_growth_MB (downloader only) is how far the process's
// peak resident memory rose above its resident memory at the start of the download.
// BM_SmallDownloadBeyondBound asks for a 500 MB body in one piece, announced or not: the
// download is refused once the body passes the bound, so memory stays near the bound.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "../../tests/support/LoopbackSocket.h"
#include "launcher/HttpLoadMgr.h"
#include "platform/engine/Debug.h"
#include "platform/engine/WebRequest.h"

namespace {

constexpr int64_t kFileSize = 200LL * 1000 * 1000;
constexpr int64_t kHugeSize = 500LL * 1000 * 1000;

struct Server {
  pid_t pid = -1;
  int port = 0;
};

// A child process answering every connection with the file (HTTP/1.1, one request each).
Server& TheServer() {
  static Server s = [] {
    Server srv;
    const mjtest::Listener listener = mjtest::ListenLoopback();
    const int fd = listener.fd;
    srv.port = listener.port;
    srv.pid = ::fork();
    if (srv.pid == 0) {
      std::string block(1 << 20, '\0');
      for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 31 + i / 977) & 0xFF);
      for (;;) {
        int c = ::accept(fd, nullptr, nullptr);
        if (c < 0) continue;
        const std::string head = mjtest::ReadRequestHead(c);
        // "/huge" and "/huge-unannounced": 500 MB, with and without Content-Length.
        const bool huge = head.find(" /huge") != std::string::npos;
        const bool announced = head.find(" /huge-unannounced") == std::string::npos;
        const int64_t size = huge ? kHugeSize : kFileSize;
        std::string h = "HTTP/1.1 200 OK\r\n";
        if (announced) h += "Content-Length: " + std::to_string(size) + "\r\n";
        h += "Accept-Ranges: bytes\r\nConnection: close\r\n\r\n";
        bool ok = mjtest::SendAll(c, h);
        for (int64_t sent = 0; ok && sent < size;) {
          const size_t n = static_cast<size_t>(std::min<int64_t>(size - sent, static_cast<int64_t>(block.size())));
          ok = mjtest::SendAll(c, std::string_view(block.data(), n));
          sent += static_cast<int64_t>(n);
        }
        ::close(c);
      }
    }
    ::close(fd);
    std::atexit([] {
      if (TheServer().pid > 0) {
        ::kill(TheServer().pid, SIGTERM);
        ::waitpid(TheServer().pid, nullptr, 0);
      }
    });
    return srv;
  }();
  return s;
}

std::filesystem::path Folder() {
  static const std::filesystem::path p = [] {
    auto d = std::filesystem::temp_directory_path() / ("mj_bench_download_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    // The folder holds the 200 MB download: remove it when the bench ends (only the process that
    // made it; the server child never returns from its loop).
    // The path is kept on the heap: the handler runs after the function's static is destroyed.
    static const pid_t owner = ::getpid();
    static const std::filesystem::path* made = new std::filesystem::path(d);
    std::atexit([] {
      if (::getpid() != owner) return;
      std::error_code ec;
      std::filesystem::remove_all(*made, ec);
    });
    return d;
  }();
  return p;
}

int64_t StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string k = std::string(key) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(k, 0) == 0) return std::stoll(line.substr(k.size()));
  }
  return 0;
}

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
