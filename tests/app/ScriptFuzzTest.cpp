// A generic fuzz of everything scripts can reach: every class registered with the binding layer
// (walked from the state's own registry, so classes added later are covered without listing
// them) and every free function registered in a global table. Each static function, method and
// property is called or set with nil, values of the wrong type, NaN, infinities, huge and
// negative numbers, long texts, callbacks that raise, and engine objects both live and
// destroyed. Lua errors are fine; a crash, an abort, a sanitizer report or an exception that
// escapes a call or a frame is a finding. The walk is in a fixed order with a fixed seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/AppBindings.h"
#include "core/LuaSvr.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Player.h"
#include "platform/lua/Core.h"
#include "platform/lua/State.h"
#include "support/FrameworkFixture.h"

namespace {

// The names of the entries of the registry table `ref`, sorted (the table's own order depends
// on the state's hash seed); only function-valued entries when `functionsOnly`.
void PushNames(lua_State* L, int ref, bool functionsOnly) {
  std::vector<std::string> names;
  if (ref != LUA_NOREF && ref != LUA_REFNIL) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    if (lua_type(L, -1) == LUA_TTABLE) {
      lua_pushnil(L);
      while (lua_next(L, -2) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && (!functionsOnly || lua_type(L, -1) == LUA_TFUNCTION))
          names.emplace_back(lua_tostring(L, -2));
        lua_pop(L, 1);
      }
    }
    lua_pop(L, 1);
  }
  std::sort(names.begin(), names.end());
  lua_createtable(L, static_cast<int>(names.size()), 0);
  for (size_t i = 0; i < names.size(); ++i) {
    lua_pushstring(L, names[i].c_str());
    lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
  }
}

// fuzz_classes(): one entry per registered class, in name order:
//   {name=, statics=<class table>, methods=<table>, methodNames=, props=, setters=, sprops=, ssetters=, engine=}
int FuzzClasses(lua_State* L) {
  lua::StateCore* core = lua::StateCore::From(L);
  std::vector<const lua::ClassInfo*> classes;
  for (const auto& c : core->classes) classes.push_back(c.get());
  std::sort(classes.begin(), classes.end(), [](auto* a, auto* b) { return a->name < b->name; });
  lua_createtable(L, static_cast<int>(classes.size()), 0);
  lua_Integer i = 1;
  for (const lua::ClassInfo* ci : classes) {
    lua_createtable(L, 0, 9);
    lua_pushstring(L, ci->name.c_str());
    lua_setfield(L, -2, "name");
    lua_rawgeti(L, LUA_REGISTRYINDEX, ci->statics);
    lua_setfield(L, -2, "statics");
    lua_rawgeti(L, LUA_REGISTRYINDEX, ci->methods);
    lua_setfield(L, -2, "methods");
    PushNames(L, ci->statics, true);
    lua_setfield(L, -2, "staticNames");
    PushNames(L, ci->methods, true);
    lua_setfield(L, -2, "methodNames");
    PushNames(L, ci->getters, false);
    lua_setfield(L, -2, "props");
    PushNames(L, ci->setters, false);
    lua_setfield(L, -2, "setters");
    PushNames(L, ci->staticGetters, false);
    lua_setfield(L, -2, "sprops");
    PushNames(L, ci->staticSetters, false);
    lua_setfield(L, -2, "ssetters");
    lua_pushboolean(L, ci->fromObject != nullptr);
    lua_setfield(L, -2, "engine");
    lua_rawseti(L, -2, i++);
  }
  return 1;
}

// fuzz_tables(): the global tables that bindings put free functions in, as {name=, table=}.
int FuzzTables(lua_State* L) {
  lua::StateCore* core = lua::StateCore::From(L);
  std::vector<std::pair<std::string, int>> tables(core->globalTables.begin(), core->globalTables.end());
  std::sort(tables.begin(), tables.end());
  lua_createtable(L, static_cast<int>(tables.size()), 0);
  lua_Integer i = 1;
  for (const auto& [name, ref] : tables) {
    lua_createtable(L, 0, 3);
    lua_pushstring(L, name.c_str());
    lua_setfield(L, -2, "name");
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_setfield(L, -2, "table");
    PushNames(L, ref, true);
    lua_setfield(L, -2, "names");
    lua_rawseti(L, -2, i++);
  }
  return 1;
}

