// Animators and one-shot sounds per frame.
// - BM_Animators: 1,000 animators, each with 8 parameters and 6 states, updated every frame the
//   way game code drives them (a damped float and an integer set per animator, then the
//   frame's animation step with its transitions and clip events): ns per animator per frame
//   ("ns/animator") and heap allocations per frame ("allocs/frame").
// - BM_OneShots: 500 one-shot sounds a second through the audio manager (AppAudioWidget.Play
//   over a cached clip, completions on the timer service), 60 frames a second: heap
//   allocations per frame and per play in steady state.
//
// This file holds the program's one inclusion of AllocCounter.h (it replaces operator new).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../common/AllocCounter.h"
#include "app/FrameworkReset.h"
#include "assets/ConfMgr.h"
#include "assets/PoolMgr.h"
#include "core/AppPath.h"
#include "core/TimerMgr.h"
#include "foundation/ByteArray.h"
#include "platform/engine/Animator.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "platform/engine/Resources.h"
#include "world/AppAudioWidget.h"
#include "world/AudioMgr.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

// 8 parameters, 6 states: a loop of moves on "action", hits on a trigger, a run blend on
// "speed", and a clip event in two of the states.
const char* kController = R"({
  "parameters": [{"name":"speed","type":"float"},{"name":"action","type":"int"},{"name":"hit","type":"trigger"},
                 {"name":"alive","type":"bool","default":true},{"name":"blend","type":"float"},
                 {"name":"dir","type":"int"},{"name":"jump","type":"trigger"},{"name":"sit","type":"bool"}],
  "defaultState": "idle",
  "states": [{"name":"idle","length":1.0,"loop":true},{"name":"run","length":0.6,"loop":true,
              "events":[{"time":0.3,"function":"onStep","int":1}]},
             {"name":"attack","length":0.5,"events":[{"time":0.25,"function":"onHit"}]},
             {"name":"hurt","length":0.3},{"name":"jump","length":0.4},{"name":"sit","length":2.0,"loop":true}],
  "transitions": [
    {"from":"idle","to":"run","conditions":[{"parameter":"speed","mode":"greater","threshold":0.5}]},
    {"from":"run","to":"idle","conditions":[{"parameter":"speed","mode":"less","threshold":0.5}]},
    {"from":"idle","to":"attack","conditions":[{"parameter":"action","mode":"equals","threshold":1}]},
    {"from":"attack","to":"idle","exitTime":1.0},
    {"from":"Any","to":"hurt","conditions":[{"parameter":"hit","mode":"if"}]},
    {"from":"hurt","to":"idle","exitTime":1.0,"conditions":[{"parameter":"alive","mode":"if"}]},
    {"from":"idle","to":"jump","conditions":[{"parameter":"jump","mode":"if"}]},
    {"from":"jump","to":"idle","exitTime":1.0},
    {"from":"idle","to":"sit","conditions":[{"parameter":"sit","mode":"if"}]},
    {"from":"sit","to":"idle","conditions":[{"parameter":"sit","mode":"ifnot"}]}]
})";

