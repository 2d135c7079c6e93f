// Scripts that reach the binding layer's own tables through the debug library (the registry,
// metatables, upvalues) and hand it values of the wrong kind. Each must end in a Lua error (or
// the call's neutral result), never in memory read as the wrong type.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "platform/lua/Binder.h"
#include "platform/lua/LuaError.h"
#include "platform/lua/State.h"

namespace {

struct Tile {
  int32_t value = 0;
  explicit Tile(int32_t v) : value(v) {}
  int32_t Add(int32_t n) { return value += n; }
};

struct Seat {
  std::string name = "east";
  Seat() = default;
  std::string Name() const { return name; }
};

// Helpers the scripts below use: the registry slots that hold a class's own tables.
constexpr const char* kPrelude = R"lua(
  reg = debug.getregistry()
  -- registry keys whose value is `v`
  function slots(v)
    local out = {}
    for k, x in pairs(reg) do if rawequal(x, v) then out[#out + 1] = k end end
    return out
  end
  -- every registry table holding an entry named `name` (getters, setters, class tables)
  function holding(name)
    local out = {}
    for _, t in pairs(reg) do
      if type(t) == "table" and rawget(t, name) ~= nil then out[#out + 1] = t end
    end
    return out
  end
  tile = Tile.New(5)
  seat = Seat.New()
)lua";

class HostileScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }

  // A new state with the classes bound and the prelude run.
  void Reset() {
    owned_ = std::make_unique<lua::State>();
    lua::Binder b(*owned_);
    b.cls<Tile>("Tile").ctor<int32_t>().fn("Add", &Tile::Add).prop("value", &Tile::value);
    b.cls<Seat>("Seat").ctor<>().fn("Name", &Seat::Name).prop("name", &Seat::name);
    b.fn("MakeDoubler", [] { return std::function<int32_t(int32_t)>([](int32_t x) { return 2 * x; }); });
    owned_->DoString(kPrelude);
  }

  lua::State& state() { return *owned_; }

  // Runs `code`; returns the Lua error text, or "" when it ran through.
  std::string Run(const std::string& code) {
    try {
      owned_->DoString(code);
    } catch (const lua::LuaError& e) {
      return e.what();
    }
    return "";
  }

 private:
  std::unique_ptr<lua::State> owned_;
};

struct Case {
  const char* what;
  const char* code;
  const char* error;  // a part of the error the script must get
};

