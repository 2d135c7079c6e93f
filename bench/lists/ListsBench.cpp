// Lists and pointer events.
//
// BM_LoopGridInertia/N: a vertical loop grid over N data entries (rows of 100 units in a view of
// 600), kept in motion by inertia for 1,000 frames (re-flung whenever it slows down), one frame
// per step on the virtual clock, after one unmeasured round that fills the row pool. Reports
// microseconds per frame ("us/frame") and heap allocations per frame ("allocs/frame") of the
// steady scroll, and the allocations of the first round ("warmupAllocs"). The cost follows the
// rows on screen, not the data, so 100,000 entries should cost about what 1,000 do.
//
// BM_PointerDispatch: a press and a release through the event system over a canvas of 500
// images (each with a click listener); "us/event" is the time of one pointer event.
//
// This file holds the program's one inclusion of AllocCounter.h (it replaces operator new).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "../common/AllocCounter.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Events.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "ui/EventListener.h"
#include "ui/LoopScrollRect.h"

using namespace engine;

namespace {

RectTransform* Rect(Transform* parent, const char* name, Vector2 size) {
  auto* go = GameObject::Create(name);
  auto* rt = go->AddComponent<RectTransform>();
  rt->sizeDelta(size);
  if (parent != nullptr) rt->SetParent(parent, false);
  return rt;
}

Canvas* MakeCanvas() {
  auto* go = GameObject::Create("Canvas");
  go->AddComponent<RectTransform>();
  auto* c = go->AddComponent<Canvas>();
  go->AddComponent<ui::GraphicRaycaster>();
  return c;
}

Ext::UI::LoopGrid::LoopVerticalScrollRect* MakeList(Canvas* canvas, int32_t count) {
  RectTransform* view = Rect(canvas->transform(), "list", Vector2(400, 600));
  view->gameObject()->AddComponent<ui::Image>();
  RectTransform* content = Rect(view, "content", Vector2(0, 0));
  content->anchorMin(Vector2(0, 1));
  content->anchorMax(Vector2(1, 1));
  content->pivot(Vector2(0.5f, 1));
  auto* lg = content->gameObject()->AddComponent<ui::VerticalLayoutGroup>();
  lg->childControlHeight(false);
  lg->childForceExpandHeight(false);
  content->gameObject()->AddComponent<ui::ContentSizeFitter>()->verticalFit(
      ui::ContentSizeFitter::FitMode::PreferredSize);
  RectTransform* cache = Rect(canvas->transform(), "cache", Vector2(0, 0));
  RectTransform* row = Rect(cache, "row", Vector2(400, 100));
  row->gameObject()->AddComponent<ui::Image>();
  row->gameObject()->SetActive(false);
  auto* list = view->gameObject()->AddComponent<Ext::UI::LoopGrid::LoopVerticalScrollRect>();
  list->itemTemplate = row->gameObject();
  list->m_cachePool = cache;
  list->content(content);
  list->horizontal(false);
  list->InitLoopRect();
  list->SetRenderFunc([](int32_t hash, int32_t index) { benchmark::DoNotOptimize(hash + index); });
  list->SetItemCount(count);
  list->ReFill(0);
  return list;
}

void BM_LoopGridInertia(benchmark::State& state) {
  Player::Boot(ClockMode::Virtual);
  Canvas* canvas = MakeCanvas();
  auto* list = MakeList(canvas, static_cast<int32_t>(state.range(0)));
  for (int i = 0; i < 30; ++i) Player::Step();
  constexpr int kFrames = 1000;
  auto fling = [list] {
    if (std::fabs(list->velocity().y) < 1500) list->velocity(Vector2(0, 3000));
  };
  // One round first, outside the measure: the first scroll fills the row pool and grows the
  // engine's reused buffers ("warmupAllocs"); the rounds after it are the steady scroll.
  int64_t warmup = mjbench::Allocations();
  for (int f = 0; f < kFrames; ++f) {
    fling();
    Player::Step();
  }
  warmup = mjbench::Allocations() - warmup;
  list->GotoTop();
  for (int i = 0; i < 30; ++i) Player::Step();
  double seconds = 0;
  int64_t allocs = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    int64_t before = mjbench::Allocations();
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < kFrames; ++f) {
      fling();
      Player::Step();
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    allocs += mjbench::Allocations() - before;
    frames += kFrames;
    // Back to the top between rounds, outside the measure.
    state.PauseTiming();
    list->GotoTop();
    for (int i = 0; i < 30; ++i) Player::Step();
    state.ResumeTiming();
  }
  state.counters["us/frame"] = seconds * 1e6 / static_cast<double>(frames);
  state.counters["allocs/frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
  state.counters["warmupAllocs"] = static_cast<double>(warmup);
  state.counters["rows"] = list->content()->childCount();
  Player::Shutdown();
}
BENCHMARK(BM_LoopGridInertia)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PointerDispatch(benchmark::State& state) {
  Player::Boot(ClockMode::Virtual);
  ui::EventSystem::Reset();
  Canvas* canvas = MakeCanvas();
  int clicks = 0;
  for (int i = 0; i < 500; ++i) {
    RectTransform* rt = Rect(canvas->transform(), "cell", Vector2(28, 50));
    rt->anchorMin(Vector2(0, 0));
    rt->anchorMax(Vector2(0, 0));
    rt->pivot(Vector2(0, 0));
    rt->anchoredPosition(Vector2(static_cast<float>((i % 25) * 28), static_cast<float>((i / 25) * 50)));
    rt->gameObject()->AddComponent<ui::Image>();
    KivUI::EventListener::Get(rt->gameObject())->onClick = [&clicks](KivUI::EventListener*) { ++clicks; };
  }
  Player::Step();
  int64_t events = 0;
  int n = 0;
  double seconds = 0;
  for (auto _ : state) {
    Vector2 p(static_cast<float>((n * 37) % 700), static_cast<float>((n * 53) % 1000));
    auto start = std::chrono::steady_clock::now();
    ui::EventSystem::PointerDown(p);
    ui::EventSystem::PointerUp(p);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    events += 2;
    ++n;
  }
  state.counters["us/event"] = seconds * 1e6 / static_cast<double>(events);
  benchmark::DoNotOptimize(clicks);
  Player::Shutdown();
}
BENCHMARK(BM_PointerDispatch)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
