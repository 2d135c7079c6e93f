// What scripts can read of the values the core hands them: event arguments (also the network
// bus's protocol number and byte buffer), their own events, and JSON trees.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/AppNet.h"
#include "core/DelegateLua.h"
#include "core/KivEvent.h"
#include "core/KivLuaCall.h"
#include "core/LuaBindings.h"
#include "foundation/KivJson.h"
#include "platform/lua/State.h"
#include "support/PlayerFixture.h"

namespace {

// Runs Lua text in a fresh state that has the core bindings plus three small helpers. The scripts
// leave their findings in globals, and the C++ side reads these back with Get, or with Global
// where the answer should be nil. Event tests have one more step: a dispatch only queues, so
// frames must be stepped before the script's handler has run. The network bus and the event
// trigger outlive a single test, so script handlers are taken off them before the state closes.
class CoreBindingsTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    // Drops any deliveries left in the queue, so that the test starts with an empty one.
    KivEvent::KivEventTrigger::Release();
    state = std::make_unique<lua::State>();
    lua::Binder b(*state);
    RegisterCoreBindings(b);
    // Lets a script function become a handler on the network bus; the conversion happens as the
    // argument is passed.
    b.fn("Net.AddListener",
         [](std::string name, KivEvent::TriggerEventHandler h) { AppNet::Instance()->AddListener(name, h); });
    b.fn("Test.Parse", [](std::string text) { return KivJson::Json::ToObject(text); });
    b.fn("Test.Write", [](KivJson::JsonData d) { return KivJson::Json::ToJson(d); });
    // KivLuaCallMgr::Dispatch needs a registered call object to pass its events on to.
    KivLuaCallMgr::Register(std::make_shared<KivLuaCall>());
  }
  // The order matters: the call object, the listener and the queue can all lead to script
  // functions, so they go before the state that owns those functions.
  void TearDown() override {
    KivLuaCallMgr::Release();
    // The bus is process-wide and would otherwise keep this test's handler after the state is
    // gone.
    AppNet::Instance()->Remove("net_msg");
    KivEvent::KivEventTrigger::Release();
    state.reset();
    PlayerFixture::TearDown();
  }
  std::unique_ptr<lua::State> state;
};

TEST_F(CoreBindingsTest, ScriptsReadWhatTheNetworkBusCarries) {
  // The handler stores everything in globals because it runs later, during a frame. Setting
  // Position to 0 rewinds the buffer before it is read, and the reads follow the order of the
  // writes.
  state->DoString(R"(
    Net.AddListener("net_msg", function(e)
      name, len = e.EventName, e.Length
      proto = e:GetData(0)
      local buf = e:GetData(1)
      kind = buf ~= nil and tostring(buf.Length) or "nil"
      buf.Position = 0
      first, second = buf:ReadShort(), buf:ReadUTFString()
      missing = e:GetData(2)
    end)
  )");
  KivUtils::ByteArray bytes;
  bytes.WriteShort(-3);
  // These three bytes are one UTF-8 character, so the stored length has to count bytes, not
  // characters.
  bytes.WriteUTF("\xE9\xBA\xBB");
  // The protocol number travels as a 16-bit integer, yet the script sees an ordinary number.
  KivLuaCallMgr::Dispatch("net_msg", int16_t{1201}, bytes);
  // Nothing has reached the script yet; delivery happens while frames are stepped.
  StepFrames(2);
  EXPECT_EQ(state->Get<std::string>("name"), "net_msg");
  EXPECT_EQ(state->Get<int32_t>("len"), 2);
  EXPECT_EQ(state->Get<int32_t>("proto"), 1201);
  // The expected length is taken from the buffer itself, so the test does not depend on how wide
  // the text's length prefix is.
  EXPECT_EQ(state->Get<std::string>("kind"), std::to_string(bytes.View().size()));
  EXPECT_EQ(state->Get<int32_t>("first"), -3);
  EXPECT_EQ(state->Get<std::string>("second"), "\xE9\xBA\xBB");
  // Two arguments occupy positions 0 and 1; position 2 gives nil and raises no error.
  EXPECT_EQ(state->Global("missing").type(), LUA_TNIL);
}

