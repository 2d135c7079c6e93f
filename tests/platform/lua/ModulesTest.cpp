// The modules every state opens: struct, pb, reflection, lpeg and luasocket, and the module
// lookup through the state's searcher.
#include <gtest/gtest.h>
#include "support/Fixtures.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/lua/Binder.h"
#include "platform/lua/State.h"

namespace {

// Checks the library modules a Lua state offers and the way require finds modules. Tests run
// chunks in a fresh state and read their globals back in C++, or pass a failing chunk to Error and
// search the message it returns. ReadFixture supplies the binary descriptor set that the pb tests
// load before they encode or decode. The later tests cover class lookup by name, the native
// libraries and their loaders, and a host searcher that hands module source to require.
std::string ReadFixture(const std::string& rel) {
  std::ifstream in(std::string(MJ_FIXTURES) + "/" + rel, std::ios::binary);
  std::stringstream ss;
  // A file that can't be opened leaves the stream empty and gives an empty string, with no error
  // at this point.
  ss << in.rdbuf();
  return ss.str();
}

// Returns "" when the code runs through. A search for a message then finds nothing, so a missing
// error fails the caller's check. Exceptions other than LuaError pass on to the test.
std::string Error(lua::State& s, const std::string& code) {
  try {
    s.DoString(code);
  } catch (const lua::LuaError& e) {
    return e.what();
  }
  return "";
}

TEST(StructModuleTest, PacksAndUnpacksRecords) {
  lua::State s;
  s.DoString(R"(
    local struct = require "struct"
    packed = struct.pack(">i2I4bBc3sdf", -2, 4000000000, -1, 255, "abc", "z", 1.25, 0.5)
    a, b, c, d, e, f, g, h, nextpos = struct.unpack(">i2I4bBc3sdf", packed)
    little = struct.pack("<I2", 0x0102)
    size = struct.size("<i4i8d")
    aligned = struct.size("!4bi4")
    counted = struct.pack("Bc0", 3, "xyz")
    s1 = struct.unpack("Bc0", counted)  -- the count is consumed
  )");
  // The "s" option stores "z" with a closing zero, hence 2 bytes for it; the total is 25. No
  // padding is added, since the format asks for no alignment.
  EXPECT_EQ(s.Get<std::string>("packed").size(), 2u + 4 + 1 + 1 + 3 + 2 + 8 + 4);
  EXPECT_EQ(s.Get<int32_t>("a"), -2);
  // Read as 64 bits because 4000000000 is above the largest signed 32-bit value, 2147483647.
  EXPECT_EQ(s.Get<int64_t>("b"), 4000000000LL);
  EXPECT_EQ(s.Get<int32_t>("c"), -1);
  EXPECT_EQ(s.Get<int32_t>("d"), 255);
  EXPECT_EQ(s.Get<std::string>("e"), "abc");
  EXPECT_EQ(s.Get<std::string>("f"), "z");
  EXPECT_EQ(s.Get<double>("g"), 1.25);
  EXPECT_EQ(s.Get<double>("h"), 0.5);
  // unpack returns the position after the last byte it read, counted from 1: 25 bytes give 26.
  EXPECT_EQ(s.Get<int32_t>("nextpos"), 26);
  EXPECT_EQ(s.Get<std::string>("little"), std::string("\x02\x01", 2));
  EXPECT_EQ(s.Get<int32_t>("size"), 20);
  // With "!4" the 4-byte integer starts at a multiple of 4: 1 byte, 3 of padding and 4 make 8. The
  // size above has no such option and is simply 4 + 8 + 8 = 20.
  EXPECT_EQ(s.Get<int32_t>("aligned"), 8);
  EXPECT_EQ(s.Get<std::string>("s1"), "xyz");
}

TEST(StructModuleTest, ShortOrBadInputIsALuaError) {
  lua::State s;
  s.DoString("struct = require 'struct'");
  EXPECT_NE(Error(s, "struct.unpack('i4', 'ab')").find("data string too short"), std::string::npos);
  EXPECT_NE(Error(s, "struct.unpack('s', 'abc')").find("unfinished string"), std::string::npos);
  EXPECT_NE(Error(s, "struct.pack('q', 1)").find("invalid format option 'q'"), std::string::npos);
  EXPECT_NE(Error(s, "struct.pack('i9', 1)").find("out of limits"), std::string::npos);
  // The doubled backslash leaves the escape to Lua, where \200 is decimal: the count byte promises
  // 200 characters and one follows.
  EXPECT_NE(Error(s, "struct.unpack('Bc0', '\\200x')").find("too short"), std::string::npos);
}

class PbModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept as a global so that a test can load the same set a second time.
    s.Set("descriptors", ReadFixture("lua/game.pb"));
    s.DoString("pb = require 'pb' assert(pb.load(descriptors))");
  }
  lua::State s;
};