// fuzz_is(value, className): whether the value is an object of that class or one derived from it.
int FuzzIs(lua_State* L) {
  lua::Holder* h = lua::Holder::At(L, 1);
  const char* name = luaL_checkstring(L, 2);
  lua::StateCore* core = lua::StateCore::From(L);
  auto it = core->byName.find(name);
  lua_pushboolean(L, h != nullptr && it != core->byName.end() && h->cls != nullptr && h->cls->DerivesFrom(it->second));
  return 1;
}

// fuzz_class_of(value): the class name of one of the binding layer's objects, else nil.
int FuzzClassOf(lua_State* L) {
  lua::Holder* h = lua::Holder::At(L, 1);
  if (h == nullptr || h->cls == nullptr) return 0;
  lua_pushstring(L, h->cls->name.c_str());
  return 1;
}

// The driver. fuzz_prepare() builds the hostile values and the first objects; fuzz_class(i)
// runs one class, fuzz_table(i) one global table (the C++ side steps a frame between them).
constexpr const char* kDriver = R"lua(
math.randomseed(20240611)
local raising = function() error("fuzz callback") end
local quiet = function() end
local big = string.rep("x", 65536)
hostile = {
  false, true, 0, 1, -1, 0.5, -0.5, 0/0, 1/0, -1/0, 1e300, -1e300, 2^31, -2^31 - 1, 2^53, 2^63, -2^63,
  math.maxinteger, math.mininteger, 2147483647, -2147483648, 65536, "", "x", "-1", "1e999", "../../x", big,
  {}, {1, 2, 3}, {x = 1, y = 2}, raising, quiet, coroutine.create(quiet),
}
local nilSlot = #hostile + 1  -- value index standing for nil
pool = {}          -- objects found so far, in the order found
without = {}       -- classes with instance members and no object to call them on
local seen = {}

