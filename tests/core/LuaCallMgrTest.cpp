// Reports to the scripts through the registered function, and the protocol-buffer file reads.
#include <gtest/gtest.h>
#include "support/Fixtures.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/KivLuaCall.h"
#include "core/LuaBindings.h"
#include "core/LuaCallCmd.h"
#include "core/LuaCallMgr.h"
#include "core/LuaSvr.h"
#include "foundation/FileProxy.h"
#include "platform/engine/Application.h"
#include "platform/engine/GameObject.h"
#include "platform/lua/State.h"
#include "support/PlayerFixture.h"

namespace {

// Sends calls from C++ through KivLuaCallMgr to a Lua function held by LuaCallMgr, then reads back
// what the script saw. SetUp opens a state, binds the core API, registers a handler that writes
// each call as one line into the Lua table "seen", and registers the C++ caller last. Last and
// Count read that table. The later tests load protocol files from the script folder named by root,
// both directly and from Lua.
class LuaCallMgrTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    root = persistentPath() + "/scripts";
    LuaSvr::scriptPath = [this] { return root; };
    KivFile::FileProxy::ResetHandler();
    state = std::make_unique<lua::State>();
    lua::Binder b(*state);
    RegisterCoreBindings(b);
    // The handler below prints v.name for userdata, so the name property must be bound before an
    // object is sent.
    b.cls<engine::Object>("Object").prop("name", [](const engine::Object& o) { return o.name(); });
    // Each call becomes one line: id 31 with false and -1 gives "31 boolean:false integer:-1".
    // math.type tells integer from float and yields nil for other types, where type(v) takes over.
    // select('#', ...) counts nil arguments too. Id 99 raises an error after its line is stored.
    state->DoString(R"(
      seen = {}
      LuaCallMgr.RegisterHandle(function(id, ...)
        local parts = {tostring(id)}
        for i = 1, select('#', ...) do
          local v = select(i, ...)
          parts[#parts + 1] = (math.type(v) or type(v)) .. ':' .. tostring(type(v) == 'userdata' and v.name or v)
        end
        seen[#seen + 1] = table.concat(parts, ' ')
        if id == 99 then error('script failed on ' .. id) end
      end)
    )");
    KivLuaCallMgr::Register(std::make_shared<KivLuaCall>());
  }
  // The handle refers to a function inside the Lua state, so it is released while that state still
  // exists.
  void TearDown() override {
    KivLuaCallMgr::Release();
    LuaCallMgr::Release();
    state.reset();
    PlayerFixture::TearDown();
    KivFile::FileProxy::ResetHandler();
  }
  // Gives an empty string when nothing was recorded, because back() on an empty vector is
  // undefined.
  std::string Last() {
    auto seen = state->Get<std::vector<std::string>>("seen");
    return seen.empty() ? "" : seen.back();
  }
  size_t Count() { return state->Get<std::vector<std::string>>("seen").size(); }

  std::string root;
  std::unique_ptr<lua::State> state;
};

TEST_F(LuaCallMgrTest, ArgumentsKeepTheirTypes) {
  KivLuaCallMgr::call(LuaCallCmd::onAppRouseCallBack, false, -1);
  EXPECT_EQ(Last(), "31 boolean:false integer:-1");
  // 2.5 is exact in binary, so the text is the same after widening to a Lua float. A value such as
  // 0.1f would print with extra digits.
  KivLuaCallMgr::call(LuaCallCmd::onAppRouseCallBack, true, 2.5f);
  EXPECT_EQ(Last(), "31 boolean:true float:2.5");
  // 2 to the power 40 is 1099511627776, too large for 32 bits, so narrowing on the way to Lua
  // would show.
  KivLuaCallMgr::call(LuaCallCmd::onEntityDestroyComplete, int64_t{1} << 40, 0);
  EXPECT_EQ(Last(), "20 integer:1099511627776 integer:0");
  auto* go = engine::GameObject::Create("btn");
  KivLuaCallMgr::call(LuaCallCmd::onBtnClick, static_cast<engine::Object*>(go));
  EXPECT_EQ(Last(), "18 userdata:btn");
  KivLuaCallMgr::call(LuaCallCmd::onLoadSceneProcess, 0.5f, "tip");
  EXPECT_EQ(Last(), "21 float:0.5 string:tip");
  // An id and eight arguments make nine values, the longest list a call takes.
  KivLuaCallMgr::call(1, 2, 3, 4, 5, 6, 7, 8, 9);
  EXPECT_EQ(Last(), "1 integer:2 integer:3 integer:4 integer:5 integer:6 integer:7 integer:8 integer:9");
}

TEST_F(LuaCallMgrTest, EveryCountOfValuesArrivesWholeAndLongerListsAreRefused) {
  // Uses the caller directly, because Invoke takes a vector whose length can grow in a loop.
  KivLuaCall caller;
  std::vector<lua::Any> values;
  std::string expected;
  for (int32_t n = 1; n <= 9; ++n) {
    values.emplace_back(n);
    // The first value is the id, which the script prints without a type. With n = 3 the text is "1
    // integer:2 integer:3".
    expected += n == 1 ? "1" : " integer:" + std::to_string(n);
    caller.Invoke(values);
    EXPECT_EQ(Last(), expected) << n << " values";
  }
  values.emplace_back(10);
  // The tenth value must be refused before Lua is entered, so the count stays at the nine calls
  // from the loop.
  EXPECT_THROW(caller.Invoke(values), std::length_error);
  EXPECT_EQ(Count(), 9u) << "a list longer than a call takes sends nothing";
}

TEST_F(LuaCallMgrTest, CallsWithoutAFunctionAreDropped) {
  // Only the script function goes away. The C++ caller is still registered, so the call gets as
  // far as looking for a handle and ends there.
  LuaCallMgr::Release();
  KivLuaCallMgr::call(LuaCallCmd::OnLoadSceneComplete);
  EXPECT_EQ(Count(), 0u);
  // A disposed reference counts as absent too.
  state->DoString("LuaCallMgr.luaHandle = function(id) seen[#seen + 1] = 'prop ' .. id end");
  // Assigning the property from a script installs the function just as RegisterHandle does.
  KivLuaCallMgr::call(LuaCallCmd::IndicatorCutdown);
  EXPECT_EQ(Last(), "prop 29");
  LuaCallMgr::luaHandle.Dispose();
  KivLuaCallMgr::call(LuaCallCmd::IndicatorCutdown);
  // The one entry is "prop 29" from before the handle was disposed.
  EXPECT_EQ(Count(), 1u);
  // So is a function whose state has closed.
  state->DoString("LuaCallMgr.RegisterHandle(function() end)");
  // Closes the Lua state but keeps the C++ object, so the handle outlives the state it points into
  // and must report itself as absent.
  state->Close();
  EXPECT_FALSE(LuaCallMgr::HasHandle());
  EXPECT_NO_THROW(KivLuaCallMgr::call(LuaCallCmd::IndicatorCutdown));
}

// The two registrations follow opposite rules: a second script function replaces the first, while
// a second C++ caller is ignored.
TEST_F(LuaCallMgrTest, SecondRegistrationsBehaveAsStated) {
  state->DoString("LuaCallMgr.RegisterHandle(function(id) seen[#seen + 1] = 'second ' .. id end)");
  KivLuaCallMgr::call(LuaCallCmd::OnLoadSceneComplete);
  EXPECT_EQ(Last(), "second 10");
  // The first caller stays.
  struct Other : KivLuaCall {};
  auto first = KivLuaCallMgr::caller();
  KivLuaCallMgr::Register(std::make_shared<Other>());
  EXPECT_EQ(KivLuaCallMgr::caller(), first);
  // Scripts read the handle back as a property.
  state->DoString("same = LuaCallMgr.luaHandle ~= nil");
  EXPECT_TRUE(state->Get<bool>("same"));
}

// Id 99 makes the handler from SetUp raise an error, which must come out of call as a LuaError.
// The text is searched for, not compared whole, because Lua puts the script position in front of
// it.
TEST_F(LuaCallMgrTest, ScriptErrorReachesTheSender) {
  try {
    KivLuaCallMgr::call(99, 1);
    FAIL();
  } catch (const lua::LuaError& e) {
    EXPECT_NE(std::string(e.what()).find("script failed on 99"), std::string::npos);
  }
}

TEST_F(LuaCallMgrTest, DispatchGoesToTheNetBus) {
  std::string got;
  KivLuaCall::netDispatcher = [&](const std::string& name, int16_t proto, const KivUtils::ByteArray& bytes) {
    got = name + ":" + std::to_string(proto) + ":" + std::to_string(bytes.View().size());
  };
  KivUtils::ByteArray bytes(std::vector<uint8_t>{1, 2, 3});
  KivLuaCallMgr::Dispatch("net_msg", int16_t{1201}, bytes);
  // The dispatcher is static and captures a local variable by reference, so it is cleared before
  // this test returns.
  KivLuaCall::netDispatcher = nullptr;
  EXPECT_EQ(got, "net_msg:1201:3");
}

TEST_F(LuaCallMgrTest, ProtocolFilesComeThroughTheFileProxy) {
  // The explicit length fixes the content at three bytes, whatever their values, and matches the
  // Length read below.
  WriteFile(root, "proto/game.pb", std::string("\x0a\x01x", 3));
  // A missing file answers false to the existence check but raises a Lua error on loading, hence
  // the pcall. A loaded buffer starts at position 0.
  state->DoString(R"(
    exists = LuaCallMgr.IsExitPBFile("proto/game.pb")
    missing = LuaCallMgr.IsExitPBFile("proto/none.pb")
    local buf = LuaCallMgr.LoadPBBytes("proto/game.pb")
    len, pos = buf.Length, buf.Position
    ok, err = pcall(LuaCallMgr.LoadPBBytes, "proto/none.pb")
    mixed = LuaCallMgr.IsExitPBFile("Proto/Game.pb")
  )");
  EXPECT_TRUE(state->Get<bool>("exists"));
  EXPECT_FALSE(state->Get<bool>("missing"));
  EXPECT_EQ(state->Get<int32_t>("len"), 3);
  EXPECT_EQ(state->Get<int32_t>("pos"), 0);
  EXPECT_FALSE(state->Get<bool>("ok"));
  EXPECT_FALSE(state->Get<bool>("mixed")) << "the name is used unchanged off mobile";

  engine::Application::SetPlatform(engine::Platform::Android);
  KivFile::FileProxy::ResetHandler();
  // On Android the case of the name no longer matters: both spellings below reach proto/game.pb,
  // for the check and for the load.
  EXPECT_TRUE(LuaCallMgr::IsExitPBFile("Proto/Game.pb"));
  EXPECT_EQ(LuaCallMgr::LoadPBBytes("PROTO/game.PB").View().size(), 3u);
}

TEST_F(LuaCallMgrTest, ProtocolFileNamesThatLeaveTheFolderAreRefused) {
  // The file really exists, so a false answer below comes from the folder rule and not from a
  // missing file.
  WriteFile(persistentPath(), "secret.txt", "secret");
  WriteFile(root, "proto/game.pb", "pb");
  std::filesystem::create_directories(root + "/links");
  // The link sits inside the folder but points to its parent. Its name contains no "..", so the
  // link has to be resolved before the path is compared with the folder.
  std::filesystem::create_symlink(persistentPath(), root + "/links/out");
  const std::vector<std::string> names = {"../secret.txt", "proto/../../secret.txt", persistentPath() + "/secret.txt",
                                          "links/out/secret.txt", "../../../../etc/passwd"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(LuaCallMgr::IsExitPBFile(name));
    try {
      LuaCallMgr::LoadPBBytes(name);
      ADD_FAILURE() << "read";
    } catch (const std::runtime_error& e) {
      // The message separates a refusal from an ordinary failure to find the file.
      EXPECT_NE(std::string(e.what()).find("outside the protocol folder"), std::string::npos) << e.what();
    }
  }
  // Names inside the folder still read, also through a ".." that stays inside.
  EXPECT_EQ(LuaCallMgr::LoadPBBytes("proto/../proto/game.pb").View().size(), 2u);
  state->DoString(R"(ok, err = pcall(LuaCallMgr.LoadPBBytes, "../../../../etc/passwd"))");
  EXPECT_FALSE(state->Get<bool>("ok"));
}

TEST_F(LuaCallMgrTest, LoadedDescriptorBytesFeedThePbModule) {
  std::string set;
  {
    // Binary mode keeps the descriptor bytes unchanged on platforms that translate line ends.
    std::ifstream in(std::string(MJ_FIXTURES) + "/lua/game.pb", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    set = ss.str();
  }
  WriteFile(root, "game.pb", set);
  // The loaded buffer goes straight into pb.load without conversion. Encoding and decoding id 17
  // then shows that the message type was registered from those bytes.
  state->DoString(R"(
    local pb = require 'pb'
    assert(pb.load(LuaCallMgr.LoadPBBytes("game.pb")))
    id = pb.decode("mj.Tile", pb.encode("mj.Tile", {id = 17})).id
  )");
  EXPECT_EQ(state->Get<int32_t>("id"), 17);
}

}  // namespace