// All animators share one controller, and each runs the same input pattern shifted by its index,
// so that transitions spread over the frames instead of falling together. Setup and warm-up stay
// outside the timed loop and the allocation count.
void BM_Animators(benchmark::State& state) {
  Debug::SetConsoleEcho(false);
  // Both benchmarks run in one process, so each drops the previous player before booting its own
  // on a virtual clock.
  Player::Shutdown();
  Player::Boot(ClockMode::Virtual);
  auto controller = AnimatorController::FromJson("bench", kController);
  constexpr int kCount = 1000;
  std::vector<Animator*> anims;
  anims.reserve(kCount);
  for (int i = 0; i < kCount; ++i) {
    auto* a = GameObject::Create("actor")->AddComponent<Animator>();
    a->runtimeAnimatorController(controller);
    anims.push_back(a);
  }
  // Hashed once here, so that the timed loop does not include the cost of hashing names.
  const int32_t speed = Animator::StringToHash("speed");
  const int32_t action = Animator::StringToHash("action");
  const int32_t hit = Animator::StringToHash("hit");
  const float dt = 1.0f / 60.0f;
  int64_t frame = 0;
  // Warm up: every state visited once.
  for (int f = 0; f < 240; ++f) {
    for (int i = 0; i < kCount; ++i) {
      // The target flips every 60 frames: at f = 0, animators 0 to 59 aim at 0 and 60 to 119 at 1.
      // Damping moves the value there over several frames, so it crosses the 0.5 threshold between
      // idle and run some time after the flip.
      anims[i]->SetFloat(speed, ((f + i) / 60) % 2 ? 1.0f : 0.0f, 0.12f, dt);
      // The value is 1 for a single frame in 90, so only an animator that is idle at that moment
      // can start its attack.
      anims[i]->SetInteger(action, (f + i) % 90 == 0 ? 1 : 0);
      if ((f + i) % 150 == 0) anims[i]->SetTrigger(hit);
    }
    Animator::UpdateAll(dt);
  }
  const int64_t before = mjbench::Allocations();
  for (auto _ : state) {
    // Counting restarts at 0 after the warm-up, so the input pattern begins again while the
    // animators keep the states they reached.
    const int64_t f = frame++;
    for (int i = 0; i < kCount; ++i) {
      Animator* a = anims[i];
      a->SetFloat(speed, ((f + i) / 60) % 2 ? 1.0f : 0.0f, 0.12f, dt);
      a->SetInteger(action, (f + i) % 90 == 0 ? 1 : 0);
      if ((f + i) % 150 == 0) a->SetTrigger(hit);
    }
    Animator::UpdateAll(dt);
  }
  const double frames = static_cast<double>(state.iterations());
  // The rate is animator updates per second, and inverting it gives seconds per update: 600 frames
  // in 0.06 s are 600,000 updates, or 100 ns each.
  state.counters["ns/animator"] =
      benchmark::Counter(frames * kCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs/frame"] = static_cast<double>(mjbench::Allocations() - before) / frames;
  Player::Shutdown();
}
BENCHMARK(BM_Animators)->Unit(benchmark::kMicrosecond);

// Finds the tool relative to the running benchmark: from /build/bench/x, two parent steps give
// /build, then apps/mjpack/mjpack is appended. If the link cannot be read, the bare name leaves
// the lookup to the shell's PATH.
std::string MjpackPath() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return "mjpack";
  // readlink does not terminate its result; the buffer size passed above leaves one byte for this
  // zero.
  buf[n] = 0;
  return (fs::path(buf).parent_path().parent_path() / "apps" / "mjpack" / "mjpack").string();
}

// Writes a silent 16-bit mono PCM file. Integers go out in the host's byte order, which must be
// little-endian to match the format.
void WriteWav(const std::string& path, uint32_t samples) {
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out << "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 36 bytes of remaining headers plus the data.
  // For 300 samples that is 636, in a file of 644 bytes.
  u32(36 + samples * 2);
  out << "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  // At 1000 samples a second the sample count equals the length in milliseconds; the byte rate
  // below is twice this, at 2 bytes a sample.
  u32(1000);
  u32(2000);
  u16(2);
  u16(16);
  out << "data";
  u32(samples * 2);
  std::string zeros(samples * 2, '\0');
  out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
}

