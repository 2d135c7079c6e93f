// Call costs of the binding layer next to hand-written Lua C API code doing the same work.
#include <benchmark/benchmark.h>

#include <cstring>
#include <new>
#include <string>

#include "platform/lua/Binder.h"
#include "platform/lua/State.h"

namespace {

// Times calls that cross between Lua and C++, each case once through the binder's types and once
// through raw C API calls. Each benchmark opens its own lua::State, registers or defines what it
// calls, and then enters the timed loop. The function, method and property cases run a compiled
// chunk that makes 100,000 calls or reads per iteration, which spreads the cost of entering it
// thin; the delegate cases make one call from C++ into Lua per iteration. Set-up must come before
// the loop helpers, which fetch their target by its global name.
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
  // Kept in the registry because lua_pcall consumes the function it runs, so each iteration has to
  // push the chunk again without recompiling it.
  int chunk = luaL_ref(s.L(), LUA_REGISTRYINDEX);
  for (auto _ : st) {
    lua_rawgeti(s.L(), LUA_REGISTRYINDEX, chunk);
    lua_getglobal(s.L(), global);
    if (lua_pcall(s.L(), 1, 1, 0) != LUA_OK) st.SkipWithError(lua_tostring(s.L(), -1));
    benchmark::DoNotOptimize(lua_tonumber(s.L(), -1));
    // One slot is left either way, the result or the error message, so a single pop keeps the
    // stack level.
    lua_pop(s.L(), 1);
  }
  // The factor must match the loop bound in kLoop: 3 iterations count as 300,000 items.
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
    // The call asks for no results, so target's return value is dropped and success leaves the
    // stack level; only a failure leaves a message to pop.
    if (lua_pcall(L, 3, 0, 0) != LUA_OK) {
      st.SkipWithError(lua_tostring(L, -1));
      lua_pop(L, 1);
    }
  }
}
BENCHMARK(BM_DelegateCall_Hand);

// Methods and properties of an object held by Lua, next to hand-written userdata in the fastest
// form for each: for methods a metatable whose __index is the methods table (the lookup stays
// inside the VM), for properties a C __index function that reads the field. Both hand forms
// check that the userdata is theirs, as the binder does.
struct Meter {
  double value = 0;
  double Add(double d) { return value += d; }
};

const char* kMethodLoop = "local m = ... local s = 0 for i = 1, 100000 do s = m:Add(1.5) end return s";
const char* kPropertyLoop = "local m = ... local s = 0 for i = 1, 100000 do s = s + m.value end return s";

void RunObjectLoop(benchmark::State& st, lua::State& s, const char* loop, const char* make) {
  lua_State* L = s.L();
  luaL_loadstring(L, loop);
  int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
  // The object is made once, outside the timing, and the global keeps it from being collected. Its
  // state carries over: with kMethodLoop, value grows by 150,000 per iteration.
  s.DoString(std::string("obj = ") + make);
  for (auto _ : st) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
    lua_getglobal(L, "obj");
    if (lua_pcall(L, 1, 1, 0) != LUA_OK) st.SkipWithError(lua_tostring(L, -1));
    benchmark::DoNotOptimize(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
  st.SetItemsProcessed(st.iterations() * 100000);
}

void BindMeter(lua::State& s) {
  lua::Binder(s).cls<Meter>("Meter").ctor<>().fn("Add", &Meter::Add).prop("value", &Meter::value);
}

int HandMeterAdd(lua_State* L) {
  // The colon call m:Add(1.5) passes the object as argument 1 and the number as argument 2.
  auto* m = static_cast<Meter*>(luaL_checkudata(L, 1, "HandMeter"));
  lua_pushnumber(L, m->Add(luaL_checknumber(L, 2)));
  return 1;
}

int HandMeterIndex(lua_State* L) {
  auto* m = static_cast<Meter*>(luaL_checkudata(L, 1, "HandMeterProp"));
  const char* key = luaL_checkstring(L, 2);
  if (std::strcmp(key, "value") == 0) {
    lua_pushnumber(L, m->value);
    return 1;
  }
  lua_pushnil(L);
  return 1;
}

// NewHandMeter(true): the methods form; NewHandMeter(false): the property form.
int HandMeterNew(lua_State* L) {
  const bool methods = lua_toboolean(L, 1) != 0;
  // Lua hands out raw memory, so the Meter is constructed in place. Its destructor is trivial, so
  // the metatables need no __gc.
  new (lua_newuserdatauv(L, sizeof(Meter), 0)) Meter();
  luaL_setmetatable(L, methods ? "HandMeter" : "HandMeterProp");
  return 1;
}

void BindHandMeter(lua::State& s) {
  lua_State* L = s.L();
  luaL_newmetatable(L, "HandMeter");
  lua_newtable(L);
  lua_pushcfunction(L, &HandMeterAdd);
  lua_setfield(L, -2, "Add");
  // Setting "Add" popped the function, so the methods table is on top again and -2 is the
  // metatable.
  lua_setfield(L, -2, "__index");
  lua_pop(L, 1);
  luaL_newmetatable(L, "HandMeterProp");
  lua_pushcfunction(L, &HandMeterIndex);
  lua_setfield(L, -2, "__index");
  lua_pop(L, 1);
  lua_pushcfunction(L, &HandMeterNew);
  lua_setglobal(L, "NewHandMeter");
}

void BM_MethodCall_Bound(benchmark::State& st) {
  lua::State s;
  BindMeter(s);
  RunObjectLoop(st, s, kMethodLoop, "Meter.New()");
}
BENCHMARK(BM_MethodCall_Bound);

void BM_MethodCall_Hand(benchmark::State& st) {
  lua::State s;
  BindHandMeter(s);
  RunObjectLoop(st, s, kMethodLoop, "NewHandMeter(true)");
}
BENCHMARK(BM_MethodCall_Hand);

void BM_PropertyGet_Bound(benchmark::State& st) {
  lua::State s;
  BindMeter(s);
  RunObjectLoop(st, s, kPropertyLoop, "Meter.New()");
}
BENCHMARK(BM_PropertyGet_Bound);

void BM_PropertyGet_Hand(benchmark::State& st) {
  lua::State s;
  BindHandMeter(s);
  RunObjectLoop(st, s, kPropertyLoop, "NewHandMeter(false)");
}
BENCHMARK(BM_PropertyGet_Hand);

}  // namespace

BENCHMARK_MAIN();
