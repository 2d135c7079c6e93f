// UI toolkit costs on a 720 x 1280 screen.
//
// Layout: a canvas with ten vertical groups of 100 laid-out children each (1,000 children).
//   BM_IdleFrame          a player frame with nothing dirty: layout rebuilds and allocations per frame
//   BM_OneDirtyChild      one child's preferred height changes, then the UI pass: its group re-lays
//   BM_OneDirtyRotating   the same, with the dirty child in the next group each time: each group is
//                         laid out after the nine others, as in BM_FullRebuild, so its objects have
//                         left the core's caches (BM_FullRebuild / 10 is this, not BM_OneDirtyChild)
//   BM_FullRebuild        every group re-lays
// Drawing: 200 sliced images and 2,000 glyphs (40 labels of 50 characters).
//   BM_DrawFrame          one headless frame (labelled with a hash of its bytes)
//   BM_DrawImages         the images alone, BM_DrawText the labels alone
//   BM_CopyFrame          one plain copy of the frame's bytes, for the ratio
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "../common/AllocCounter.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "platform/engine/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/Text.h"

using namespace engine;
using namespace engine::ui;

namespace {

RectTransform* Rect(Transform* parent, float w, float h) {
  auto* go = GameObject::Create("r");
  go->transform()->SetParent(parent, false);
  auto* rt = go->AddComponent<RectTransform>();
  rt->sizeDelta(Vector2(w, h));
  return rt;
}

struct LayoutScene {
  std::vector<VerticalLayoutGroup*> groups;
  std::vector<LayoutElement*> elements;
  LayoutScene() {
    Player::Boot(ClockMode::Virtual);
    Screen::SetResolution(720, 1280);
    auto* cgo = GameObject::Create("Canvas");
    cgo->AddComponent<RectTransform>();
    auto* canvas = cgo->AddComponent<Canvas>();
    for (int g = 0; g < 10; ++g) {
      RectTransform* group = Rect(canvas->transform(), 72, 1280);
      group->anchoredPosition(Vector2(-324 + 72 * g, 0));
      auto* v = group->gameObject()->AddComponent<VerticalLayoutGroup>();
      v->childForceExpandHeight(false);
      v->spacing(1);
      groups.push_back(v);
      for (int i = 0; i < 100; ++i) {
        auto* e = Rect(group, 72, 10)->gameObject()->AddComponent<LayoutElement>();
        e->preferredHeight(10);
        elements.push_back(e);
      }
    }
    Player::Step();
  }
  ~LayoutScene() { Player::Shutdown(); }
};

void BM_IdleFrame(benchmark::State& state) {
  LayoutScene scene;
  uint64_t layouts = CanvasUpdateRegistry::layoutRebuildCount();
  int64_t allocs = mjbench::Allocations();
  int64_t frames = 0;
  for (auto _ : state) {
    Player::Step();
    ++frames;
  }
  state.counters["layoutsPerFrame"] =
      static_cast<double>(CanvasUpdateRegistry::layoutRebuildCount() - layouts) / static_cast<double>(frames);
  state.counters["allocsPerFrame"] = static_cast<double>(mjbench::Allocations() - allocs) / static_cast<double>(frames);
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

void BM_OneDirtyChild(benchmark::State& state) {
  LayoutScene scene;
  float h = 10;
  uint64_t layouts = CanvasUpdateRegistry::layoutRebuildCount();
  int64_t n = 0;
  for (auto _ : state) {
    h = h == 10 ? 12 : 10;
    scene.elements[550]->preferredHeight(h);
    Canvas::ForceUpdateCanvases();
    ++n;
  }
  state.counters["groupsPerRebuild"] =
      static_cast<double>(CanvasUpdateRegistry::layoutRebuildCount() - layouts) / static_cast<double>(n);
}
BENCHMARK(BM_OneDirtyChild)->Unit(benchmark::kMicrosecond);

void BM_OneDirtyRotating(benchmark::State& state) {
  LayoutScene scene;
  float h = 10;
  size_t g = 0;
  for (auto _ : state) {
    if (g == 0) h = h == 10 ? 12 : 10;
    scene.elements[g * 100 + 50]->preferredHeight(h);
    Canvas::ForceUpdateCanvases();
    g = (g + 1) % scene.groups.size();
  }
}
BENCHMARK(BM_OneDirtyRotating)->Unit(benchmark::kMicrosecond);

void BM_FullRebuild(benchmark::State& state) {
  LayoutScene scene;
  float h = 10;
  for (auto _ : state) {
    h = h == 10 ? 12 : 10;
    for (size_t g = 0; g < scene.groups.size(); ++g) scene.elements[g * 100]->preferredHeight(h);
    Canvas::ForceUpdateCanvases();
  }
}
BENCHMARK(BM_FullRebuild)->Unit(benchmark::kMicrosecond);

struct DrawScene {
  explicit DrawScene(bool images = true, bool labels = true) {
    Player::Boot(ClockMode::Virtual);
    Screen::SetResolution(720, 1280);
    auto* cgo = GameObject::Create("Canvas");
    cgo->AddComponent<RectTransform>();
    auto* canvas = cgo->AddComponent<Canvas>();
    auto tex = std::make_shared<Texture2D>(32, 32, "panel");
    std::vector<uint8_t> px(32 * 32 * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
      px[i] = static_cast<uint8_t>(i * 7);
      px[i + 1] = 200;
      px[i + 2] = static_cast<uint8_t>(i);
      px[i + 3] = (i / 4) % 5 == 0 ? 128 : 255;
    }
    tex->SetRawData(std::move(px), 32, 32);
    auto sprite = std::make_shared<Sprite>(tex, engine::Rect(0, 0, 32, 32), Vector2(0.5f, 0.5f), "panel");
    sprite->border(Vector4(8, 8, 8, 8));
    for (int i = 0; i < (images ? 200 : 0); ++i) {
      RectTransform* rt = Rect(canvas->transform(), 120, 80);
      rt->anchoredPosition(Vector2(-300 + (i % 10) * 66, -600 + (i / 10) * 60));
      auto* img = rt->gameObject()->AddComponent<Image>();
      img->sprite(sprite);
      img->type(Image::Type::Sliced);
    }
    for (int i = 0; i < (labels ? 40 : 0); ++i) {
      RectTransform* rt = Rect(canvas->transform(), 700, 30);
      rt->anchoredPosition(Vector2(0, -620 + i * 31));
      auto* t = rt->gameObject()->AddComponent<Text>();
      t->fontSize(22);
      t->horizontalOverflow(HorizontalWrapMode::Overflow);
      t->text("Mahjong table 麻将 胡牌 East wind 东风 seat " + std::to_string(1000 + i) + " ready!!");
    }
    Canvas::ForceUpdateCanvases();
    ScreenRenderer::Render();
  }
  ~DrawScene() { Player::Shutdown(); }
};

void BM_DrawFrame(benchmark::State& state) {
  DrawScene scene;
  for (auto _ : state) {
    ScreenRenderer::Render();
    benchmark::DoNotOptimize(ScreenRenderer::pixels().data());
  }
  state.counters["MB"] = static_cast<double>(ScreenRenderer::pixels().size()) / 1e6;
  // A hash of the frame's bytes: a faster drawing must leave it unchanged.
  uint32_t hash = 2166136261u;
  for (uint8_t b : ScreenRenderer::pixels()) hash = (hash ^ b) * 16777619u;
  char label[32];
  std::snprintf(label, sizeof label, "frame %08x", hash);
  state.SetLabel(label);
}
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMillisecond);

void DrawOnly(benchmark::State& state, bool images, bool labels) {
  DrawScene scene(images, labels);
  for (auto _ : state) {
    ScreenRenderer::Render();
    benchmark::DoNotOptimize(ScreenRenderer::pixels().data());
  }
}
void BM_DrawImages(benchmark::State& state) { DrawOnly(state, true, false); }
void BM_DrawText(benchmark::State& state) { DrawOnly(state, false, true); }
BENCHMARK(BM_DrawImages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawText)->Unit(benchmark::kMillisecond);

void BM_CopyFrame(benchmark::State& state) {
  std::vector<uint8_t> src(720 * 1280 * 4, 7), dst(720 * 1280 * 4);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