TEST_F(HostileScriptTest, ValuesOfTheWrongKindAreRefused) {
  const Case cases[] = {
      {"swapped metatable", "debug.setmetatable(tile, getmetatable(seat)); return tile:Name()", "Seat expected"},
      {"method of another class", "return Seat.Name(tile)", "Seat expected"},
      {"property of another class", "debug.setmetatable(tile, getmetatable(seat)); return tile.name", "Seat expected"},
      {"plain table", "return Seat.Name({})", "Seat expected"},
      {"table with the class's metatable", "return Seat.Name(setmetatable({}, getmetatable(seat)))", "Seat expected"},
      {"file handle", "return Seat.Name(io.stdout)", "Seat expected"},
      {"lpeg pattern", "return Seat.Name(require('lpeg').P('abc'))", "Seat expected"},
      {"another module's userdata", "return Tile.Add(select(2, debug.getupvalue(require('pb').load, 1)), 1)",
       "Tile expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(Run(c.code).find(c.error), std::string::npos) << Run(c.code);
  }
}

TEST_F(HostileScriptTest, ReplacedPropertyEntriesAreRefused) {
  const Case cases[] = {
      // A light userdata taken from a bound function, put where the getter was.
      {"getter from a function's upvalue",
       "local _, p = debug.getupvalue(Tile.Add, 1) for _, t in ipairs(holding('value')) do t.value = p end "
       "return tile.value",
       "replaced"},
      {"setter from a function's upvalue",
       "local _, p = debug.getupvalue(Tile.Add, 1) for _, t in ipairs(holding('value')) do t.value = p end "
       "tile.value = 3",
       "replaced"},
      {"getter as a number out of range",
       "for _, t in ipairs(holding('value')) do t.value = 1 << 40 end return tile.value", "replaced"},
      {"getter as a string", "for _, t in ipairs(holding('value')) do t.value = 'x' end return tile.value", "replaced"},
      // Another class's accessor is still an accessor: it checks its object.
      {"getter of another class",
       "local g for _, t in ipairs(holding('name')) do g = rawget(t, 'name') end "
       "for _, t in ipairs(holding('value')) do t.value = g end return tile.value",
       "Seat expected"},
      {"methods table replaced",
       "for k, t in pairs(reg) do if type(t) == 'table' and rawget(t, 'Add') then reg[k] = 42 end end "
       "return tile:Add(1)",
       "replaced"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    EXPECT_NE(Run(c.code).find(c.error), std::string::npos) << Run(c.code);
  }
}

TEST_F(HostileScriptTest, ReplacedMetatableEntryIsRefused) {
  for (const char* replacement : {"42", "'text'", "{}", "getmetatable(seat)"}) {
    SCOPED_TRACE(replacement);
    Reset();
    const std::string code = std::string("for _, k in ipairs(slots(getmetatable(tile))) do reg[k] = ") + replacement +
                             " end return Tile.New(7)";
    EXPECT_NE(Run(code).find("metatable of 'Tile' has been replaced"), std::string::npos) << Run(code);
    // The other class is untouched.
    EXPECT_EQ(Run("assert(Seat.New():Name() == 'east')"), "");
  }
}

TEST_F(HostileScriptTest, ModuleFinalizerCalledByAScript) {
  // The pb module keeps its state in a userdata upvalue of its functions.
  EXPECT_EQ(Run("pb = require('pb') ctx = select(2, debug.getupvalue(pb.load, 1)) assert(type(ctx) == 'userdata')"),
            "");
  EXPECT_EQ(Run("getmetatable(ctx).__gc(tile) getmetatable(ctx).__gc(io.stdout) assert(tile:Add(1) == 6)"), "");
  EXPECT_EQ(Run("getmetatable(ctx).__gc(ctx) getmetatable(ctx).__gc(ctx)"), "");
  EXPECT_NE(Run("return pb.has('x')").find("released"), std::string::npos);
}

TEST_F(HostileScriptTest, CallableFinalizerCalledByAScript) {
  // A Lua function returned from C++ (a std::function) keeps its callable in a userdata upvalue.
  EXPECT_EQ(Run("d = MakeDoubler(); assert(d(4) == 8); box = select(2, debug.getupvalue(d, 1))"), "");
  // Its finalizer on a bound object or a file handle does nothing to them.
  EXPECT_EQ(Run("getmetatable(box).__gc(tile) getmetatable(box).__gc(io.stdout) assert(tile:Add(1) == 6)"), "");
  // On the box itself: the function is released, and says so.
  EXPECT_EQ(Run("getmetatable(box).__gc(box) getmetatable(box).__gc(box)"), "");
  EXPECT_NE(Run("return d(4)").find("released"), std::string::npos);
}

TEST_F(HostileScriptTest, TableWhoseRegistrySlotWasReplacedReadsAsEmpty) {
  state().DoString("t = {x = 3}");
  auto t = state().Get<lua::Table>("t");
  ASSERT_EQ(t.Get<int32_t>(std::string("x")), 3);
  EXPECT_EQ(Run("for _, k in ipairs(slots(t)) do reg[k] = 12345 end"), "");
  EXPECT_EQ(t.Get<int32_t>(std::string("x")), 0);
  t.Set(std::string("x"), 4);  // nothing to write into
  EXPECT_EQ(Run("assert(t.x == 3)"), "");
}

TEST_F(HostileScriptTest, WaitingCoroutineWhoseRegistrySlotWasClearedIsDropped) {
  EXPECT_EQ(Run("resumed = false "
                "co = coroutine.start(function() coroutine.step(1) resumed = true end) "
                "for _, k in ipairs(slots(co)) do reg[k] = nil end co = nil "
                "collectgarbage() collectgarbage()"),
            "");
  state().Update(0.02f, 0.02f);
  state().Update(0.02f, 0.02f);
  EXPECT_FALSE(state().Get<bool>("resumed"));
  EXPECT_EQ(state().pendingCoroutines(), 0);
}

}  // namespace

namespace {

TEST_F(HostileScriptTest, ScriptsLoadSourceTextOnly) {
  const std::string file = ::testing::TempDir() + "hostile_chunk.luac";
  const Case cases[] = {
      {"load", "local f, err = load(string.dump(function() return 1 end)) assert(f == nil) error(err)", "binary"},
      {"load asking for binary",
       "local f, err = load(string.dump(function() return 1 end), 'x', 'b') assert(f == nil) error(err)", "binary"},
      {"load with a reader",
       "local s = string.dump(function() return 1 end) local done "
       "local f, err = load(function() if done then return nil end done = true return s end) "
       "assert(f == nil) error(err)",
       "binary"},
      {"loadfile", "local f, err = loadfile(path) assert(f == nil) error(err)", "binary"},
      {"loadfile asking for binary", "local f, err = loadfile(path, 'bt') assert(f == nil) error(err)", "binary"},
      {"dofile", "dofile(path)", "binary"},
  };
  state().Set("path", file);
  EXPECT_EQ(Run("local out = assert(io.open(path, 'wb')) out:write(string.dump(function() return 1 end)) out:close()"),
            "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(Run(c.code).find(c.error), std::string::npos) << Run(c.code);
  }
  // Source text loads as before, with its own chunk name and environment.
  EXPECT_EQ(Run("assert(load('return 1 + 1')() == 2) "
                "assert(load('return x', 'c', 't', {x = 5})() == 5) "
                "assert(load('return y', 'c', nil, {y = 6})() == 6) "
                "local out = io.open(path, 'w') out:write('return 7') out:close() "
                "assert(loadfile(path)() == 7) assert(dofile(path) == 7)"),
            "");
  std::remove(file.c_str());
}

}  // namespace
