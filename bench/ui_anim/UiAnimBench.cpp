// UI animations and rich text.
// - BM_Skeletons: 200 skeleton graphics, each playing "enter" with a queued looping "loop" and
//   the skeletal widget's hands listening, stepped through whole frames of the player in steady
//   state: ns per frame and heap allocations per frame ("allocs/frame").
// - BM_ChatRowLayout: a chat row of 200 characters with 5 links and 3 inline pictures on the
//   rich-text label: the preferred-height layout, in µs.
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
#include "platform/ui/RectTransform.h"
#include "platform/ui/RichText.h"
#include "platform/ui/SkeletonGraphic.h"
#include "ui/KivSpine.h"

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

}  // namespace

BENCHMARK_MAIN();
