// The launcher's patching road against nginx on loopback, beside the curl command fetching the
// same packages: 5 packages holding 100 files, 50 MB in all.
//
//   bench_launcher --benchmark_counters_tabular=true
//
// BM_PatchRoad runs the version check and patching agent from the version request to its end:
// the version reply, the update list, then per package the resumable download with its length
// and SHA-1 digest check (the digest taken as it streams in), the unpack on several threads and
// the placing of its files; the next package downloads while one unpacks. It runs on the
// player's frames (virtual clock), which wait for the network or the unzip worker between them.
// BM_CurlPackages is `curl` fetching the 5 packages in one run (no checks, no unpacking).
// BM_CommandChain does the road's job with the command-line tools, package after package:
// `curl` fetches it, `sha1sum -c` checks its digest, `unzip -o -q` unpacks it.
// Counters: bytes_per_second over the package bytes; peak_rss_growth_MB (road only) is how far
// the process's peak resident memory rose above its resident memory at the start of the road;
// main_cpu_ms and cpu_ms (road only) are the CPU time the main thread and the whole process
// (every thread) spent on one road.
// Run it pinned to the cores it is meant for, e.g. `taskset -c 0-2 bench_launcher`.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../../tests/support/NginxServer.h"
#include "../../tests/support/PatchSite.h"
#include "../common/ProcStatus.h"
#include "launcher/HttpLoader.h"
#include "launcher/MurLoom.h"
#include "launcher/MurUpdateAgent.h"
#include "platform/engine/Application.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Player.h"
#include "platform/engine/WebRequest.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPackages = 5;
constexpr int kFilesPerPackage = 20;
constexpr size_t kFileBytes = 500 * 1000;  // 100 files of 0.5 MB: 50 MB

struct Site {
  fs::path root;
  std::unique_ptr<mjtest::PatchSite> site;
  std::unique_ptr<mjtest::NginxServer> web;
  int64_t packageBytes = 0;
  std::vector<std::string> packages;
  std::vector<std::string> sha1Hex;  // per package, as sha1sum writes it
};

std::string Sha1Hex(const std::string& bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_sha1(), nullptr);
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < n; ++i) {
    hex += digits[md[i] >> 4];
    hex += digits[md[i] & 15];
  }
  return hex;
}

// Files as a game's patch holds them: data that compresses somewhat (repeated runs among random
// bytes), so that unpacking does real inflating work.
std::string FileData(uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(kFileBytes, '\0');
  for (size_t i = 0; i < s.size();) {
    const size_t run = 16 + rng() % 48;
    const char c = static_cast<char>(rng() & 0xFF);
    const bool repeat = (rng() & 3) == 0;
    for (size_t k = 0; k < run && i < s.size(); ++k, ++i) s[i] = repeat ? c : static_cast<char>(rng() & 0xFF);
  }
  return s;
}

// Made once and never destroyed, so that the exit handler below can still stop nginx and
// remove the folder.
Site& TheSite() {
  static Site& s = *[] {
    auto* made = new Site();
    Site& site = *made;
    site.root = fs::temp_directory_path() / ("mj_bench_launcher_" + std::to_string(::getpid()));
    fs::remove_all(site.root);
    site.site = std::make_unique<mjtest::PatchSite>((site.root / "www").string());
    std::vector<mjtest::PatchEntry> list;
    for (int p = 0; p < kPackages; ++p) {
      std::vector<std::pair<std::string, std::string>> files;
      for (int f = 0; f < kFilesPerPackage; ++f) {
        files.emplace_back("res/pack" + std::to_string(p) + "/file" + std::to_string(f) + ".bundle",
                           FileData(static_cast<uint32_t>(p * 100 + f + 1)));
      }
      const std::string name = "p" + std::to_string(p) + ".zip";
      auto e =
          site.site->AddPackage("patches/" + name, "1.0." + std::to_string(p), "1.0." + std::to_string(p + 1), files);
      e.package = name;
      site.packageBytes += e.size;
      site.packages.push_back(name);
      site.sha1Hex.push_back(Sha1Hex(site.site->Read("patches/" + name)));
      list.push_back(e);
    }
    site.site->WriteList("list.json", list);
    site.web = std::make_unique<mjtest::NginxServer>(site.site->folder());
    if (!site.web->ok()) std::fprintf(stderr, "nginx: %s\n", site.web->error().c_str());
    std::string base = site.web->Url("");
    base.pop_back();
    site.site->Write("version.json",
                     mjtest::PatchSite::VersionReply("1.0.0", "1.0." + std::to_string(kPackages), base));
    std::atexit([] {
      TheSite().web.reset();
      std::error_code ec;
      fs::remove_all(TheSite().root, ec);
    });
    return made;
  }();
  return s;
}