TEST_F(CoreBindingsTest, ScriptsMakeTheirOwnEventArguments) {
  // GetData counts from 0 although the Lua table counts from 1, so 7 is at position 0 and position
  // 3 is past the end. Calling the class and calling its New function both construct.
  state->DoString(R"(
    local e = TriggerEventArgs("evt", {7, "two", true})
    name, len, a, b, c, out = e.EventName, e.Length, e:GetData(0), e:GetData(1), e:GetData(2), e:GetData(3)
    local bare = TriggerEventArgs.New("bare")
    bareLen, bareData = bare.Length, bare.Data
    dataLen = #e.Data
  )");
  EXPECT_EQ(state->Get<std::string>("name"), "evt");
  EXPECT_EQ(state->Get<int32_t>("len"), 3);
  EXPECT_EQ(state->Get<double>("a"), 7);
  EXPECT_EQ(state->Get<std::string>("b"), "two");
  EXPECT_TRUE(state->Get<bool>("c"));
  EXPECT_EQ(state->Global("out").type(), LUA_TNIL);
  EXPECT_EQ(state->Get<int32_t>("bareLen"), 0);
  // Without a table there is no array at all: Length is 0, but Data is nil and not an empty table.
  EXPECT_EQ(state->Global("bareData").type(), LUA_TNIL);
  EXPECT_EQ(state->Get<int32_t>("dataLen"), 3);
  // The system's own arguments keep their types, nested arrays included.
  KivEvent::TriggerEventArgs sys(
      "sys", KivEvent::MakeArgs(int32_t{5}, 2.5f, std::string("t"), KivEvent::MakeArgs(int32_t{1}, int32_t{2})));
  state->Set("sys", std::make_shared<KivEvent::TriggerEventArgs>(sys));
  // math.type tells integers from floats, so a 32-bit 5 must give "integer:5"; as a float it would
  // read "float:5.0". The nested array arrives as a Lua table that counts from 1, so "2:2" is its
  // length followed by its second value.
  state->DoString(R"(
    s0 = math.type(sys:GetData(0)) .. ":" .. sys:GetData(0)
    s1 = sys:GetData(1)
    s2 = sys:GetData(2)
    s3 = #sys:GetData(3) .. ":" .. sys:GetData(3)[2]
  )");
  EXPECT_EQ(state->Get<std::string>("s0"), "integer:5");
  // 2.5 has an exact binary form, so plain equality is enough here.
  EXPECT_EQ(state->Get<float>("s1"), 2.5f);
  EXPECT_EQ(state->Get<std::string>("s2"), "t");
  EXPECT_EQ(state->Get<std::string>("s3"), "2:2");
}

TEST_F(CoreBindingsTest, ScriptsReadAndBuildJsonTrees) {
  // The first half reads a parsed tree, with a missing key and a list request on an object among
  // the questions. The second half builds a tree by hand and uses the node v twice, once under
  // "os" and once inside the list.
  state->DoString(R"(
    local d = Test.Parse('{"b":1,"a":[true,"x",2.5],"o":{"k":null}}')
    local keys = d:GetKeys()
    keyText = table.concat(keys, ",")
    local list = d:Get("a"):GetList()
    listLen, listType = #list, d:Get("a").Type
    second = list[2]:ToString()
    third = list[3].Content
    firstBool = list[1]:ToBool()
    b = d:Get("b").Content
    nullText = d:Get("o"):Get("k"):ToString()
    absent = d:Get("none")
    notList = d:GetList()
    count = d:Get("a").Count

    local root = KivJson.JsonData()
    local v = KivJson.JsonData()
    v:SetValue("android")
    root:SetValue("os", v)
    local n = KivJson.JsonData()
    n:SetValue(3)
    local arr = KivJson.JsonData()
    arr:SetValue({n, v})
    root:SetValue("list", arr)
    built = Test.Write(root)
    kind = KivJson.DataType.ARRAY == arr.Type
  )");
  // Keys come back in the order of the text, not sorted.
  EXPECT_EQ(state->Get<std::string>("keyText"), "b,a,o");
  EXPECT_EQ(state->Get<int32_t>("listLen"), 3);
  EXPECT_EQ(state->Get<std::string>("listType"), "array");
  EXPECT_EQ(state->Get<std::string>("second"), "x");
  EXPECT_EQ(state->Get<double>("third"), 2.5);
  EXPECT_TRUE(state->Get<bool>("firstBool"));
  EXPECT_EQ(state->Get<int64_t>("b"), 1);
  // A JSON null is a node of its own whose text is "null"; an absent key gives nil instead.
  EXPECT_EQ(state->Get<std::string>("nullText"), "null");
  EXPECT_EQ(state->Global("absent").type(), LUA_TNIL);
  // Asking an object for its list gives nil and raises no error.
  EXPECT_EQ(state->Global("notList").type(), LUA_TNIL);
  EXPECT_EQ(state->Get<int32_t>("count"), 3);
  // The shared node is written out in both places.
  EXPECT_EQ(state->Get<std::string>("built"), "{\"os\":\"android\",\"list\":[3,\"android\"]}");
  EXPECT_TRUE(state->Get<bool>("kind"));
}

// Numbers without a whole-number form (NaN, infinities, values past the integer range) are
// stored as doubles and refused as keys; none goes through an integer cast.
TEST_F(CoreBindingsTest, JsonTreesTakeNumbersWithoutAWholeForm) {
  // The first loop only has to finish without an error. 2^40 as a float does have a whole form, so
  // it is stored as an integer. Keys have a narrower range than values: 2^31 is one above the
  // largest 32-bit integer and -2^31 - 1 is one below the smallest, so both are refused, as is
  // 0.5.
  state->DoString(R"(
    local d = KivJson.JsonData()
    for _, x in ipairs({0/0, 1/0, -1/0, 1e300, -1e19, 2^31 + 0.0}) do d:SetValue(x) end
    d:SetValue(2^40 + 0.0)
    whole = math.type(d.Content) == "integer" and d.Content == 1 << 40
    errors = {}
    local arr = Test.Parse('[1, 2]')
    for _, k in ipairs({0/0, 1/0, -1/0, 1e300, 2^31 + 0.0, -2^31 - 1.0, 0.5}) do
      local ok, err = pcall(function() return arr:Get(k) end)
      errors[#errors + 1] = (not ok and tostring(err):find("whole number")) and "refused" or tostring(err)
    end
    refused = table.concat(errors, ",")
  )");
  EXPECT_TRUE(state->Get<bool>("whole"));
  // One word for each of the seven keys; an accepted key, or an error of another kind, would show
  // its own text in that place.
  EXPECT_EQ(state->Get<std::string>("refused"), "refused,refused,refused,refused,refused,refused,refused");
}

}  // namespace
