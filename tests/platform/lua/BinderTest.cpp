// The binding layer seen from scripts: classes, overloads, defaults, values, errors and
// delegates. The script-side checks live in tests/fixtures/lua/binding.lua.
#include <gtest/gtest.h>
#include "support/Fixtures.h"

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/lua/Binder.h"
#include "platform/lua/State.h"

namespace {

enum class Suit : int32_t { Wan = 1, Tiao = 2, Tong = 3 };

// A value class for the binding tests. The counter created goes up with each construction, copies
// included, and nothing here lowers or resets it, so it carries over from one test to the next.
struct Counter {
  int32_t value = 0;
  std::string label = "c";
  static int32_t created;
  static int32_t limit;

  Counter() { ++created; }
  explicit Counter(int32_t v) : value(v) { ++created; }
  Counter(int32_t v, std::string l) : value(v), label(std::move(l)) { ++created; }
  // Declaring a copy constructor also removes the implicit move constructor, so moving a Counter
  // copies it and is counted too.
  Counter(const Counter& o) : value(o.value), label(o.label) { ++created; }

  int32_t Add(int32_t n) { return value += n; }
  double Scale(double f) const { return value * f; }
  // A pointer to this method does not carry its default arguments, so SetUp states 1 and false
  // again when it binds it; change both places together. With label "c", Describe("<", 2) gives
  // "<c<c".
  std::string Describe(const std::string& prefix, int32_t times = 1, bool upper = false) const {
    std::string out;
    for (int32_t i = 0; i < times; ++i) out += prefix + label;
    if (upper)
      for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
  }
  int32_t getDouble() const { return value * 2; }
  // Integer division drops the remainder: setting 7 stores 3, and getDouble then gives 6.
  void setDouble(int32_t v) { value = v / 2; }
};
int32_t Counter::created = 0;
// Scripts can write this variable, and the fixture does not put it back, so a new value stays for
// later tests in the same process.
int32_t Counter::limit = 10;

struct Base {
  virtual ~Base() = default;
  virtual std::string Name() const { return "base"; }
  int32_t baseField = 7;
};
struct Derived : Base {
  std::string Name() const override { return "derived"; }
  int32_t Extra() const { return 42; }
};
// Has static storage because Base.Get hands scripts a raw pointer to it, which must stay good for
// as long as they keep it.
Derived gDerived;

// Overloads by count and type.
std::string Kind(int32_t) { return "int"; }
std::string Kind(double) { return "double"; }
std::string Kind(const std::string&) { return "string"; }
std::string Kind(int32_t, int32_t) { return "int,int"; }
std::string Kind(Counter&) { return "counter"; }

int64_t Big(int64_t v) { return v + 1; }
// The body does nothing on purpose: the tests are about the conversion to a 32-bit parameter,
// which must refuse 'x', 1.5 and 2^40 before the call.
int32_t Small(int32_t v) { return v; }
double Half(double v) { return v / 2; }
bool Not(bool b) { return !b; }
size_t Length(const std::string& s) { return s.size(); }
std::string Echo(std::string s) { return s; }
lua::Bytes Reverse(lua::Bytes b) { return {b.rbegin(), b.rend()}; }
std::vector<int32_t> Doubled(const std::vector<int32_t>& v) {
  std::vector<int32_t> out;
  for (int32_t x : v) out.push_back(x * 2);
  return out;
}
std::map<std::string, int32_t> Counts(const std::vector<std::string>& words) {
  std::map<std::string, int32_t> m;
  for (const auto& w : words) ++m[w];
  return m;
}
std::optional<std::string> Maybe(std::optional<int32_t> v) {
  if (!v) return std::nullopt;
  return std::to_string(*v);
}
std::tuple<int32_t, std::string> Pair() { return {3, "three"}; }
void Fail(const std::string& why) { throw std::runtime_error(why); }
// SetUp points this at the running test's own shared counter, so Shared has a meaning only while a
// BinderTest runs.
Counter* gShared = nullptr;
Counter* Shared() { return gShared; }
// Returns by value, so the script needs an object of its own, while Shared hands out a pointer to
// an existing one.
Counter MakeCounter(int32_t v) { return Counter(v); }
// Goes round the three suits: Wan gives 1 % 3 + 1 = 2, and Tong gives 3 % 3 + 1 = 1, which is Wan
// again.
Suit NextSuit(Suit s) { return static_cast<Suit>(static_cast<int32_t>(s) % 3 + 1); }
// Captures n by value, so the returned function can still be called after Adder has ended.
std::function<int32_t(int32_t)> Adder(int32_t n) {
  return [n](int32_t x) { return x + n; };
}
int32_t Apply(const std::function<int32_t(int32_t)>& f, int32_t v) { return f(v); }

// Returns an empty string when the file cannot be opened, so a caller has to check for that.
std::string ReadFixture(const std::string& rel) {
  std::ifstream in(std::string(MJ_FIXTURES) + "/" + rel, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Each test gets a new Lua state with all the bindings, so globals and bindings added by one test
// do not reach the next. The static members of Counter do.
class BinderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Binder is a local that registers into state. The bindings go on working after it is
    // gone, and tests make further Binders on the same state to add more.
    lua::Binder b(state);
    // A prop given only a getter, such as readOnly, has no way to be written. The field limit is
    // bound to the static variable itself, so a script's assignment changes the C++ value.
    b.cls<Counter>("Counter")
        .ctor<>()
        .ctor<int32_t>()
        .ctor<int32_t, std::string>()
        .fn("Add", &Counter::Add)
        .fn("Scale", &Counter::Scale)
        .fn("Describe", &Counter::Describe, int32_t{1}, false)
        .method("Reset", [](Counter& c) { c.value = 0; })
        .prop("value", &Counter::value)
        .prop("label", &Counter::label)
        .prop("double", &Counter::getDouble, &Counter::setDouble)
        .prop("readOnly", [](const Counter& c) { return c.value + 100; })
        .sprop("created", [] { return Counter::created; })
        .field("limit", &Counter::limit)
        .constant("MAX", int32_t{144})
        .fn("Shared", &Shared)
        .fn("Make", &MakeCounter);
    // Get returns a Base pointer to an object that is really a Derived. A later test calls a
    // Game.Derived method on the result, so the binding has to go by the object's real type and
    // not by the pointer's.
    b.cls<Base>("Base").fn("Name", &Base::Name).prop("baseField", &Base::baseField).fn("Get", [] {
      return static_cast<Base*>(&gDerived);
    });
    b.cls<Derived, Base>("Game.Derived").fn("Extra", &Derived::Extra);
    b.enm<Suit>("Suit").value("Wan", Suit::Wan).value("Tiao", Suit::Tiao).value("Tong", Suit::Tong);
    // The casts choose one function each, as &Kind alone is ambiguous. Binding the same name again
    // adds an overload and does not replace the earlier ones.
    b.fn("util.Kind", static_cast<std::string (*)(int32_t)>(&Kind))
        .fn("util.Kind", static_cast<std::string (*)(double)>(&Kind))
        .fn("util.Kind", static_cast<std::string (*)(const std::string&)>(&Kind))
        .fn("util.Kind", static_cast<std::string (*)(int32_t, int32_t)>(&Kind))
        .fn("util.Kind", static_cast<std::string (*)(Counter&)>(&Kind))
        .fn("util.Big", &Big)
        .fn("util.Small", &Small)
        .fn("util.Half", &Half)
        .fn("util.Not", &Not)
        .fn("util.Length", &Length)
        .fn("util.Echo", &Echo)
        .fn("util.Reverse", &Reverse)
        .fn("util.Doubled", &Doubled)
        .fn("util.Counts", &Counts)
        .fn("util.Maybe", &Maybe)
        .fn("util.Pair", &Pair)
        .fn("util.Fail", &Fail)
        .fn("util.NextSuit", &NextSuit)
        .fn("util.Adder", &Adder)
        .fn("util.Apply", &Apply);
    shared.value = 5;
    gShared = &shared;
  }

  lua::State state;
  Counter shared;
};

TEST_F(BinderTest, ScriptExercisesTheBindings) {
  std::string script = ReadFixture("lua/binding.lua");
  // An empty script would run without an error and prove nothing, so a missing fixture has to stop
  // the test here.
  ASSERT_FALSE(script.empty());
  // The leading @ tells Lua that the chunk name is a file name, so its error messages start with
  // binding and the line number.
  EXPECT_NO_THROW(state.DoBuffer(script, "@binding")) << "see the script's assertion";
  // The script changed the object C++ shared with it and the static variable.
  EXPECT_EQ(shared.value, 9);
  EXPECT_EQ(Counter::limit, 20);
}

TEST_F(BinderTest, CppExceptionBecomesLuaErrorWithMessage) {
  state.DoString(R"(ok, err = pcall(util.Fail, "no tile 37"))");
  EXPECT_FALSE(state.Get<bool>("ok"));
  // Compared for equality, so the message must be the exception's text alone, without the position
  // that Lua's own error function puts in front.
  EXPECT_EQ(state.Get<std::string>("err"), "no tile 37");
}

TEST_F(BinderTest, BadArgumentsNameTheFunctionAndArgument) {
  // Each pair is a script and a fragment of the error it must cause. 2^40 is a whole number but
  // too large for 32 bits, so it fails for another reason than 1.5. Describe needs 2 arguments
  // because the object itself counts as one and the defaulted parameters do not.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"util.Small('x')", "bad argument #1 to 'util.Small' (integer expected, got string)"},
      {"util.Small(1.5)", "number has no integer representation"},
      {"util.Small(2^40)", "number out of range"},
      {"util.Half()", "bad argument #1 to 'util.Half' (number expected, got no value)"},
      {"Counter.New(1):Describe()", "'Counter.Describe' needs 2 argument(s), got 1"},
      {"util.Kind(true)", "no overload of 'Kind' takes (boolean)"},
      {"Counter.Add(util, 1)", "Counter expected, got table"},
      {"local c = Counter.New(); c.nothing = 1", "field or property 'nothing' of 'Counter' cannot be set"},
  };
  for (const auto& [code, fragment] : cases) {
    try {
      state.DoString(code);
      // Reached only if the script did not throw. ADD_FAILURE lets the loop go on to the remaining
      // cases, where FAIL would leave the test.
      ADD_FAILURE() << code << " did not fail";
    } catch (const lua::LuaError& e) {
      EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << code << " -> " << e.what();
    }
  }
}

