// UI animations and rich text.
// - BM_Skeletons: 200 skeleton graphics, each playing "enter" with a queued looping "loop" and
//   the skeletal widget's hands listening, stepped through whole frames of the player in steady
//   state: ns per frame and heap allocations per frame ("allocs/frame").
// - BM_ChatRowLayout: a chat row of 200 characters with 5 links and 3 inline pictures on the
//   rich-text label: the preferred-height layout, in µs.
// - BM_ModelViewPicture: a 256 x 256 model view under a canvas showing a cube through its
//   pooled camera (512 x 512 texture), stepped through whole frames: ns per frame with the raw
//   image showing the picture (arg 1: the view copies the camera texture after each draw) and
//   with the picture taken off the image (arg 0: the camera draws, nothing is copied). The
//   difference is the copy's cost per frame.
//
// This file holds the program's one inclusion of AllocCounter.h (it replaces operator new).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "../common/AllocCounter.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "platform/engine/Resources.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RichText.h"
#include "platform/ui/SkeletonGraphic.h"
#include "ui/KivModelView.h"
#include "ui/KivSpine.h"
#include "ui/UIRenderTextureCameraPool.h"
#include "ui/UIServices.h"
#include "ui/UISupport.h"

namespace {

using namespace engine;

const char* kJson = R"({"animations":{"enter":{"duration":0.5,"events":[{"name":"roar","time":0.25}]},
  "loop":{"duration":1,"events":[{"name":"step","time":0.1},{"name":"step","time":0.6}]}}})";

void BM_Skeletons(benchmark::State& state) {
  Debug::SetConsoleEcho(false);
  Player::Shutdown();
  Player::Boot(ClockMode::Virtual);
  auto asset = std::make_shared<spine::SkeletonDataAsset>();
  asset->skeletonJSON = std::make_shared<TextAsset>("bench", std::vector<uint8_t>(kJson, kJson + std::strlen(kJson)));
  constexpr int kCount = 200;
  int64_t heard = 0;
  for (int i = 0; i < kCount; ++i) {
    auto* go = GameObject::Create("skeleton");
    go->AddComponent<ui::SkeletonGraphic>()->skeletonDataAsset(asset);
    auto* spine = KivUI::KivSpineUI::Create(go);
    spine->AddCompleteHand([&heard](const std::string&) { ++heard; });
    spine->AddStartHand([&heard](const std::string&) { ++heard; });
    spine->SetAnimation(0, "enter", false);
    spine->AddAnimation(0, "loop", true, 0);
  }
  for (int f = 0; f < 120; ++f) Player::Step();  // past "enter": every track loops
  const int64_t before = mjbench::Allocations();
  for (auto _ : state) Player::Step();
  const double frames = static_cast<double>(state.iterations());
  state.counters["ns/frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs/frame"] = static_cast<double>(mjbench::Allocations() - before) / frames;
  benchmark::DoNotOptimize(heard);
  Player::Shutdown();
}
BENCHMARK(BM_Skeletons)->Unit(benchmark::kMicrosecond);

void BM_ChatRowLayout(benchmark::State& state) {
  Debug::SetConsoleEcho(false);
  Player::Shutdown();
  Player::Boot(ClockMode::Virtual);
  auto* go = GameObject::Create("chat");
  go->AddComponent<RectTransform>()->sizeDelta(Vector2(500, 40));
  auto* label = go->AddComponent<ui::RichText>();
  label->fontSize(24);
  std::string text;
  const char* words[] = {"玩家", "小明", "送出", "一朵花", "and", "says", "hello", "to", "you"};
  int links = 0, quads = 0, chars = 0, w = 0;
  while (chars < 200) {
    std::string word = words[w++ % 9];
    if (links < 5 && w % 4 == 0) {
      text += "<a href=user:" + std::to_string(links) + ">" + word + "</a> ";
      ++links;
    } else if (quads < 3 && w % 7 == 0) {
      text += "<quad name=emoji" + std::to_string(quads) + " size=28 width=1> ";
      ++quads;
      ++chars;
      continue;
    } else {
      text += word + " ";
    }
    chars += static_cast<int>(word.size() > 4 ? word.size() / 3 : word.size()) + 1;
  }
  label->text(text);
  float h = 0;
  for (auto _ : state) {
    label->text(text + " ");  // a new row each time: markup read again
    h = label->preferredHeight();
    benchmark::DoNotOptimize(h);
    label->text(text);
  }
  state.counters["links"] = static_cast<double>(label->links().size());
  state.counters["pictures"] = static_cast<double>(label->quads().size());
  state.counters["height"] = h;
  Player::Shutdown();
}
BENCHMARK(BM_ChatRowLayout)->Unit(benchmark::kMicrosecond);

// Answers every model at once with a cube.
class CubeLoader : public KivUI::IUIResLoader {
 public:
  std::string LoadFile(const std::string&) override { return {}; }
  void LoadSprite(const std::string& n, const std::string&, KivUI::SpriteCallback cb) override { cb(n, nullptr); }
  void LoadSpriteByWWW(const std::string& u, KivUI::SpriteCallback cb) override { cb(u, nullptr); }
  void ReleaseSprite(const Sprite*) override {}
  void ReleaseSprite(const std::string&) override {}
  void RemoveCacheSprite(const std::string&, const std::string&) override {}
  void LoadModel(const std::string& path, KivUI::ModelCallback cb, int32_t) override {
    cb(path, true, GameObject::CreatePrimitive(PrimitiveType::Cube));
  }
  void UnLoadModel(const std::string&, const KivUI::ModelCallback&) override {}
  void ReleaseModel(GameObject* go) override { Object::Destroy(go); }
};

void BM_ModelViewPicture(benchmark::State& state) {
  Debug::SetConsoleEcho(false);
  Player::Shutdown();
  Player::Boot(ClockMode::Virtual);
  KivUI::UIRenderTextureCameraPool::Reset();
  KivUI::UISupport::initilize(nullptr, nullptr, "", std::make_shared<CubeLoader>());
  auto* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<Canvas>();
  auto* go = GameObject::Create("view");
  auto* rt = go->AddComponent<RectTransform>();
  rt->SetParent(canvas->transform(), false);
  rt->sizeDelta(Vector2(256, 256));
  auto* view = KivUI::KivModelView::Create(go);
  view->localScale(Vector3(4, 4, 4));
  view->ResId("cube");
  if (state.range(0) == 0) view->image()->texture(nullptr);
  for (int f = 0; f < 10; ++f) Player::Step();
  const int64_t before = mjbench::Allocations();
  for (auto _ : state) Player::Step();
  const double frames = static_cast<double>(state.iterations());
  state.counters["ns/frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs/frame"] = static_cast<double>(mjbench::Allocations() - before) / frames;
  const Texture2D* shown = view->image()->texture();
  state.counters["picture px"] = shown != nullptr ? static_cast<double>(shown->width()) * shown->height() : 0.0;
  KivUI::KivModelView::Destory(go);
  Player::Step();
  KivUI::UISupport::Reset();
  KivUI::UIRenderTextureCameraPool::Reset();
  Player::Shutdown();
}
BENCHMARK(BM_ModelViewPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