local perClass = {}
local function keep(v)
  local name = fuzz_class_of(v)
  if name == nil or seen[v] or (perClass[name] or 0) >= 3 then return end
  seen[v] = true
  perClass[name] = (perClass[name] or 0) + 1
  pool[#pool + 1] = v
end

calls, errors, members = 0, 0, 0
local function try(f, ...)
  calls = calls + 1
  local r = table.pack(pcall(f, ...))
  if r[1] then
    for i = 2, r.n do keep(r[i]) end
  else
    errors = errors + 1
  end
end

local function value(i)
  if i == nilSlot then return nil end
  if i > nilSlot then return pool[i - nilSlot] end
  return hostile[i]
end

-- A few objects of the pool as arguments too (live and destroyed).
local function pick()
  local n = nilSlot + math.min(#pool, 24)
  return value(math.random(1, n))
end

slowest = {}  -- the members that took longest, as "name seconds"
local function timedOut(label, seconds)
  slowest[#slowest + 1] = {label, seconds}
  table.sort(slowest, function(a, b) return a[2] > b[2] end)
  if #slowest > 5 then slowest[6] = nil end
end
-- Each member gets the same values in the same order; one whose calls are slow in themselves
-- (encoding a large picture, writing a file) stops once it has used its share of time, so the
-- walk stays short on a slow build.
local kMemberSeconds = 0.1
local function fuzz(label, f, self)
  if self == nil then members = members + 1 end
  local started = os.clock()
  if fuzz_trace then io.stderr:write(label, "\n") io.stderr:flush() end
  local function call(...)
    if os.clock() - started > kMemberSeconds then return end
    if self ~= nil then try(f, self, ...) else try(f, ...) end
  end
  call()
  for i = 1, nilSlot do
    local v = value(i)
    call(v)
    call(v, v, v, v)
  end
  for _ = 1, 12 do
    local n = math.random(1, 5)
    local a = {}
    for k = 1, n do a[k] = pick() end
    call(table.unpack(a, 1, n))
  end
  timedOut(label, os.clock() - started)
end

function fuzz_without() return #without .. " (" .. table.concat(without, ", ") .. ")" end

function fuzz_slowest()
  local out = {}
  for _, e in ipairs(slowest) do out[#out + 1] = string.format("%s %.2fs", e[1], e[2]) end
  return table.concat(out, ", ")
end

function fuzz_prepare()
  local go = GameObject.New("fuzz")
  keep(go)
  keep(go.transform)
  local gone = GameObject.New("fuzz gone")
  keep(gone)
  keep(gone.transform)
  UnityEngine.Object.DestroyImmediate(gone)
  classes = fuzz_classes()
  tables = fuzz_tables()
  -- One component of every engine class that can be added by name, live and destroyed.
  -- Components register by their own name, which is the class name's last part.
  local function add(holder, c)
    for _, name in ipairs({c.name, c.name:match("([^.]+)$")}) do
      local ok, comp = pcall(holder.AddComponent, holder, name)
      if ok and comp ~= nil then
        keep(comp)
        return
      end
    end
  end
  for _, c in ipairs(classes) do
    if c.engine then add(GameObject.New("fuzz " .. c.name), c) end
  end
  local doomed = GameObject.New("fuzz doomed")
  for _, c in ipairs(classes) do
    if c.engine then add(doomed, c) end
  end
  UnityEngine.Object.DestroyImmediate(doomed)
  return #classes, #tables
end

-- An object as the trace shows it: its text and, where it has one, its size.
function describe(o)
  local ok, w = pcall(function() return o.width end)
  local ok2, h = pcall(function() return o.height end)
  if ok and ok2 and type(w) == "number" and type(h) == "number" then
    return tostring(o) .. " (" .. w .. " x " .. h .. ")"
  end
  return tostring(o)
end

local function instances(c)
  local out = {}
  for _, v in ipairs(pool) do
    if #out >= 2 then break end  -- for engine classes: a live object and a destroyed one
    if fuzz_is(v, c.name) then out[#out + 1] = v end
  end
  return out
end

function fuzz_class(i)
  local c = classes[i]
  local statics = c.statics
  -- Static functions first: constructors and finders give objects for the methods.
  for _, name in ipairs(c.staticNames) do
    local f = rawget(statics, name)
    if type(f) == "function" then fuzz(c.name .. "." .. name, f) end
  end
  for _, name in ipairs(c.sprops) do
    members = members + 1
    if fuzz_trace then io.stderr:write(c.name, ".", name, " (static property)\n") io.stderr:flush() end
    local ok, old = pcall(function() return statics[name] end)
    if ok then keep(old) end
    for k = 1, nilSlot do
      pcall(function() statics[name] = value(k) end)
    end
    if ok then pcall(function() statics[name] = old end) end
  end
  local objects = instances(c)
  if #objects == 0 and #c.methodNames + #c.props > 0 then
    without[#without + 1] = c.name
  end
  for _, name in ipairs(c.methodNames) do
    local f = rawget(c.methods, name)
    if type(f) == "function" then
      fuzz(c.name .. ":" .. name, f)  -- self of every kind
      for _, o in ipairs(objects) do fuzz(c.name .. ":" .. name .. " on " .. describe(o), f, o) end
    end
  end
  for _, o in ipairs(objects) do
    for _, name in ipairs(c.props) do
      if o == objects[1] then members = members + 1 end
      if fuzz_trace then io.stderr:write(c.name, ".", name, " (property)\n") io.stderr:flush() end
      try(function() return o[name] end)
    end
    for _, name in ipairs(c.setters) do
      local ok, old = pcall(function() return o[name] end)
      for k = 1, nilSlot do
        calls = calls + 1
        pcall(function() o[name] = value(k) end)
      end
      if ok then pcall(function() o[name] = old end) end
    end
  end
  return c.name
end

function fuzz_table(i)
  local t = tables[i]
  for _, name in ipairs(t.names) do
    local f = rawget(t.table, name)
    if type(f) == "function" then fuzz(t.name .. "." .. name, f) end
  end
  return t.name
end
)lua";

class ScriptFuzzTest : public FrameworkFixture {};

TEST_F(ScriptFuzzTest, EveryRegisteredMemberSurvivesHostileValues) {
  engine::Debug::SetConsoleEcho(false);
  AppBindings::Install();
  lua::State state;
  {
    lua::Binder binder(state);
    LuaSvr::ApplyBindings(binder);
  }
  lua_State* L = state.L();
  lua_register(L, "fuzz_classes", &FuzzClasses);
  lua_register(L, "fuzz_tables", &FuzzTables);
  lua_register(L, "fuzz_is", &FuzzIs);
  lua_register(L, "fuzz_class_of", &FuzzClassOf);
  ASSERT_NO_THROW(state.DoString(kDriver, "=fuzz"));
  // MJ_FUZZ_TRACE=1 names each member on standard error before it is called (to find the one
  // that brings the program down).
  lua_pushboolean(L, std::getenv("MJ_FUZZ_TRACE") != nullptr);
  lua_setglobal(L, "fuzz_trace");

  auto call = [&](const char* fn, int arg) -> std::string {
    lua_getglobal(L, fn);
    if (arg > 0) lua_pushinteger(L, arg);
    const int rc = lua_pcall(L, arg > 0 ? 1 : 0, 1, 0);
    std::string out = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    if (rc != LUA_OK) ADD_FAILURE() << fn << "(" << arg << ") failed in the driver: " << out;
    return out;
  };
  auto frame = [&](const std::string& after) {
    try {
      engine::Player::Step();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "a frame after " << after << " threw: " << e.what();
    }
  };

  lua_getglobal(L, "fuzz_prepare");
  ASSERT_EQ(lua_pcall(L, 0, 2, 0), LUA_OK) << lua_tostring(L, -1);
  const int classes = static_cast<int>(lua_tointeger(L, -2));
  const int tables = static_cast<int>(lua_tointeger(L, -1));
  lua_pop(L, 2);
  EXPECT_GT(classes, 0);

  struct Slow {
    double seconds;
    std::string what;
  };
  std::vector<Slow> slow;
  // A frame after every few classes runs what the calls left for later (callbacks, deferred
  // destruction, renders with the values set); a frame renders every camera made so far, so
  // not after each one.
  int walked = 0;
  auto timed = [&](const char* fn, int i) {
    const auto start = std::chrono::steady_clock::now();
    std::string name = call(fn, i);
    if (++walked % 8 == 0) frame(name);
    slow.push_back({std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), name});
  };
  for (int i = 1; i <= classes; ++i) timed("fuzz_class", i);
  for (int i = 1; i <= tables; ++i) timed("fuzz_table", i);
  for (int i = 0; i < 3; ++i) frame("the walk");

  lua_getglobal(L, "calls");
  const long long calls = lua_tointeger(L, -1);
  lua_getglobal(L, "members");
  const long long members = lua_tointeger(L, -1);
  lua_getglobal(L, "pool");
  const long long objects = static_cast<long long>(lua_rawlen(L, -1));
  lua_pop(L, 3);
  std::sort(slow.begin(), slow.end(), [](const Slow& a, const Slow& b) { return a.seconds > b.seconds; });
  std::printf("fuzz: %d classes, %d tables, %lld members, %lld objects, %lld calls; slowest:", classes, tables, members,
              objects, calls);
  for (size_t i = 0; i < slow.size() && i < 5; ++i) std::printf(" %s %.2fs", slow[i].what.c_str(), slow[i].seconds);
  std::printf("\nfuzz: slowest members: %s\n", call("fuzz_slowest", 0).c_str());
  std::printf("fuzz: classes whose methods were called without an object of their own: %s\n",
              call("fuzz_without", 0).c_str());
  state.Close();
}

}  // namespace