double CpuMs(clockid_t which) {
  timespec ts{};
  clock_gettime(which, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}
double ThreadCpuMs() { return CpuMs(CLOCK_THREAD_CPUTIME_ID); }
double ProcessCpuMs() { return CpuMs(CLOCK_PROCESS_CPUTIME_ID); }

using mjbench::StatusKb;

struct Setting : KivCommon::Update::Interface::IUpdateSetting {
  std::string storage, url, res = "1.0.0";
  std::string getAppTag() override { return "bench"; }
  std::string getChannelId() override { return "0"; }
  std::string getDeviceID() override { return ""; }
  std::string getStoragePath() override { return storage; }
  std::string getCurVersionUrl() override { return url; }
  std::string getCurClientVersion() override { return "1.0.0"; }
  std::string getCurResVersion() override { return res; }
  std::string getInsideVersionUr() override { return url; }
  std::string getInsideClientVersion() override { return "1.0.0"; }
  std::string getInsideResVersion() override { return "1.0.0"; }
  std::string getInstallFile() override { return storage + "/install.txt"; }
  bool IsNeedUpdate() override { return true; }
};

struct Listener : KivCommon::Update::Interface::IUpdateListener {
  bool finished = false;
  std::string warning, reached;
  void onPatchedProgresss(float, const std::string&) override {}
  void onPatchedTips(const std::string&) override {}
  void onPatchedWarning(const std::string& tips, Action) override { warning = tips; }
  void onPatched(const std::string&, const std::string&) override {}
  void onFinish(const std::string&, const std::string& r) override {
    finished = true;
    reached = r;
  }
  void installApk(const std::string&) override {}
  void onClearAppCache() override {}
  void getWWWData(const std::string&, WWWHandler) override {}
};

void BM_PatchRoad(benchmark::State& state) {
  engine::Debug::SetConsoleEcho(false);
  Site& site = TheSite();
  if (!site.web->ok()) {
    state.SkipWithError("nginx did not start");
    return;
  }
  engine::Player::Boot(engine::ClockMode::Virtual);
  int64_t peakGrowthKb = 0;
  double cpuMs = 0.0, processMs = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    Setting setting;
    setting.storage = (site.root / "store").string();
    fs::remove_all(setting.storage);
    fs::create_directories(setting.storage);
    setting.url = site.web->Url("/version.json");
    Listener listener;
    { std::ofstream("/proc/self/clear_refs") << "5"; }  // restart the peak at the current size
    const int64_t startKb = StatusKb("VmRSS");
    const double cpuStart = ThreadCpuMs();
    const double processStart = ProcessCpuMs();
    state.ResumeTiming();
    KivLauncher::Version::MurVersionAgent::CheckVersion(&setting, &listener);
    while (!listener.finished && listener.warning.empty()) {
      engine::WebRequestManager::Wait(1);
      engine::Player::Step();
    }
    state.PauseTiming();
    cpuMs += ThreadCpuMs() - cpuStart;
    processMs += ProcessCpuMs() - processStart;
    peakGrowthKb = std::max(peakGrowthKb, StatusKb("VmHWM") - startKb);
    if (!listener.warning.empty()) state.SkipWithError(listener.warning.c_str());
    if (listener.reached != "1.0." + std::to_string(kPackages)) state.SkipWithError("the chain was not applied");
    if (!fs::exists(fs::path(setting.storage) / "res/pack4/file19.bundle")) state.SkipWithError("files missing");
    KivLauncher::Version::MurUpdateAgent::ResetForTests();
    engine::Player::Step();
    state.ResumeTiming();
  }
  engine::Player::Shutdown();
  state.SetBytesProcessed(state.iterations() * site.packageBytes);
  state.counters["peak_rss_growth_MB"] = static_cast<double>(peakGrowthKb) / 1024.0;
  state.counters["package_MB"] = static_cast<double>(site.packageBytes) / 1e6;
  const double n = state.iterations() ? static_cast<double>(state.iterations()) : 1.0;
  state.counters["main_cpu_ms"] = cpuMs / n;
  state.counters["cpu_ms"] = processMs / n;
}

void BM_CurlPackages(benchmark::State& state) {
  Site& site = TheSite();
  if (!site.web->ok()) {
    state.SkipWithError("nginx did not start");
    return;
  }
  const fs::path out = site.root / "curl";
  std::string cmd = "curl -s";
  for (const std::string& p : site.packages) cmd += " -o " + (out / p).string() + " " + site.web->Url("/patches/" + p);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    fs::create_directories(out);
    state.ResumeTiming();
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(state.iterations() * site.packageBytes);
}

void BM_CommandChain(benchmark::State& state) {
  Site& site = TheSite();
  if (!site.web->ok()) {
    state.SkipWithError("nginx did not start");
    return;
  }
  const fs::path out = site.root / "chain";
  std::string cmd;
  for (size_t i = 0; i < site.packages.size(); ++i) {
    const std::string zip = (out / site.packages[i]).string();
    if (!cmd.empty()) cmd += " && ";
    cmd += "curl -s -f -o " + zip + " " + site.web->Url("/patches/" + site.packages[i]) + " && echo '" +
           site.sha1Hex[i] + "  " + zip + "' | sha1sum -c --quiet - && unzip -o -q " + zip + " -d " +
           (out / "store").string() + " && rm " + zip;
  }
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    fs::create_directories(out);
    state.ResumeTiming();
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("the command chain failed");
    state.PauseTiming();
    if (!fs::exists(out / "store/res/pack4/file19.bundle")) state.SkipWithError("files missing");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * site.packageBytes);
}

BENCHMARK(BM_CurlPackages)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandChain)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatchRoad)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
