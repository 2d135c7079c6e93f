// Legacy animations per frame.
// - BM_LegacyAnimations: 1,000 legacy animations, each looping a 0.5 s clip with two events
//   that a receiver on the same object takes, stepped at 60 frames a second by the frame's
//   animation step: ns per animation per frame ("ns/animation"), events per frame
//   ("events/frame") and heap allocations per frame ("allocs/frame").
//
// This file holds the program's one inclusion of AllocCounter.h (it replaces operator new).
#include <benchmark/benchmark.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "../common/AllocCounter.h"
#include "platform/engine/Animation.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"

namespace {

using namespace engine;

// Counts the events that reach its object.
class Footsteps : public Behaviour {
 public:
  void Awake() override {
    RegisterMessage("onStep", [](const std::any& a) {
      if (std::any_cast<AnimationEvent>(&a) != nullptr) ++events;
    });
  }
  static inline int64_t events = 0;
};

void BM_LegacyAnimations(benchmark::State& state) {
  Debug::SetConsoleEcho(false);
  Player::Shutdown();
  Player::Boot(ClockMode::Virtual);
  auto clip = std::make_shared<AnimationClip>("walk_cycle_forward", 0.5f, true);
  clip->AddEvent({"onStep", "left_foot_down", 1, 0.0f, 0.1f, ""});
  clip->AddEvent({"onStep", "right_foot_down", 2, 0.0f, 0.35f, ""});
  constexpr int kCount = 1000;
  for (int i = 0; i < kCount; ++i) {
    GameObject* go = GameObject::Create("walker");
    go->AddComponent<Footsteps>();
    auto* a = go->AddComponent<Animation>();
    a->AddClip(clip, "walk_cycle_forward");
    a->Play("walk_cycle_forward");
    // Spread over the clip, so that every frame some of them pass an event.
    a->Advance(0.5f * static_cast<float>(i) / kCount);
  }
  const float dt = 1.0f / 60.0f;
  for (int f = 0; f < 60; ++f) Animator::UpdateAll(dt);  // warm up
  const int64_t allocsBefore = mjbench::Allocations();
  const int64_t eventsBefore = Footsteps::events;
  for (auto _ : state) Animator::UpdateAll(dt);
  const double frames = static_cast<double>(state.iterations());
  state.counters["ns/animation"] =
      benchmark::Counter(frames * kCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["events/frame"] = static_cast<double>(Footsteps::events - eventsBefore) / frames;
  state.counters["allocs/frame"] = static_cast<double>(mjbench::Allocations() - allocsBefore) / frames;
  Player::Shutdown();
}
BENCHMARK(BM_LegacyAnimations)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