TEST_F(BinderTest, LuaErrorInDelegateReachesCallerAsLuaError) {
  state.DoString("function boom(a, b, c) error('bad ' .. a .. b .. c) end");
  auto boom = state.Get<lua::Function<void(int32_t, std::string, double)>>("boom");
  try {
    boom(1, "x", 2.5);
    FAIL() << "no exception";
  } catch (const lua::LuaError& e) {
    // Lua writes the integer 1 as "1" and the float as "1.0", so this text also shows that the
    // int32_t arrived as an integer.
    EXPECT_NE(std::string(e.what()).find("bad 1x2.5"), std::string::npos) << e.what();
  }
  // The stack is balanced after the failure.
  EXPECT_EQ(lua_gettop(state.L()), 0);
}

TEST_F(BinderTest, DelegatesReturnTypedResults) {
  state.DoString("function add(a, b) return a + b end function two() return 1, 'one' end");
  auto add = state.Get<lua::Function<int64_t(int64_t, int64_t)>>("add");
  // 2^40 + 2 would be cut off if the arguments or the result passed through 32 bits.
  EXPECT_EQ(add(int64_t{1} << 40, 2), (int64_t{1} << 40) + 2);
  auto two = state.Get<lua::Function<std::tuple<int32_t, std::string>()>>("two");
  EXPECT_EQ(two(), std::make_tuple(1, std::string("one")));
  // The result type belongs to the delegate and not to the Lua function, so the same add can be
  // fetched with a narrower one. Its arguments still pass; the call fails on the way back.
  auto bad = state.Get<lua::Function<int32_t(int64_t, int64_t)>>("add");
  EXPECT_THROW(bad(int64_t{1} << 40, 0), lua::LuaError);  // result does not fit 32 bits
}