void BM_OneShots(benchmark::State& state) {
  Debug::SetConsoleEcho(false);
  Player::Shutdown();
  Player::Boot(ClockMode::Virtual);
  // The process id keeps runs going on at the same time in separate folders.
  const fs::path root = fs::temp_directory_path() / ("mjbench-audio-" + std::to_string(getpid()));
  fs::create_directories(root / "src" / "tick");
  fs::create_directories(root / "res" / "audio");
  fs::create_directories(root / "config");
  WriteWav((root / "src" / "tick" / "tick.wav").string(), 300);  // 0.3 s
  // The bundle's path below res, audio/tick, is the name the manifest gives it and must match
  // ResPath in the table below. The quotes keep a path with spaces as one argument.
  const std::string pack = "'" + MjpackPath() + "' bundle '" + (root / "src" / "tick").string() + "' '" +
                           (root / "res" / "audio" / "tick").string() + "' >/dev/null 2>&1";
  const std::string manifest = "'" + MjpackPath() + "' manifest '" + (root / "res").string() + "' '" +
                               (root / "res" / "res.mainfest").string() + "' >/dev/null 2>&1";
  // The order matters: the manifest lists the bundles it finds on disk, so packing must succeed
  // first.
  if (std::system(pack.c_str()) != 0 || std::system(manifest.c_str()) != 0) {
    state.SkipWithError("mjpack failed (build the mjpack target)");
    return;
  }
  {
    // A one-record table written directly in the layout of mjpack tables: the count, then the key
    // and its JSON text.
    KivUtils::ByteArray b;
    b.WriteInt(1);
    b.WriteUTF("tick");
    b.WriteUTF(R"({"Id":"tick","ResPath":"audio/tick"})");
    std::ofstream((root / "config" / "ModelConfig.txt").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(b.View().data()), static_cast<std::streamsize>(b.View().size()));
  }
  AppPath::ConfigPath = (root / "config").string();
  bool ready = false;
  KivUtils::ConfMgr::Instance()->Create([&] { ready = true; });
  // The load answers through its callback while frames are stepped; the limit of 20 frames keeps a
  // load that never answers from hanging the benchmark.
  for (int i = 0; i < 20 && !ready; ++i) Player::Step();
  bool started = false;
  KivBundle::PoolMgr::initilizeAsyc((root / "res").string(), "res", [&](bool ok) { started = ok; });
  for (int i = 0; i < 20 && !started; ++i) Player::Step();
  AudioMgr::Load("tick");
  // No callback is passed to Load, so a fixed number of frames is stepped before the first play.
  for (int i = 0; i < 20; ++i) Player::Step();
  AppAudioWidget::initilize();
  AudioSource::ClearPlayLog();

  // 500 a second at 60 frames a second: 8 or 9 plays a frame.
  int64_t frame = 0;
  int64_t played = 0;
  int32_t completions = 0;
  auto frameOfPlays = [&] {
    const int64_t f = frame++;
    // Subtracting rounded running totals keeps the rate exact: frames 0, 1 and 2 give 8, 8 and 9
    // plays, so 3 frames make 25 and 60 make 500.
    const int plays = static_cast<int>((f + 1) * 500 / 60 - f * 500 / 60);
    for (int i = 0; i < plays; ++i) AppAudioWidget::Play("tick", 1.0f, false, [&completions] { ++completions; });
    played += plays;
    Player::Step();
  };
  // A 0.3 s clip lasts 18 frames, so about 150 plays overlap once the first ones end; 120 frames
  // go well past that point.
  for (int i = 0; i < 120; ++i) frameOfPlays();  // steady state: plays end as fast as they start
  const int64_t before = mjbench::Allocations();
  const int64_t playedBefore = played;
  for (auto _ : state) frameOfPlays();
  const double frames = static_cast<double>(state.iterations());
  state.counters["allocs/frame"] = static_cast<double>(mjbench::Allocations() - before) / frames;
  // Divides by the plays since the warm-up only. With 25 plays in 3 frames, 3 allocations a play
  // would show as about 25 a frame.
  state.counters["allocs/play"] =
      static_cast<double>(mjbench::Allocations() - before) / static_cast<double>(played - playedBefore);
  // Read before the framework is released below.
  state.counters["held"] = static_cast<double>(AppAudioWidget::Instance()->HeldClipCount());
  // The framework is released while the player still exists, and the files are deleted last. The
  // error_code overload keeps a failed delete from throwing.
  ReleaseFramework(FrameworkRelease::Reset);
  Player::Shutdown();
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(BM_OneShots)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
