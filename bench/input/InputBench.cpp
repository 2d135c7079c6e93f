// The input manager's per-frame poll with ten script handlers on every list (a quiet frame,
// two resting touches, a pinch frame), and LuaExtend's text operations on 200-character chat
// lines called from scripts. Allocations are C++ heap allocations (operator new) of the poll.
#include <benchmark/benchmark.h>

#include <string>

#include "../common/AllocCounter.h"
#include "app/LuaExtend.h"
#include "core/LuaBindings.h"
#include "platform/engine/Application.h"
#include "platform/engine/Input.h"
#include "platform/engine/Player.h"
#include "platform/lua/EngineBindings.h"
#include "platform/lua/State.h"
#include "world/InputMgr.h"
#include "world/LuaBindings.h"

namespace {

using engine::InputFrame;
using engine::TouchPhase;

// A Lua state whose scripts put ten counting handlers on every list of the manager.
struct Scene {
  lua::State state;
  InputMgr* mgr = nullptr;

  Scene() {
    engine::Player::Shutdown();
    engine::Player::Boot(engine::ClockMode::Virtual);
    engine::Application::SetPlatform(engine::Platform::Android);
    lua::Binder b(state);
    lua::RegisterEngineBindings(b);
    RegisterCoreBindings(b);
    RegisterWorldBindings(b);
    RegisterLuaExtendBindings(b);
    state.DoString(R"(
      calls = 0
      local M = require("reflection").find("KivInput.InputMgr")
      local function touch(x, y) calls = calls + 1 end
      local function mul(n, list) calls = calls + n end
      local function none() calls = calls + 1 end
      local function one(v) calls = calls + 1 end
      for i = 1, 10 do
        LuaExtend.AddTouchBeginListener(touch)
        LuaExtend.AddTouchMoveHandle(touch)
        LuaExtend.AddTouchEndListener(touch)
        LuaExtend.AddClickListener(touch)
        M.AddTouchHoldListener(touch)
        M.AddMulTouchHoldListener(mul)
        M.AddMulTouchMoveListener(mul)
        M.AddMulTouchEndListener(none)
        M.AddScaleListener(one)
        LuaExtend.AddKeyDownListener(one)
        LuaExtend.AddKeyUpListener(one)
        LuaExtend.AddKeyHoldListener(one)
      end
    )");
    mgr = InputMgr::Current();
  }
  ~Scene() {
    InputMgr::Release();
    engine::Player::Shutdown();
  }
  void Poll() {
    mgr->PollPointers();
    mgr->PollKeys();
  }
};

void Report(benchmark::State& st, int64_t allocations) {
  st.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(st.iterations()));
  st.SetItemsProcessed(st.iterations());
}

// No touch, no key: the poll finds nothing to raise.
void BM_PollQuietFrame(benchmark::State& st) {
  Scene s;
  engine::InputSimulator::BeginFrame(1.0 / 30.0);
  int64_t allocs = 0;
  for (auto _ : st) {
    const int64_t before = mjbench::Allocations();
    s.Poll();
    allocs += mjbench::Allocations() - before;
  }
  Report(st, allocs);
}
BENCHMARK(BM_PollQuietFrame);

// Two resting touches: one multi-touch hold to ten handlers each frame.
void BM_PollTwoRestingTouches(benchmark::State& st) {
  Scene s;
  engine::InputSimulator::Enqueue(
      InputFrame().Touch(0, TouchPhase::Began, 100, 100).Touch(1, TouchPhase::Began, 200, 100));
  engine::InputSimulator::BeginFrame(1.0 / 30.0);
  engine::InputSimulator::BeginFrame(1.0 / 30.0);  // now both rest (stationary)
  int64_t allocs = 0;
  for (auto _ : st) {
    const int64_t before = mjbench::Allocations();
    s.Poll();
    allocs += mjbench::Allocations() - before;
  }
  Report(st, allocs);
}
BENCHMARK(BM_PollTwoRestingTouches);

// A pinch: each frame one finger moves (multi-touch move and scale to ten handlers each).
void BM_PollPinchFrame(benchmark::State& st) {
  Scene s;
  engine::InputSimulator::Enqueue(
      InputFrame().Touch(0, TouchPhase::Began, 100, 100).Touch(1, TouchPhase::Began, 200, 100));
  engine::InputSimulator::BeginFrame(1.0 / 30.0);
  s.Poll();
  int64_t allocs = 0;
  float x = 200;
  for (auto _ : st) {
    st.PauseTiming();
    x = x > 600 ? 200 : x + 10;
    engine::InputSimulator::Enqueue(InputFrame().Touch(1, TouchPhase::Moved, x, 100));
    engine::InputSimulator::BeginFrame(1.0 / 30.0);
    st.ResumeTiming();
    const int64_t before = mjbench::Allocations();
    s.Poll();
    allocs += mjbench::Allocations() - before;
  }
  Report(st, allocs);
}
BENCHMARK(BM_PollPinchFrame);

// ---- text operations through the binding ------------------------------------------------------

// 200 characters: Chinese chat with Latin words, digits, a colour tag and an entity.
std::string ChatLine() {
  std::string line = "<color=#ffcc00>玩家</color>&amp;";
  const char* pieces[] = {"麻将", "abc", "胡了", "12", "杠上开花", "ok", "东风", "_x", "碰", "-"};
  size_t chars = 2 + 13 + 8 + 5;  // what the tags and the entity already hold, roughly
  for (int i = 0; chars < 200; ++i) {
    const char* p = pieces[i % 10];
    line += p;
    size_t n = 0;
    for (const char* c = p; *c; ++c) n += (static_cast<unsigned char>(*c) & 0xC0) != 0x80;
    chars += n;
  }
  return line;
}

// 200 characters a name check accepts up to its 16-character limit.
std::string PlainLine() {
  std::string line;
  for (int i = 0; i < 100; ++i) line += i % 2 ? "麻" : "a";
  for (int i = 0; i < 100; ++i) line += "将";
  return line;
}

void RunText(benchmark::State& st, const char* fn, const std::string& text) {
  lua::State s;
  lua::Binder b(s);
  lua::RegisterEngineBindings(b);
  RegisterCoreBindings(b);
  RegisterWorldBindings(b);
  RegisterLuaExtendBindings(b);
  lua_pushlstring(s.L(), text.data(), text.size());
  lua_setglobal(s.L(), "line");
  const std::string loop = std::string("local f = LuaExtend.") + fn +
                           " local line = line local r for i = 1, 1000 do r = f(line) end return r";
  luaL_loadstring(s.L(), loop.c_str());
  const int chunk = luaL_ref(s.L(), LUA_REGISTRYINDEX);
  for (auto _ : st) {
    lua_rawgeti(s.L(), LUA_REGISTRYINDEX, chunk);
    if (lua_pcall(s.L(), 0, 1, 0) != LUA_OK) st.SkipWithError(lua_tostring(s.L(), -1));
    lua_pop(s.L(), 1);
  }
  st.SetItemsProcessed(st.iterations() * 1000);
}

void BM_GetStrLen(benchmark::State& st) { RunText(st, "GetStrLen", ChatLine()); }
void BM_CheckStrIsLegal(benchmark::State& st) { RunText(st, "CheckStrIsLegal", PlainLine()); }
void BM_ReplaceHtmlTag(benchmark::State& st) { RunText(st, "ReplaceHtmlTag", ChatLine()); }
BENCHMARK(BM_GetStrLen);
BENCHMARK(BM_CheckStrIsLegal);
BENCHMARK(BM_ReplaceHtmlTag);

}  // namespace

BENCHMARK_MAIN();
