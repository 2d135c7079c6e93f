// Engine objects seen from scripts (weak userdata, the destroyed-object test) and the tick
// forwarder with script coroutines on the virtual clock.
#include <gtest/gtest.h>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/lua/Binder.h"
#include "platform/lua/LuaLooper.h"
#include "platform/lua/State.h"
#include "support/PlayerFixture.h"

namespace {

// Checks how engine objects live and die as seen from Lua, and how a looper component drives a
// script's tick functions and coroutines. Marker is a small component with a countable method,
// bound by the fixture along with its chain of base classes. Tests push objects or start
// coroutines, then move the virtual clock with StepFrames or AdvanceSeconds and read Lua globals
// back. Ticks reach the scripts only once a LuaLooper on a game object has been given the state.
class Marker : public engine::Behaviour {
 public:
  int32_t hits = 0;
  int32_t Hit() { return ++hits; }
};

class LuaEngineTest : public PlayerFixture {
 protected:
  // The engine side comes up first, then the Lua state. Every class is bound after the base it
  // names, from Object down to Marker.
  void SetUp() override {
    PlayerFixture::SetUp();
    state = std::make_unique<lua::State>();
    lua::Binder b(*state);
    b.cls<engine::Object>("Object").prop("name", [](const engine::Object& o) { return o.name(); });
    b.cls<engine::GameObject, engine::Object>("GameObject").fn("Find", [](const std::string& n) {
      return engine::GameObject::Find(n);
    });
    b.cls<engine::Component, engine::Object>("Component");
    b.cls<engine::Behaviour, engine::Component>("Behaviour");
    b.cls<Marker, engine::Behaviour>("Marker").fn("Hit", &Marker::Hit);
  }
  void TearDown() override {
    // The reverse of SetUp: closing the state collects its userdata while the engine side is still
    // standing.
    state.reset();
    PlayerFixture::TearDown();
  }
  std::unique_ptr<lua::State> state;
};

TEST_F(LuaEngineTest, DestroyedObjectReadsNullInScripts) {
  auto* go = engine::GameObject::Create("table");
  auto* marker = go->AddComponent<Marker>();
  // Passed as a Component pointer on purpose. The script can call Hit only if the binding looks up
  // the object's dynamic type, Marker, and not the static one.
  state->Set("m", static_cast<engine::Component*>(marker));
  state->DoString(R"(
    go = GameObject.Find("table")
    assert(go.name == "table")
    assert(not IsNull(go) and not IsNull(m))
    assert(m:Hit() == 1, "pushed as its registered dynamic type")
  )");
  engine::Object::Destroy(go);
  // Destroy waits for the frame to finish; until then the handles would still read as live.
  StepFrames(1);
  state->DoString(R"(
    assert(IsNull(go), "game object destroyed")
    assert(IsNull(m), "its component too")
    ok, err = pcall(function() return m:Hit() end)
  )");
  EXPECT_FALSE(state->Get<bool>("ok"));
  EXPECT_NE(state->Get<std::string>("err").find("the object of type 'Marker' has been destroyed"), std::string::npos);
}

// A handle made before destruction stays a userdata for which IsNull is true; a push made
// afterwards gives a real nil, so a plain comparison works.
TEST_F(LuaEngineTest, PushingAnObjectDestroyedThisFrameGivesNil) {
  auto* go = engine::GameObject::Create("x");
  engine::Object::DestroyImmediate(go);  // memory stays valid until the end of the frame
  state->Set("gone", go);
  state->DoString("assert(gone == nil)");
}

TEST_F(LuaEngineTest, LooperForwardsTicksAndRunsCoroutines) {
  state->DoString(R"(
    updates, lates, fixed, log = 0, 0, 0, {}
    function Update(dt, unscaled) updates = updates + 1 end
    function LateUpdate() lates = lates + 1 end
    function FixedUpdate(dt) fixed = fixed + 1 end
    co = coroutine.start(function(tag)
      log[#log + 1] = tag .. ":start"
      coroutine.step()
      log[#log + 1] = "stepped"
      coroutine.wait(0.5)
      log[#log + 1] = "waited"
      waitedAt = updates
      coroutine.step(3)
      log[#log + 1] = "done"
      doneAt = updates
    end, "c")
  )");
  auto* go = engine::GameObject::Create("LuaSvrProxy");
  // The looper gets a plain pointer; the fixture's unique_ptr keeps ownership of the state.
  go->AddComponent<lua::LuaLooper>()->SetState(state.get());
  auto logSize = [&] { return state->Get<std::vector<std::string>>("log").size(); };
  EXPECT_EQ(logSize(), 1u);  // started at once
  // A step without a count waits for one tick, so this frame logs "stepped" and begins the
  // half-second wait.
  StepFrames(1);
  EXPECT_EQ(logSize(), 2u);
  AdvanceSeconds(0.25);
  EXPECT_EQ(logSize(), 2u);
  // 0.25 + 0.3 = 0.55 s passes the 0.5 s wait. The few frames left over may already finish the
  // three steps that follow, hence "at least 3" here.
  AdvanceSeconds(0.3);
  EXPECT_GE(logSize(), 3u);
  StepFrames(3);
  EXPECT_EQ(logSize(), 4u);
  // Measured in the script's own Update count, so the result does not depend on which frame ended
  // the wait.
  EXPECT_EQ(state->Get<int32_t>("doneAt") - state->Get<int32_t>("waitedAt"), 3);
  EXPECT_EQ(state->pendingCoroutines(), 0);
  // At sixty frames a second 0.55 s alone is about 33 ticks; the four single steps leave room for
  // rounding.
  EXPECT_GE(state->Get<int32_t>("updates"), 33);
  EXPECT_EQ(state->Get<int32_t>("updates"), state->Get<int32_t>("lates"));
  EXPECT_GT(state->Get<int32_t>("fixed"), 0);
}

TEST_F(LuaEngineTest, CoroutineErrorsAndTickErrorsAreLoggedAndTheFrameGoesOn) {
  state->DoString(R"(
    ticks = 0
    function Update() ticks = ticks + 1 if ticks == 1 then error("tick failed") end end
    coroutine.start(function() coroutine.step() error("coroutine failed") end)
    stopped = coroutine.start(function() coroutine.wait(1) never = true end)
    coroutine.stop(stopped)
  )");
  auto* go = engine::GameObject::Create("LuaSvrProxy");
  go->AddComponent<lua::LuaLooper>()->SetState(state.get());
  StepFrames(1);
  // Runs past the one-second wait of the stopped coroutine, which would set "never" if stopping
  // had not worked.
  AdvanceSeconds(1.5);
  EXPECT_TRUE(engine::Debug::RecentContains("tick failed", engine::LogType::Error));
  EXPECT_TRUE(engine::Debug::RecentContains("coroutine failed", engine::LogType::Error));
  // Update counts before it raises on its first call, so a count above 2 shows that later frames
  // still called it.
  EXPECT_GT(state->Get<int32_t>("ticks"), 2);
  EXPECT_EQ(state->Global("never").type(), LUA_TNIL);
  // Neither the failed coroutine nor the stopped one may stay in the waiting list.
  EXPECT_EQ(state->pendingCoroutines(), 0);
}

TEST_F(LuaEngineTest, NestedStartsStopAtLuasOwnCallLimit) {
  // Each start resumes the next coroutine inside the last: Lua's C-call limit must end it
  // with an error long before the native stack runs out.
  state->DoString(R"(
    depth = 0
    local function nest()
      depth = depth + 1
      if depth < 100000 then coroutine.start(nest) end
    end
    coroutine.start(nest)
  )");
  EXPECT_LT(state->Get<int32_t>("depth"), 100000);
  // The overflow is logged by the start that hit it and does not leave DoString as an exception,
  // so the state can be used again below.
  EXPECT_TRUE(engine::Debug::RecentContains("stack overflow", engine::LogType::Error));
  state->DoString("after = 1 + 1");
  EXPECT_EQ(state->Get<int32_t>("after"), 2);
}

TEST_F(LuaEngineTest, WaitOutsideACoroutineIsAnError) {
  try {
    state->DoString("coroutine.wait(1)");
    // FAIL returns from the test without throwing, so the handler below can't hide a missing
    // error.
    FAIL();
  } catch (const lua::LuaError& e) {
    EXPECT_NE(std::string(e.what()).find("outside a coroutine"), std::string::npos);
  }
}

}  // namespace
