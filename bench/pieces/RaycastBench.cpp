// Ray casts against a field of box colliders, as a screen pick over a table of pieces does:
// ns per ray for 100 to 10,000 colliders, and the heap allocations per ray ("allocs/ray").
// The colliders stand in rows on a rotated, scaled table root; each ray is cast straight down at
// a spot of the table (most hit one piece, some fall between pieces).
//
// This file holds the program's one inclusion of AllocCounter.h (it replaces operator new).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "../common/AllocCounter.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Player.h"

namespace {

using namespace engine;

struct Field {
  std::vector<Vector3> targets;
};

Field Build(int n) {
  Debug::SetConsoleEcho(false);
  Player::Shutdown();
  Player::Boot(ClockMode::Virtual);
  GameObject* table = GameObject::Create("table");
  table->transform()->rotation(Quaternion::Euler(0, 30, 0));
  table->transform()->localScale({0.5f, 0.5f, 0.5f});
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  Field f;
  for (int i = 0; i < n; ++i) {
    GameObject* piece = GameObject::Create("piece");
    piece->transform()->SetParent(table->transform(), false);
    piece->transform()->localPosition({static_cast<float>(i % side) * 1.5f, 0, static_cast<float>(i / side) * 2.0f});
    piece->AddComponent<BoxCollider>()->size({1.2f, 0.6f, 1.6f});
  }
  // Aim points spread over the table, some between pieces.
  for (int k = 0; k < 997; ++k) {
    const float u = static_cast<float>((k * 37) % side) * 1.5f + static_cast<float>(k % 5) * 0.2f;
    const float v = static_cast<float>((k * 91) % side) * 2.0f + static_cast<float>(k % 7) * 0.25f;
    f.targets.push_back(table->transform()->TransformPoint({u, 0, v}) + Vector3(0, 10, 0));
  }
  return f;
}

void BM_RaycastBoxes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Field f = Build(n);
  RaycastHit hit;
  Physics::Raycast(f.targets[0], Vector3::down(), hit);  // builds the broad phase
  size_t k = 0;
  int64_t hits = 0;
  const int64_t before = mjbench::Allocations();
  for (auto _ : state) {
    hits += Physics::Raycast(f.targets[k], Vector3::down(), hit) ? 1 : 0;
    benchmark::DoNotOptimize(hit);
    if (++k == f.targets.size()) k = 0;
  }
  const int64_t allocs = mjbench::Allocations() - before;
  state.counters["allocs/ray"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
  state.counters["hit%"] = 100.0 * static_cast<double>(hits) / static_cast<double>(state.iterations());
  state.counters["ns/ray"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  Player::Shutdown();
}
BENCHMARK(BM_RaycastBoxes)->Arg(100)->Arg(1000)->Arg(10000);

// The same with a piece moved before every ray, so each cast rebuilds the broad phase: the cost
// a pick pays in a frame where something moved.
void BM_RaycastBoxesAfterMove(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Field f = Build(n);
  Transform* mover = GameObject::Find("table/piece")->transform();
  RaycastHit hit;
  size_t k = 0;
  float y = 0;
  for (auto _ : state) {
    y = y > 0.5f ? 0.0f : y + 0.01f;
    mover->localPosition({0, y, 0});
    benchmark::DoNotOptimize(Physics::Raycast(f.targets[k], Vector3::down(), hit));
    if (++k == f.targets.size()) k = 0;
  }
  state.counters["ns/ray"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  Player::Shutdown();
}
BENCHMARK(BM_RaycastBoxesAfterMove)->Arg(100)->Arg(1000)->Arg(10000);

// Brute force over the same colliders, each tested alone (its world shape worked out per test),
// for comparison with the broad phase.
void BM_RaycastBoxesBruteForce(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Field f = Build(n);
  const std::vector<BoxCollider*> all = GameObject::Find("table")->GetComponentsInChildren<BoxCollider>();
  size_t k = 0;
  for (auto _ : state) {
    const Ray ray(f.targets[k], Vector3::down());
    float best = Physics::kInfinity;
    RaycastHit hit;
    for (BoxCollider* c : all) {
      if (c->Raycast(ray, hit, best)) best = hit.distance;
    }
    benchmark::DoNotOptimize(best);
    if (++k == f.targets.size()) k = 0;
  }
  state.counters["ns/ray"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  Player::Shutdown();
}
BENCHMARK(BM_RaycastBoxesBruteForce)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
