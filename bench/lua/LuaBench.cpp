// Call costs of the binding layer next to hand-written Lua C API code doing the same work.
#include <benchmark/benchmark.h>

#include "platform/lua/Binder.h"
#include "platform/lua/State.h"

namespace {

double Add(double a, double b) { return a + b; }

int HandAdd(lua_State* L) {
  double a = luaL_checknumber(L, 1);
  double b = luaL_checknumber(L, 2);
  lua_pushnumber(L, Add(a, b));
  return 1;
}

const char* kLoop = "local f = ... local s = 0 for i = 1, 100000 do s = f(s, 1.5) end return s";

void RunLoop(benchmark::State& st, lua::State& s, const char* global) {
  luaL_loadstring(s.L(), kLoop);
  int chunk = luaL_ref(s.L(), LUA_REGISTRYINDEX);
  for (auto _ : st) {
    lua_rawgeti(s.L(), LUA_REGISTRYINDEX, chunk);
    lua_getglobal(s.L(), global);
    if (lua_pcall(s.L(), 1, 1, 0) != LUA_OK) st.SkipWithError(lua_tostring(s.L(), -1));
    benchmark::DoNotOptimize(lua_tonumber(s.L(), -1));
    lua_pop(s.L(), 1);
  }
  st.SetItemsProcessed(st.iterations() * 100000);
}

void BM_StaticCall_Bound(benchmark::State& st) {
  lua::State s;
  lua::Binder(s).fn("add", &Add);
  RunLoop(st, s, "add");
}
BENCHMARK(BM_StaticCall_Bound);

void BM_StaticCall_Hand(benchmark::State& st) {
  lua::State s;
  lua_pushcfunction(s.L(), &HandAdd);
  lua_setglobal(s.L(), "add");
  RunLoop(st, s, "add");
}
BENCHMARK(BM_StaticCall_Hand);

const char* kTarget = "function target(a, b, c) return a end";

void BM_DelegateCall_Bound(benchmark::State& st) {
  lua::State s;
  s.DoString(kTarget);
  auto fn = s.Get<lua::Function<void(int32_t, double, bool)>>("target");
  for (auto _ : st) fn(1, 2.5, true);
}
BENCHMARK(BM_DelegateCall_Bound);

void BM_DelegateCall_Hand(benchmark::State& st) {
  lua::State s;
  s.DoString(kTarget);
  lua_State* L = s.L();
  lua_getglobal(L, "target");
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : st) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushinteger(L, 1);
    lua_pushnumber(L, 2.5);
    lua_pushboolean(L, 1);
    if (lua_pcall(L, 3, 0, 0) != LUA_OK) {
      st.SkipWithError(lua_tostring(L, -1));
      lua_pop(L, 1);
    }
  }
}
BENCHMARK(BM_DelegateCall_Hand);

}  // namespace

BENCHMARK_MAIN();