TEST_F(BinderTest, DelegatesOverOneFunctionCompareEqual) {
  state.DoString("function f() end function g() end");
  // f1 and f2 are fetched separately, so their equality has to come from the Lua function they
  // refer to.
  auto f1 = state.Get<lua::Function<void()>>("f");
  auto f2 = state.Get<lua::Function<void()>>("f");
  auto g = state.Get<lua::Function<void()>>("g");
  EXPECT_TRUE(f1 == f2);
  EXPECT_FALSE(f1 == g);
  // Also when the function came through a bound call's argument.
  lua::Function<void()> seen;
  // The lambda holds seen by reference, so take may be called only while this test's locals exist.
  lua::Binder(state).fn("take", [&seen](lua::Function<void()> fn) { seen = fn; });
  state.DoString("take(f)");
  EXPECT_TRUE(seen == f1);
}

TEST_F(BinderTest, DelegateKnowsWhenItsFunctionIsReleased) {
  state.DoString("function f() return 1 end");
  auto f = state.Get<lua::Function<int32_t()>>("f");
  // A copy shares its reference with the original. Release gives up one handle, while Dispose ends
  // the reference that all of them share.
  auto copy = f;
  ASSERT_TRUE(f.valid());
  // Dropping one copy leaves the other working.
  copy.Release();
  EXPECT_FALSE(copy.valid());
  EXPECT_TRUE(f.valid());
  EXPECT_EQ(f(), 1);
  // Disposing ends the reference for every copy.
  auto other = f;
  f.Dispose();
  EXPECT_FALSE(other.valid());
  EXPECT_THROW(other(), lua::LuaError);
  // A fresh handle of the same function is a new, live reference.
  auto again = state.Get<lua::Function<int32_t()>>("f");
  EXPECT_TRUE(again.valid());
  // Both handles came from the same Lua function, yet a disposed one does not equal a live one.
  EXPECT_FALSE(again == other);
}

