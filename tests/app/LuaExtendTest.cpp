// LuaExtend: its text, number and position operations, and its members as scripts call them
// (values..., overloads, timers, events on a later frame, key and touch forwarders).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "app/LuaExtend.h"
#include "core/AppPath.h"
#include "core/LuaBindings.h"
#include "platform/engine/Clock.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Physics2D.h"
#include "platform/engine/Texture.h"
#include "platform/lua/EngineBindings.h"
#include "platform/lua/State.h"
#include "support/FrameworkFixture.h"
#include "world/InputMgr.h"
#include "world/LuaBindings.h"

namespace {

using L = LuaExtend;

// ---- the class's own operations -------------------------------------------------------------

struct LenCase {
  // UTF-8 input; the expected width is counted after conversion to UTF-16.
  const char* text;
  int32_t width;
};

class StrLenTest : public ::testing::TestWithParam<LenCase> {};

// A unit whose high byte is zero counts 1 and any other counts 2. For "a中" the units are 0x0061
// and 0x4E2D, giving 1 + 2 = 3.
TEST_P(StrLenTest, WidthCountsUtf16UnitsByTheirHighByte) { EXPECT_EQ(L::GetStrLen(GetParam().text), GetParam().width); }

INSTANTIATE_TEST_SUITE_P(Texts, StrLenTest,
                         ::testing::Values(LenCase{"", 0}, LenCase{"ab", 2}, LenCase{"中文", 4}, LenCase{"a中", 3},
                                           LenCase{"é±", 2},  // Latin-1 signs count 1
                                           LenCase{"Ā", 2},   // U+0100 has a high byte
                                           LenCase{"😀", 4},   // outside the basic plane: two units
                                           LenCase{"a😀b", 6}, LenCase{"\xff", 2}));  // a bad byte reads as U+FFFD

TEST(LuaExtendText, ValidateStrAddsOneCharacterToTheWidth) {
  // The limit is inclusive: nine letters plus "x" make exactly 10 and pass, while "中" adds 2 and
  // reaches 11.
  EXPECT_TRUE(L::ValidateStr("abcdefghi", "x", 10));
  EXPECT_FALSE(L::ValidateStr("abcdefghi", "中", 10));
  EXPECT_TRUE(L::ValidateStr("abcdefgh", "中", 10));
  // An empty addition adds no width, so a text already at the limit of 9 still passes.
  EXPECT_TRUE(L::ValidateStr("abcdefghi", "", 9));
  EXPECT_TRUE(L::ValidateStr("abcdefghi", "xyz", 10));  // only the first character counts
}

TEST(LuaExtendText, LegalNamesAreOneToSixteenLettersDigitsOrCjk) {
  // Sixteen of these characters take 48 bytes in UTF-8 and have a display width of 32, so the
  // limit of 16 counts characters, not bytes or GetStrLen's width.
  std::string cjk16, cjk17;
  for (int i = 0; i < 16; ++i) cjk16 += "麻";
  cjk17 = cjk16 + "将";
  EXPECT_TRUE(L::CheckStrIsLegal(cjk16));
  EXPECT_FALSE(L::CheckStrIsLegal(cjk17));
  EXPECT_TRUE(L::CheckStrIsLegal("abcdefghijklmnop"));
  EXPECT_FALSE(L::CheckStrIsLegal("abcdefghijklmnopq"));
  // Underscore and hyphen are accepted too, besides the letters, digits and CJK of the test's
  // name.
  EXPECT_TRUE(L::CheckStrIsLegal("a_b-9中"));
  EXPECT_FALSE(L::CheckStrIsLegal(""));
  EXPECT_FALSE(L::CheckStrIsLegal("a b"));
  // Many regex dialects let an end anchor match before a final newline; this case fails if the
  // check starts to allow that.
  EXPECT_FALSE(L::CheckStrIsLegal("abc\n"));
  EXPECT_FALSE(L::CheckStrIsLegal("ab😀"));
}

TEST(LuaExtendText, MarkupAndPlaceholders) {
  EXPECT_EQ(L::ReplaceHtmlTag("a<b>c</b>&nbsp;d"), "acd");
  // Empty brackets are not a tag and stay. Everything from "&" to the next ";" is taken as an
  // entity, so "& 3;" goes and the space before it remains.
  EXPECT_EQ(L::ReplaceHtmlTag("1 <> 2 & 3;"), "1 <> 2 ");
  EXPECT_EQ(L::ReplaceHtmlTag(""), "");
  // The key "{3}" is present but is not the first placeholder, and the text comes back unchanged;
  // "{12}", which is first, is replaced in the next case.
  EXPECT_EQ(L::PropStrReplace("x{12}y{3}", "{3}", "", "P"), "x{12}y{3}");
  EXPECT_EQ(L::PropStrReplace("x{12}y{3}", "{12}", "", "P"), "xPy{3}");
  // A line break inside the braces does not stop the match: it is taken out of the key and kept in
  // front of the replacement.
  EXPECT_EQ(L::PropStrReplace("x{1\n2}y", "{12}", "", "P"), "x\nPy");
  EXPECT_EQ(L::PropStrReplace("none", "{1}", "", "P"), "none");
  EXPECT_EQ(L::StrFullReplace("{a}{b}{c}", "N", 2), "N{b}");
  // When the number exceeds the placeholders found, here 5 against 3 and below 2 against none, the
  // text is kept whole and the replacement is appended.
  EXPECT_EQ(L::StrFullReplace("{a}{b}{c}", "N", 5), "{a}{b}{c}N");
  EXPECT_EQ(L::StrFullReplace("abc", "N", 2), "abcN");
  // With 0 the placeholders are dropped and the replacement is not inserted at all.
  EXPECT_EQ(L::StrFullReplace("{a}x{b}", "N", 0), "x");
  EXPECT_EQ(L::StrReplace("a-b-c", "-", "+"), "a+b+c");
  EXPECT_EQ(L::StrReplace("", "-", "+"), "");
  EXPECT_THROW(L::StrReplace("abc", "", "x"), std::invalid_argument);
  EXPECT_TRUE(L::StrContain("mahjong", "hjo"));
}

TEST(LuaExtendNumbers, ShiftsTakeTheCountModulo32) {
  // The right shift is arithmetic and keeps the sign, so negative values stay negative.
  EXPECT_EQ(L::ByteToRight(-8, 1), -4);
  EXPECT_EQ(L::ByteToLeft(1, 33), 2);
  EXPECT_EQ(L::ByteToLeft(1, 31), INT32_MIN);
  EXPECT_EQ(L::ByteToLeft(3, 32), 3);
  // 100 modulo 32 is 4, and shifting -1 right by any amount leaves -1.
  EXPECT_EQ(L::ByteToRight(-1, 100), -1);
  // The low five bits of -1 are 31, so a negative count acts as a shift by 31 and sets only the
  // sign bit.
  EXPECT_EQ(L::ByteToLeft(1, -1), INT32_MIN);
  EXPECT_EQ(L::ByteOrByte(5, 2), 7);
  EXPECT_EQ(L::GetString(-12), "-12");
}

TEST(LuaExtendPositions, RandomDirectionsAreNeverZeroOrNaN) {
  // A zero vector has no direction to normalise, so a random one is returned. Only its unit length
  // and positive x can be checked, not exact values.
  const engine::Vector3 d = L::PositiveDirection(0, 0, 0);
  EXPECT_NEAR(d.magnitude(), 1.0f, 1e-5f);
  EXPECT_GT(d.x, 0.0f);
  // NaN compares unequal to everything, itself included, so a plain test against zero would not
  // catch this input.
  const engine::Vector3 n = L::PositiveDirection(NAN, 1, 1);
  EXPECT_FALSE(std::isnan(n.x) || std::isnan(n.y) || std::isnan(n.z));
  const engine::Vector3 x = L::PositiveDirection(2, 0, 0);
  EXPECT_EQ(x, engine::Vector3(1, 0, 0));
}

// ---- members from scripts -------------------------------------------------------------------

class LuaExtendTest : public FrameworkFixture {
 protected:
  void SetUp() override {
    FrameworkFixture::SetUp();
    state = std::make_unique<lua::State>();
    lua::Binder b(*state);
    lua::RegisterEngineBindings(b);
    RegisterCoreBindings(b);
    RegisterWorldBindings(b);
    RegisterLuaExtendBindings(b);
  }
  // The Lua state goes first, so that whatever its closures and userdata refer to in the framework
  // still exists while they are collected.
  void TearDown() override {
    state.reset();
    FrameworkFixture::TearDown();
  }
  // A fatal assertion in a helper returns only from the helper, so after a failed script the test
  // goes on and reads globals that may be unset.
  void Run(const std::string& code) { ASSERT_NO_THROW(state->DoString(code)) << code; }
  // Results are read from Lua globals, so test scripts must not declare them local.
  template <class T>
  T Global(const char* name) {
    return state->Get<T>(name);
  }
  std::unique_ptr<lua::State> state;
};

TEST_F(LuaExtendTest, ValuesParametersTakeAnyNumberOfArguments) {
  // A nil between or after other arguments still counts and prints as "null". GetFormat takes its
  // arguments after the pattern as pairs of placeholder and value.
  Run(R"(
    a = LuaExtend.Obj2String(1, nil, 'a')
    b = LuaExtend.Obj2String()
    c = LuaExtend.Obj2String(1.5, true, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17)
    f = LuaExtend.GetFormat('{n} has {c}', '{n}', 'Li', '{c}', 3)
    LuaExtend.Log('x', 1, nil)
    LuaExtend.LogError()
  )");
  EXPECT_EQ(Global<std::string>("a"), "1  ,  null  ,  a");
  EXPECT_EQ(Global<std::string>("b"), "");
  // "1.5" is 3 characters, "True" 4 and each separator 5, so the prefix is 3 + 5 + 4 + 5 = 17
  // long.
  EXPECT_EQ(Global<std::string>("c").substr(0, 17), "1.5  ,  True  ,  ");
  EXPECT_NE(Global<std::string>("c").find("  ,  17"), std::string::npos);
  EXPECT_EQ(Global<std::string>("f"), "Li has 3");
}

TEST_F(LuaExtendTest, ErrorsInsideMembersAreScriptErrors) {
  // pcall turns the exception thrown by the C++ member into false plus its message, so a bad
  // argument ends the script call and not the process.
  Run(R"(
    ok, err = pcall(LuaExtend.StrReplace, 'abc', '', 'x')
    ok2 = pcall(LuaExtend.ByteToLeft, 'x')
  )");
  EXPECT_FALSE(Global<bool>("ok"));
  EXPECT_NE(Global<std::string>("err").find("key"), std::string::npos);
  EXPECT_FALSE(Global<bool>("ok2"));
}

TEST_F(LuaExtendTest, DispatchedEventsArriveOnALaterFrameAndRemoveTakesTextsOrIds) {
  // GetData counts from 0 in the order given to Dispatch, so the listener joins the second value
  // to the first: "seven/7". The math.tointeger call drops the ".0" should the number arrive as a
  // float.
  Run(R"(
    got = {}
    LuaExtend.AddListener('demo_evt', function(e) got[#got + 1] = e:GetData(1) .. "/" .. tostring(math.tointeger(e:GetData(0)) or e:GetData(0)) end)
    LuaExtend.Dispatch('demo_evt', 7, 'seven')
    now = #got
    fired = 0
    id = LuaExtend.SetCountDown(0.5, function(tid) fired = fired + 1 end)
    missing = LuaExtend.SetCountDown(0.5, nil)
  )");
  // Dispatch only queues the event: the listener has not run when the same script reads the count.
  EXPECT_EQ(Global<int>("now"), 0);
  StepFrames(2);
  Run("after = #got; first = got[1]");
  EXPECT_EQ(Global<int>("after"), 1);
  EXPECT_EQ(Global<std::string>("first"), "seven/7");
  EXPECT_GT(Global<int>("id"), 0);
  // A countdown without a callback is refused with -1, while real ids are positive.
  EXPECT_EQ(Global<int>("missing"), -1);
  // Remove picks its overload by argument type: a number cancels a countdown, a text drops the
  // event's listeners. The second that follows would be enough for the 0.5 second countdown to
  // fire had it survived.
  Run("LuaExtend.Remove(id); LuaExtend.Remove('demo_evt'); LuaExtend.Dispatch('demo_evt', 1, 'x')");
  AdvanceSeconds(1.0);
  Run("after = #got");
  EXPECT_EQ(Global<int>("after"), 1);
  EXPECT_EQ(Global<int>("fired"), 0);
}

TEST_F(LuaExtendTest, GetTimeTakesALuaTimeValueAndWithoutOneReadsTheServerClock) {
  // Both values are milliseconds: the wall clock and a local offset of 8 hours.
  engine::Clock::Instance().SetWallClock(1'000'000, 8LL * 3600 * 1000);
  Run(R"(
    t0 = LuaExtend.GetTime(0)
    t1 = LuaExtend.GetTime(86400)
    s = LuaExtend.GetServerTime()
    now = LuaExtend.GetNowTime()
    LuaExtend.SetInitServerTime(5000)  -- no server clock is running here: ignored
    server = LuaExtend.GetTime()
    integral = math.type(server)
  )");
  EXPECT_DOUBLE_EQ(Global<double>("t0"), 0.0);  // 1970-01-01 08:00 local, the clock's origin
  // Lua time is in seconds and the result in milliseconds: 86400 becomes 86400000.
  EXPECT_DOUBLE_EQ(Global<double>("t1"), 86400000.0);
  EXPECT_DOUBLE_EQ(Global<double>("s"), 0.0);
  // Here the offset is subtracted, 1000000 - 28800000 = -27800000, so a negative result is
  // expected this close to the origin.
  EXPECT_DOUBLE_EQ(Global<double>("now"), 1'000'000.0 - 8.0 * 3600 * 1000);
  EXPECT_EQ(Global<int64_t>("server"), 0);
  EXPECT_EQ(Global<std::string>("integral"), "integer");
  // A time with no place on the calendar is a script error, checked before any conversion.
  Run(R"(
    refused = 0
    for _, t in ipairs({0/0, 1/0, -1/0, 1e300, -1e19, 253402300800}) do
      local ok, err = pcall(LuaExtend.GetTime, t)
      if not ok and tostring(err):find("the time must be") then refused = refused + 1 end
    end
    last = LuaExtend.GetTime(253402300799)
  )");
  // NaN, both infinities, two values far out of range and the first second of year 10000 are
  // refused. The second before that is the last one accepted; it is called outside pcall, so an
  // error there would fail Run.
  EXPECT_EQ(Global<int64_t>("refused"), 6);
}

TEST_F(LuaExtendTest, KeyAndTouchListenersGoToTheInputManager) {
  // The same function is added twice and removed once, and one call is still expected: additions
  // stack, and a removal takes away a single one.
  Run(R"(
    keys = {}
    local function down(k) keys[#keys + 1] = k end
    LuaExtend.AddKeyDownListener(down)
    LuaExtend.AddKeyDownListener(down)
    LuaExtend.RemoveKeyDownListener(down)
    LuaExtend.AddClickListener(function(x, y) clicked = x .. ',' .. y end)
  )");
  engine::InputSimulator::Enqueue(engine::InputFrame().KeyDown(engine::KeyCode::A));
  // The button goes down in one frame and up in the next, so the click needs both frames. With the
  // key press that makes three queued frames, hence three steps.
  engine::InputSimulator::Enqueue(engine::InputFrame().MouseMove(3, 4).MouseDown(0));
  engine::InputSimulator::Enqueue(engine::InputFrame().MouseUp(0));
  StepFrames(3);
  Run("n = #keys; k = keys[1]");
  EXPECT_EQ(Global<int>("n"), 1);
  EXPECT_EQ(Global<int>("k"), static_cast<int>(engine::KeyCode::A));
  // The coordinates reach Lua as floats, which it prints with ".0".
  EXPECT_EQ(Global<std::string>("clicked"), "3.0,4.0");
  ASSERT_NE(InputMgr::Current(), nullptr);
  Run("LuaExtend.ActiveInput(false); ui = LuaExtend.IsClickUI()");
  EXPECT_FALSE(Global<bool>("ui"));
}

TEST_F(LuaExtendTest, ShareFilesAreCopiedOnceAndNamesCannotLeaveTheFolder) {
  // ResPath is static; pointing it into the test's own folder keeps the copies there.
  AppPath::ResPath = persistentPath() + "/res";
  engine::Texture2D tex(2, 2);
  WriteFile(resourcesPath(), "share/logo.png",
            std::string(reinterpret_cast<const char*>(tex.EncodeToPNG().data()), tex.EncodeToPNG().size()));
  // This file sits one level above the share folder, exactly where "../x" would lead. The empty
  // result below therefore shows that the name was refused, not that the file was absent.
  WriteFile(resourcesPath(), "x.png",
            std::string(reinterpret_cast<const char*>(tex.EncodeToPNG().data()), tex.EncodeToPNG().size()));
  Run(R"(
    p = LuaExtend.LoadShareFile('logo')
    missing = LuaExtend.LoadShareFile('nothing')
    up = LuaExtend.LoadShareFile('../x')
    sub = LuaExtend.LoadShareFile('a/b')
    back = LuaExtend.LoadShareFile('..\\x')
  )");
  const std::string p = Global<std::string>("p");
  EXPECT_EQ(p, persistentPath() + "/res/share/logo.jpg");
  EXPECT_TRUE(std::filesystem::exists(p));
  // Missing files and refused names both give an empty string and no script error, so callers have
  // to test for it.
  EXPECT_EQ(Global<std::string>("missing"), "");
  EXPECT_EQ(Global<std::string>("up"), "");
  EXPECT_EQ(Global<std::string>("sub"), "");
  EXPECT_EQ(Global<std::string>("back"), "");
  EXPECT_FALSE(std::filesystem::exists(persistentPath() + "/res/x.jpg"));
}

TEST_F(LuaExtendTest, UIHitNamesEveryOverlappingCollider) {
  // Both colliders stay at the origin and reach from -5 to 5, so the box from -1 to 1 touches both
  // and the one at 100 touches neither.
  for (const char* name : {"a", "b"}) {
    auto* c = engine::GameObject::Create(name)->AddComponent<engine::BoxCollider2D>();
    c->size(engine::Vector2(10, 10));
  }
  Run(R"(
    hit = LuaExtend.getUIHit(Vector2(-1, -1), Vector2(1, 1))
    none = LuaExtend.getUIHit(Vector2(100, 100), Vector2(101, 101))
    ok = pcall(LuaExtend.getSceneSize)
    id = LuaExtend.GetUniqueID()
    eq = LuaExtend.Vector3Equal(Vector3(0, 0, 0), Vector3(0.05, 0, 0))
  )");
  // Each name is followed by a comma, the last one included, so splitting the text leaves an empty
  // piece at the end.
  EXPECT_EQ(Global<std::string>("hit"), "a,b,");
  EXPECT_EQ(Global<std::string>("none"), "");
  EXPECT_FALSE(Global<bool>("ok"));  // no UI camera
  EXPECT_NE(Global<int>("id"), 0);
  // The comparison has a tolerance: points 0.05 apart count as equal.
  EXPECT_TRUE(Global<bool>("eq"));
}

}  // namespace
