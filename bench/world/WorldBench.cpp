// The game world's physics passes.
//
// BM_TriggerPass: 200 trigger areas (boxes with a rigidbody, as the scene's area builder makes
// them) on a 20 x 10 grid, and 10 bodies walking through them, 0.1 units a step, so pairs begin
// and end as they go. Each step moves the bodies and runs the trigger pass that follows every
// fixed step. Reports nanoseconds per step ("ns/step"), heap allocations per step
// ("allocs/step") and the enter and exit messages heard per step ("events/step").
//
// BM_ControllerSweeps: 500 movers (a character controller with a MoveWidget) walking routes
// across a ground of 100 boxes among 50 walls and 200 trigger areas, one frame of 1/30 s per
// step on the virtual clock; each mover sweeps its capsule once or twice a frame. Reports
// microseconds per frame ("us/frame").
//
// This file holds the program's one inclusion of AllocCounter.h (it replaces operator new).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "../common/AllocCounter.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/CharacterController.h"
#include "platform/engine/Collider.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/PhysicsScene.h"
#include "platform/engine/Player.h"
#include "platform/engine/Transform.h"
#include "world/MoveWidget.h"

using namespace engine;

namespace {

int64_t g_events = 0;

class Counter : public Behaviour {
 public:
  void OnTriggerEnter(Collider*) override { ++g_events; }
  void OnTriggerExit(Collider*) override { ++g_events; }
};

void Areas(int columns, int rows, float spacing) {
  for (int i = 0; i < columns * rows; ++i) {
    GameObject* go = GameObject::Create("area");
    go->transform()->position(
        {static_cast<float>(i % columns) * spacing, 1, static_cast<float>(i / columns) * spacing});
    auto* box = go->AddComponent<BoxCollider>();
    box->size({2, 3, 2});
    box->isTrigger(true);
    go->AddComponent<Rigidbody>()->useGravity(false);
    go->AddComponent<Counter>();
  }
}

void BM_TriggerPass(benchmark::State& state) {
  Player::Boot(ClockMode::Virtual);
  Areas(20, 10, 4);
  std::vector<Transform*> bodies;
  for (int i = 0; i < 10; ++i) {
    GameObject* go = GameObject::Create("body");
    go->AddComponent<CapsuleCollider>();
    go->AddComponent<Counter>();
    bodies.push_back(go->transform());
  }
  PhysicsScene& scene = PhysicsScene::Get();
  int64_t step = 0;
  auto move = [&] {
    for (size_t i = 0; i < bodies.size(); ++i) {
      // Each body walks a lap of the grid along its own row.
      const float x = std::fmod(static_cast<float>(step) * 0.1f + static_cast<float>(i) * 7.0f, 80.0f);
      bodies[i]->position({x, 1, static_cast<float>(i) * 4.0f});
    }
    ++step;
  };
  // Grow every buffer before measuring: a full lap.
  for (int i = 0; i < 900; ++i) {
    move();
    scene.RunTriggers();
  }
  constexpr int kSteps = 1000;
  double seconds = 0;
  int64_t allocs = 0, steps = 0, events = 0;
  for (auto _ : state) {
    const int64_t before = mjbench::Allocations();
    const int64_t heard = g_events;
    auto start = std::chrono::steady_clock::now();
    for (int s = 0; s < kSteps; ++s) {
      move();
      scene.RunTriggers();
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    allocs += mjbench::Allocations() - before;
    events += g_events - heard;
    steps += kSteps;
  }
  state.counters["ns/step"] = seconds * 1e9 / static_cast<double>(steps);
  state.counters["allocs/step"] = static_cast<double>(allocs) / static_cast<double>(steps);
  state.counters["events/step"] = static_cast<double>(events) / static_cast<double>(steps);
  state.counters["pairs"] = scene.triggerPairCount();
  Player::Shutdown();
}
BENCHMARK(BM_TriggerPass)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ControllerSweeps(benchmark::State& state) {
  Player::Boot(ClockMode::Virtual);
  for (int i = 0; i < 100; ++i) {
    GameObject* g = GameObject::Create("ground");
    g->transform()->position({static_cast<float>(i % 10) * 10.0f, -0.5f, static_cast<float>(i / 10) * 10.0f});
    g->AddComponent<BoxCollider>()->size({10, 1, 10});
  }
  for (int i = 0; i < 50; ++i) {
    GameObject* w = GameObject::Create("wall");
    w->transform()->position({static_cast<float>(i % 10) * 10.0f + 5.0f, 1, static_cast<float>(i / 10) * 20.0f + 5.0f});
    w->AddComponent<BoxCollider>()->size({0.5f, 3, 4});
  }
  Areas(20, 10, 5);
  std::vector<MoveWidget*> movers;
  for (int i = 0; i < 500; ++i) {
    GameObject* go = GameObject::Create("mover");
    go->transform()->position({static_cast<float>(i % 25) * 4.0f, 0.02f, static_cast<float>(i / 25) * 5.0f});
    auto* cc = go->AddComponent<CharacterController>();
    cc->center({0, 1, 0});
    movers.push_back(go->AddComponent<MoveWidget>());
  }
  int64_t routes = 0;
  auto steer = [&] {
    for (size_t i = 0; i < movers.size(); ++i) {
      MoveWidget* m = movers[i];
      if (m->m_route) continue;
      const Vector3 p = m->transform()->position();
      const float dx = ((routes + static_cast<int64_t>(i)) % 2 == 0) ? 6.0f : -6.0f;
      m->MoveTo(std::vector<Vector3>{{p.x + dx, 0, p.z + 1}, {p.x, 0, p.z + 2}}, 3, true, false);
      ++routes;
    }
  };
  for (int i = 0; i < 60; ++i) {
    steer();
    Player::Step();
  }
  constexpr int kFrames = 100;
  double seconds = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < kFrames; ++f) {
      steer();
      Player::Step();
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    frames += kFrames;
  }
  state.counters["us/frame"] = seconds * 1e6 / static_cast<double>(frames);
  state.counters["routes"] = static_cast<double>(routes);
  Player::Shutdown();
}
BENCHMARK(BM_ControllerSweeps)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