// Uses a state of its own in an inner block, as the fixture's state would outlive the test body.
// The handles are declared outside the block, so they are still there after the state has closed
// and must not reach back into it.
TEST(BinderStateTest, DelegatesAreReleasedWhenTheStateCloses) {
  lua::Function<void()> f;
  lua::Ref table;
  {
    lua::State state;
    state.DoString("function f() end t = {}");
    f = state.Get<lua::Function<void()>>("f");
    table = state.Global("t");
    EXPECT_TRUE(f.valid());
    EXPECT_TRUE(table.valid());
  }
  EXPECT_FALSE(f.valid());
  EXPECT_FALSE(table.valid());
  EXPECT_EQ(f.state(), nullptr);
  EXPECT_THROW(f(), lua::LuaError);
}

TEST_F(BinderTest, ReferencesKeepTheirValueAlive) {
  // Taking any metatable off the globals table makes defining mk and later clearing it plain table
  // writes.
  state.DoString("setmetatable(_G, nil) function mk() return function() return 'kept' end end");
  auto mk = state.Get<lua::Function<lua::Function<std::string()>()>>("mk");
  auto inner = mk();
  // The inner function never had a name in Lua, so after the collection it is the C++ handle that
  // has kept it alive.
  state.DoString("mk = nil");
  state.Collect();
  EXPECT_EQ(inner(), "kept");
}

TEST_F(BinderTest, UntypedValuesCrossAsTheirStatedTypes) {
  // math.type gives "integer" or "float" for numbers and a false value for the rest, so type names
  // those. This tells 2.0 from 2, which type alone would not.
  state.DoString(R"(
    function types(...)
      local out = {}
      for i = 1, select('#', ...) do
        local v = select(i, ...)
        out[#out + 1] = math.type(v) or type(v)
      end
      return table.concat(out, ",")
    end)");
  auto types =
      state.Get<lua::Function<std::string(lua::Any, lua::Any, lua::Any, lua::Any, lua::Any, lua::Any)>>("types");
  EXPECT_EQ(types(int32_t{1}, int64_t{2}, 1.5f, 2.0, std::string("s"), true),
            "integer,integer,float,float,string,boolean");
  // From Lua, untyped numbers arrive as doubles.
  lua::Any got;
  lua::Binder(state).fn("keep", [&got](lua::Any a) { got = a; });
  state.DoString("keep(3)");
  // The pointer is null when the value has another type, so this also checks that the Lua integer
  // 3 was stored as a double.
  ASSERT_NE(got.as<double>(), nullptr);
  EXPECT_EQ(*got.as<double>(), 3.0);
}

TEST_F(BinderTest, ObjectsPassedByReferenceAreShared) {
  Counter local(1);
  // Passing the address shares the object, so the script's Add(4) turns the local 1 into 5.
  // Passing the object itself stores a copy, as a later test shows.
  state.Set("c", &local);
  state.DoString("c:Add(4) c.label = 'x\\0y'");
  EXPECT_EQ(local.value, 5);
  // Lua reads the escape in the script as a zero byte. The explicit length 3 is needed because a
  // string built from the literal alone would end at that byte.
  EXPECT_EQ(local.label, std::string("x\0y", 3));
}

}  // namespace

