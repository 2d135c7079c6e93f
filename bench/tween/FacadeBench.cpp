// The scripts' tween facade and the UI animations per frame:
// - 148 facade moves started from Lua, each with a Lua completion callback and its parameter,
//   run to their end: ns per tween per frame ("ns/tween-frame") and heap allocations per tween
//   started ("allocs/tween");
// - 1,000 UI graphic fades running: ns per frame of the tween registry;
// - 1,000 sprite-sheet components (sheet scrolls, step sheets and sprite lists) on a frame where
//   none of them changes frame: ns per whole engine frame and allocations per frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "board/TweenBindings.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "platform/engine/Time.h"
#include "platform/lua/EngineBindings.h"
#include "platform/lua/State.h"
#include "platform/tween/Tween.h"
#include "platform/tween/UIShortcuts.h"
#include "platform/ui/Image.h"
#include "ui/SpriteAnimation.h"
#include "ui/SpriteSheetAnimation.h"

namespace mjbench {
int64_t AllocationCount();  // the allocation counter of this program (TweenBench.cpp)
}

namespace {

using namespace tween;

void Boot() {
  engine::Debug::SetConsoleEcho(false);
  engine::Player::Shutdown();
  engine::Player::Boot(engine::ClockMode::Virtual);
  Tweens::Clear();
  Tweens::UseEngineDriver(false);
}

void Done() {
  Tweens::Clear();
  Tweens::UseEngineDriver(true);
  engine::Player::Shutdown();
}

constexpr const char* kStart = R"(
  local pieces, target, done = ...
  local n = #pieces
  local function Landed(i) done[i] = (done[i] or 0) + 1 end
  return function()
    for i = 1, n do
      DOTweenLua.localMoveToParamNoDelay(pieces[i], target, 0.25, 1, false, Landed, i)
    end
  end
)";

void BM_FacadeMovesWithLuaCallbacks(benchmark::State& state) {
  Boot();
  constexpr int kMoves = 148;
  constexpr int kFrames = 16;  // 0.25 s at 1/60 s: every move completes in the last frame
  {
    lua::State lua;
    lua::Binder b(lua);
    lua::RegisterEngineBindings(b);
    RegisterTweenBindings(b);
    std::vector<engine::Transform*> pieces;
    for (int i = 0; i < kMoves; ++i) pieces.push_back(engine::GameObject::Create("piece")->transform());
    lua.Set("pieces", pieces);
    lua.DoString("done = {}");
    lua.DoString(std::string("StartAll = load([[") + kStart + "]])(pieces, Vector3.New(1, 2, 3), done)");
    auto start = lua.Get<lua::Function<void()>>("StartAll");
    const float dt = 1.0f / 60.0f;
    int64_t startAllocs = 0;
    for (auto _ : state) {
      int64_t before = mjbench::AllocationCount();
      start();
      startAllocs += mjbench::AllocationCount() - before;
      for (int f = 0; f < kFrames; ++f) Tweens::Update(UpdateType::Normal, dt, dt);
    }
    lua.DoString("calls = 0 for _, c in pairs(done) do calls = calls + c end");
    if (lua.Get<int64_t>("calls") != kMoves * static_cast<int64_t>(state.iterations()))
      state.SkipWithError("a completion callback was missed or called twice");
    const double tweens = static_cast<double>(state.iterations()) * kMoves;
    state.counters["allocs/tween"] = benchmark::Counter(static_cast<double>(startAllocs) / tweens);
    state.counters["ns/tween-frame"] =
        benchmark::Counter(tweens * kFrames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
  Done();
}
BENCHMARK(BM_FacadeMovesWithLuaCallbacks)->Unit(benchmark::kMicrosecond);

void BM_UIFades(benchmark::State& state) {
  Boot();
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    auto* image = engine::GameObject::Create("fade")->AddComponent<engine::ui::Image>();
    DOFade(image, 0.0f, 1.0f)->SetLoops(-1, LoopType::Yoyo);
  }
  const float dt = 1.0f / 60.0f;
  for (int i = 0; i < 3; ++i) Tweens::Update(UpdateType::Normal, dt, dt);
  int64_t before = mjbench::AllocationCount();
  for (auto _ : state) Tweens::Update(UpdateType::Normal, dt, dt);
  state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(mjbench::AllocationCount() - before) /
                                                      static_cast<double>(state.iterations()));
  state.counters["ns/fade"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  Done();
}
BENCHMARK(BM_UIFades)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A whole engine frame over `n` sheet components: a third scrolling sheets (not armed), a third
// step sheets between steps, a third sprite lists between frames.
void BM_SheetsWithoutFrameChanges(benchmark::State& state) {
  Boot();
  const int n = static_cast<int>(state.range(0));
  std::vector<KivUI::SpriteAssetInfor> frames(4);
  for (int i = 0; i < n; ++i) {
    engine::GameObject* go = engine::GameObject::Create("sheet");
    go->SetActive(false);
    go->AddComponent<engine::ui::Image>();
    switch (i % 3) {
      case 0: go->AddComponent<KivUI::SpriteAnimation2>()->Cells = 8; break;
      case 1: {
        auto* s = go->AddComponent<KivUI::SpriteAnimation3>();
        s->max = 5;
        s->deta = 1.0e6f;  // no step in the measured frames
        break;
      }
      default: {
        auto* s = go->AddComponent<KivUI::SpriteAnimation>();
        s->SpriteFrames = frames;
        s->FPS = 1.0e-6f;  // no frame change in the measured frames
        break;
      }
    }
    go->SetActive(true);
  }
  for (int i = 0; i < 3; ++i) engine::Player::Step();
  int64_t before = mjbench::AllocationCount();
  for (auto _ : state) engine::Player::Step();
  state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(mjbench::AllocationCount() - before) /
                                                      static_cast<double>(state.iterations()));
  Done();
}
BENCHMARK(BM_SheetsWithoutFrameChanges)->Arg(1000)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