// Enum fields accept a name or a number but decode to names, so suit 3 comes back as "TONG". Keys
// the message doesn't have are dropped on encoding, and a field that was never set decodes as nil.
TEST_F(PbModuleTest, RoundTripsEveryKindOfField) {
  s.DoString(R"(
    local hand = {
      player = 1 << 40, name = "东风", scores = {1, -2, 3},
      tiles = {{id = 11, suit = "WAN"}, {id = 29, suit = 3}},
      flags = {ting = 1, hu = 0}, blob = "\0\1\2", rate = 0.25, ready = true,
      stamp = -1, last = {id = 5}, unknownKey = "ignored",
    }
    bytes = pb.encode("mj.Hand", hand)
    local t = pb.decode("mj.Hand", bytes)
    assert(t.player == 1 << 40 and math.type(t.player) == "integer", "int64")
    assert(t.name == "东风", "string")
    assert(#t.scores == 3 and t.scores[2] == -2, "repeated int")
    assert(#t.tiles == 2 and t.tiles[1].suit == "WAN" and t.tiles[2].suit == "TONG", "enums by name and number")
    assert(t.flags.ting == 1 and t.flags.hu == 0, "map")
    assert(t.blob == "\0\1\2", "bytes")
    assert(t.rate == 0.25 and t.ready == true, "double and bool")
    assert(t.stamp == -1, "uint64 travels as its two's complement")
    assert(t.last.id == 5 and t.last.suit == nil, "nested message, default enum absent")
  )");
  EXPECT_FALSE(s.Get<std::string>("bytes").empty());
}

TEST_F(PbModuleTest, BadInputGivesClearErrors) {
  EXPECT_NE(Error(s, "pb.encode('mj.Nope', {})").find("unknown message type 'mj.Nope'"), std::string::npos);
  EXPECT_NE(Error(s, "pb.encode('mj.Tile', {id = 'x'})").find("integer expected for field 'mj.Tile.id'"),
            std::string::npos);
  // 2^40 is a float in Lua, but a whole one, so it passes as an integer and is refused for its
  // size.
  EXPECT_NE(Error(s, "pb.encode('mj.Tile', {id = 2^40})").find("out of range"), std::string::npos);
  EXPECT_NE(Error(s, "pb.encode('mj.Tile', {suit = 'PIN'})").find("invalid enum value"), std::string::npos);
  // Unlike encode, which raises, decode and load answer bad data with nil and a message. In the
  // three 255 bytes every byte announces another one, so the number they begin never ends.
  s.DoString(R"(
    bad, why = pb.decode("mj.Hand", "\255\255\255")
    ok2, why2 = pb.load("not a descriptor set")
  )");
  EXPECT_TRUE(s.Global("bad").type() == LUA_TNIL);
  EXPECT_EQ(s.Get<std::string>("why"), "malformed message");
  EXPECT_EQ(s.Get<std::string>("why2"), "malformed descriptor set");
  // Loading the same set twice is fine.
  s.DoString("assert(pb.load(descriptors))");
}

// Bound below under a name that differs from its C++ name; scripts find it by the bound name
// alone.
struct Ting {
  static int32_t Count(int32_t a) { return a * 2; }
};
// Deliberately not registered, to show that a class existing in C++ is not enough for a script to
// find it.
struct Hidden {
  static int32_t Secret() { return 1; }
};

TEST(ReflectionModuleTest, ReachesRegisteredClassesByNameOnly) {
  lua::State s;
  // The Binder is a temporary that is gone after this statement; the registration stays in the
  // state. Unlike cls, reflect creates no global.
  lua::Binder(s).reflect<Ting>("MahTingC").fn("Count", &Ting::Count);
  (void)Hidden::Secret;
  s.DoString(R"(
    local reflection = require "reflection"
    assert(MahTingC == nil, "not a global")
    local cls = reflection.find("MahTingC")
    result = cls.Count(21)
    missing, why = reflection.find("Hidden")
    assert(package.loadlib == nil, "no native loading")
  )");
  EXPECT_EQ(s.Get<int32_t>("result"), 42);
  EXPECT_EQ(s.Global("missing").type(), LUA_TNIL);
  EXPECT_EQ(s.Get<std::string>("why"), "class 'Hidden' is not registered");
}

TEST(NativeLibrariesTest, LpegAndSocketLoadOnRequire) {
  lua::State s;
  s.DoString(R"(
    assert(package.loaded["socket.core"] == nil, "socket opened lazily")
    local lpeg = require "lpeg"
    local digits = lpeg.C(lpeg.R("09")^1)
    matched = digits:match("123abc")
    local re = require "re"
    word = re.match("hello world", "{%a+}")
    local socket = require "socket"
    now = socket.gettime()
    local mime = require "mime"
    b64 = (mime.b64("mahjong"))
  )");
  EXPECT_EQ(s.Get<std::string>("matched"), "123");
  EXPECT_EQ(s.Get<std::string>("word"), "hello");
  EXPECT_GT(s.Get<double>("now"), 0.0);
  // Seven bytes make two full groups of three and one byte over, so the text is 12 characters long
  // and ends in "==". The extra parentheses in the script keep only the first result of mime.b64.
  EXPECT_EQ(s.Get<std::string>("b64"), "bWFoam9uZw==");
}

TEST(NativeLibrariesTest, SocketCanBeLeftClosed) {
  lua::State::Options options;
  // Options are read when the state is constructed, so this must be set before that. A closed
  // socket library then looks like any module that can't be found.
  options.openSocket = false;
  lua::State s(options);
  EXPECT_NE(Error(s, "require 'socket.core'").find("module 'socket.core' not found"), std::string::npos);
}

TEST(NativeLibrariesTest, ScriptsCannotRedirectTheHostsLoaders) {
  lua::State s;
  // The loaders keep nothing a script can swap: setting an upvalue of a host function does
  // nothing, and the libraries still load from their own folders.
  s.DoString(R"(
    for _, name in ipairs({"lpeg", "socket.core", "re", "socket"}) do
      local loader = package.preload[name]
      assert(debug.getupvalue(loader, 1) == nil, name .. " has an upvalue")
      assert(debug.setupvalue(loader, 1, "/tmp") == nil)
      assert(debug.setupvalue(loader, 2, "/tmp") == nil)
    end
    local searcher = package.searchers[2]
    assert(debug.getupvalue(searcher, 1) == nil, "the searcher has an upvalue")
    lpeg = type(require("lpeg").match)
    re = type(require("re").compile)
  )");
  EXPECT_EQ(s.Get<std::string>("lpeg"), "function");
  EXPECT_EQ(s.Get<std::string>("re"), "function");
  // The binding layer's C functions keep their upvalues too.
  lua::Binder b(s);
  // The dotted name puts Add into a global table called Host.
  b.fn("Host.Add", [](int x, int y) { return x + y; });
  s.DoString(R"(
    local f = Host.Add
    local before = debug.getupvalue(f, 1)
    changed = debug.setupvalue(f, 1, 42)
    sum = Host.Add(2, 3)
  )");
  // setupvalue gives nil when it changes nothing. The sum shows that the function still reaches
  // its C++ callable.
  EXPECT_EQ(s.Global("changed").type(), LUA_TNIL);
  EXPECT_EQ(s.Get<int>("sum"), 5);
  // A shared-module loader called by hand loads only its own modules.
  EXPECT_NE(Error(s, "package.preload.re('../../../tmp/evil')").find("is not a library module"), std::string::npos);
  // Lua functions keep the standard behaviour.
  s.DoString("local x = 1; local function g() return x end; name = debug.setupvalue(g, 1, 7); y = g()");
  // For a Lua closure setupvalue returns the variable's name and the new value takes effect, so g
  // gives 7.
  EXPECT_EQ(s.Get<std::string>("name"), "x");
  EXPECT_EQ(s.Get<int>("y"), 7);
}

TEST(SearcherTest, RequireAsksTheSearcherAndNamesTheChunkAfterTheModule) {
  lua::State s;
  std::map<std::string, std::string> files = {
      {"ui.main_panel", "return {where = debug.getinfo(1, 'S').source, arg = ...}"},
      {"broken", "return {"},
  };
  std::vector<std::string> asked;
  // An empty optional means "not mine" and lets require go on to its not-found error; a string is
  // the module's source.
  s.SetSearcher([&](const std::string& module) -> std::optional<std::string> {
    asked.push_back(module);
    auto it = files.find(module);
    if (it == files.end()) return std::nullopt;
    return it->second;
  });
  s.DoString("panel = require 'ui.main_panel' where = panel.where arg = panel.arg again = require 'ui.main_panel'");
  // The leading "@" makes Lua treat the name as a file name, which is why the syntax error further
  // down begins with "broken:1:".
  EXPECT_EQ(s.Get<std::string>("where"), "@ui.main_panel");
  EXPECT_EQ(s.Get<std::string>("arg"), "ui.main_panel");
  // Checked before the failing lookups below, as those ask the searcher too.
  EXPECT_EQ(asked.size(), 1u) << "loaded modules are cached";
  std::string missing = Error(s, "require 'UI.Panel'");
  EXPECT_NE(missing.find("module 'UI.Panel' not found"), std::string::npos) << missing;
  // In the message dots become slashes, with the letter case kept as written.
  EXPECT_NE(missing.find("no file 'UI/Panel.lua'"), std::string::npos) << missing;
  std::string broken = Error(s, "require 'broken'");
  EXPECT_NE(broken.find("broken:1:"), std::string::npos) << broken;
}

TEST(SearcherTest, SearcherExceptionBecomesLuaError) {
  lua::State s;
  // A C++ exception must not unwind through Lua's own C frames, so it is turned into a Lua error
  // that keeps the exception's text.
  s.SetSearcher([](const std::string&) -> std::optional<std::string> { throw std::runtime_error("disk gone"); });
  EXPECT_NE(Error(s, "require 'x'").find("disk gone"), std::string::npos);
}

}  // namespace
