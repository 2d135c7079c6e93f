// Mesh merging and role effects.
//   BM_CopyArrays        copies the vertex arrays (positions, normals, UVs, indices) of 144 parts
//                        of 24 vertices once into one set of arrays: the floor a merge is measured
//                        against (it runs first)
//   BM_Merge             MergeMeshsWidget.Merge(true) over the same 144 parts (cubes, each with
//                        its own pose), parts kept (renderers switched off) so that every
//                        iteration merges again; "us" per merge and "x_copy" its ratio to the copy
//   BM_RoleEffectsFrame  one engine frame with 50 models of 10 renderers, each with a hit in its
//                        current slot and a fade-in beside it; "ns" per frame
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "effects/RoleEffectWidget.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Material.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/Player.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Renderer.h"
#include "world/MergeMeshsWidget.h"

using namespace engine;

namespace {

constexpr int kParts = 144;
double g_copyUs = 0.0;

std::vector<GameObject*> Parts(GameObject* root) {
  std::vector<GameObject*> parts;
  for (int i = 0; i < kParts; ++i) {
    GameObject* g = GameObject::CreatePrimitive(PrimitiveType::Cube);
    g->transform()->SetParent(root->transform(), false);
    g->transform()->localPosition(Vector3(static_cast<float>(i % 12), 0.0f, static_cast<float>(i / 12)));
    g->transform()->localRotation(Quaternion::Euler(0.0f, static_cast<float>(i * 5), 0.0f));
    parts.push_back(g);
  }
  return parts;
}

template <class F>
double TimeUs(benchmark::State& state, F&& f) {
  double total = 0.0;
  int64_t n = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    ++n;
  }
  return n > 0 ? total / static_cast<double>(n) : 0.0;
}

void BM_CopyArrays(benchmark::State& state) {
  auto cube = Mesh::Builtin("Cube");
  std::vector<Vector3> v, nrm;
  std::vector<Vector2> uv;
  std::vector<int32_t> tri;
  g_copyUs = TimeUs(state, [&] {
    v.clear();
    nrm.clear();
    uv.clear();
    tri.clear();
    for (int i = 0; i < kParts; ++i) {
      v.insert(v.end(), cube->vertices().begin(), cube->vertices().end());
      nrm.insert(nrm.end(), cube->normals().begin(), cube->normals().end());
      uv.insert(uv.end(), cube->uv().begin(), cube->uv().end());
      tri.insert(tri.end(), cube->triangles().begin(), cube->triangles().end());
    }
    benchmark::DoNotOptimize(v.data());
    benchmark::DoNotOptimize(tri.data());
  });
  state.counters["us"] = g_copyUs;
  state.counters["vertices"] = static_cast<double>(v.size());
}
BENCHMARK(BM_CopyArrays)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

void BM_Merge(benchmark::State& state) {
  Player::Boot(ClockMode::Virtual);
  GameObject* root = GameObject::Create("table");
  Parts(root);
  auto* w = root->AddComponent<MergeMeshsWidget>();
  w->AfterMerging = PostMerge::DisableRenderers;
  const double us = TimeUs(state, [&] { w->Merge(true); });
  state.counters["us"] = us;
  if (g_copyUs > 0.0) state.counters["x_copy"] = us / g_copyUs;
  state.counters["vertices"] = w->mergedMesh() ? w->mergedMesh()->vertexCount() : 0;
  Player::Shutdown();
}
BENCHMARK(BM_Merge)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

void BM_RoleEffectsFrame(benchmark::State& state) {
  Player::Boot(ClockMode::Virtual);
  std::vector<RoleEffectWidget*> widgets;
  for (int m = 0; m < 50; ++m) {
    GameObject* model = GameObject::Create("model");
    for (int r = 0; r < 10; ++r) {
      GameObject* g = GameObject::CreatePrimitive(PrimitiveType::Cube);
      g->transform()->SetParent(model->transform(), false);
      g->GetComponent<MeshRenderer>()->sharedMaterial(std::make_shared<Material>("Standard"));
    }
    auto* w = model->AddComponent<RoleEffectWidget>();
    w->Initilize();
    widgets.push_back(w);
  }
  auto restart = [&] {
    for (RoleEffectWidget* w : widgets) {
      w->PlayEffect(RoleEffectType::Hit, RoleEffectArgs(RoleEffectArgs::Array{1e6, Color32(255, 0, 0, 255), 1}));
      w->PlayEffectImm(RoleEffectType::FadeIn, RoleEffectArgs(RoleEffectArgs::Array{1e6}));
    }
  };
  restart();
  Player::Step();
  double total = 0.0;
  int64_t n = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    Player::Step();
    total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    ++n;
  }
  state.counters["ns"] = n > 0 ? total / static_cast<double>(n) : 0.0;
  for (RoleEffectWidget* w : widgets) w->Dispose();
  Player::Shutdown();
}
BENCHMARK(BM_RoleEffectsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