namespace {

// What Lua keeps (a global, a table field) must not point into a C++ object that goes away:
// a registered class given by reference there is copied; a pointer still shares.
TEST_F(BinderTest, ValuesStoredByScriptsAreCopies) {
  {
    Counter local(3, "kept");
    state.Set("g", local);
    state.DoString("t = {}");
    state.Get<lua::Table>("t").Set(std::string("c"), local);
    local.value = 99;  // the stored copies do not follow the caller's object
  }
  // The caller's object is gone; fill the stack memory it used before reading the copies.
  {
    // Nothing reads scratch, so without volatile the compiler could drop these writes.
    volatile char scratch[256];
    for (auto& c : scratch) c = 0x5a;
  }
  state.DoString("gv, gl, tv = g.value, g.label, t.c.value");
  EXPECT_EQ(state.Get<int32_t>("gv"), 3);
  EXPECT_EQ(state.Get<std::string>("gl"), "kept");
  EXPECT_EQ(state.Get<int32_t>("tv"), 3);
}

}  // namespace

namespace {

// Instances answer from a flat table of their class's names: bindings added after objects were
// used (to the class or to its base, new names or overloads of names already looked up) are
// found, a method hides a base getter of the same name, and the nearest class's method wins.
TEST_F(BinderTest, BindingsAddedAfterUseAreFound) {
  // Looking up Name and baseField now, before the new bindings, means the names added below must
  // reach an object already in use.
  state.DoString("d = Base.Get() first = d:Name() .. d.baseField");
  EXPECT_EQ(state.Get<std::string>("first"), "derived7");
  lua::Binder b(state);
  // Naming a registered class again reopens it: Name, bound in SetUp, still answers below.
  b.cls<Base>("Base").method("Twice", [](Base& o) { return o.baseField * 2; });
  b.cls<Base>("Base").prop("lateField", [](Base& o) { return o.baseField + 1; });
  // Base already has baseField as a property with the number 7. The call d:baseField() works only
  // if this method hides it, since a number cannot be called.
  b.cls<Derived, Base>("Game.Derived").method("baseField", [](Derived&) { return 5; });
  state.DoString(
      "r = d:Twice() .. ',' .. d.lateField .. ',' .. d:baseField() .. ',' .. d:Name() .. ',' .. "
      "tostring(d.nothing)");
  // Twice gives 7 * 2 = 14, lateField gives 7 + 1 = 8 and the hiding method gives 5. Reading an
  // unknown name gives nil, whereas assigning to one is an error.
  EXPECT_EQ(state.Get<std::string>("r"), "14,8,5,derived,nil");
  // A name already looked up gains an overload: the next call sees it.
  b.cls<Base>("Base").method("Name", [](Base&, const std::string& s) { return "named " + s; });
  state.DoString("r = d:Name() .. ',' .. d:Name('x')");
  EXPECT_EQ(state.Get<std::string>("r"), "derived,named x");
}

// The set that tells the binder's userdata from any other: entries inserted and erased in any
// order (erasing shifts later entries back) are found exactly while they are in.
TEST(BinderAddressSet, FindsExactlyTheEntriesThatAreIn) {
  lua::AddressSet set;
  std::vector<char> blocks(4096);
  // A plain flag for each address mirrors what the set should hold, and each check compares the
  // two.
  std::vector<bool> in(blocks.size());
  // The fixed start value makes the sequence the same on each run, so a failure can be repeated.
  // The unsigned arithmetic wraps by definition.
  uint32_t r = 12345;
  for (int step = 0; step < 200'000; ++step) {
    r = r * 1103515245u + 12345u;
    // The lowest bits of such a generator repeat after few steps, so the index is taken from bit 8
    // upwards.
    const size_t i = (r >> 8) % blocks.size();
    // Addresses 16 bytes apart, as Lua's blocks are, collide in the low bits.
    const void* p = &blocks[i / 16 * 16] + i % 16;
    if ((r >> 4) & 1) {
      // The address may already be in. It must still count once, or the size check below fails.
      set.insert(p);
      in[i] = true;
    } else {
      // Absent addresses are erased too, and the call must then report 0 and leave the others
      // alone.
      EXPECT_EQ(set.erase(p), in[i] ? 1u : 0u);
      in[i] = false;
    }
    // A full sweep over all 4096 addresses runs at 10 of the 200'000 steps, the first right after
    // step 0. It also finds entries lost or left behind when some other address was erased.
    if (step % 20'000 == 0) {
      size_t n = 0;
      for (size_t k = 0; k < blocks.size(); ++k) {
        const void* q = &blocks[k / 16 * 16] + k % 16;
        ASSERT_EQ(set.count(q), in[k] ? 1u : 0u) << k;
        n += in[k];
      }
      ASSERT_EQ(set.size(), n);
    }
  }
}

}  // namespace
