// Script functions as event handlers: the registration rules for wrappers of one function, and
// arguments that a script may keep after its handler returns.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/DelegateLua.h"
#include "core/KivEvent.h"
#include "platform/engine/Player.h"
#include "platform/lua/State.h"
#include "support/PlayerFixture.h"

using namespace KivEvent;

namespace {

// Exposes one event map to Lua, so that a script can add, remove and dispatch by name. Passing a
// script function makes a new C++ handler each time, even for the same function. Adding compares
// the functions behind the handlers, while removing wants the registered handler object itself.
// Deliveries wait for a player step.
class KivEventLuaTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    KivEventTrigger::Release();
    state = std::make_unique<lua::State>();
    lua::Binder b(*state);
    b.cls<TriggerEventArgs>("TriggerEventArgs")
        .prop("EventName", [](const TriggerEventArgs& e) { return e.EventName(); })
        .prop("Length", [](const TriggerEventArgs& e) { return e.Length(); });
    b.fn("Events.AddListener", [this](std::string name, TriggerEventHandler h) { map.AddListener(name, h); });
    b.fn("Events.RemoveListener", [this](std::string name, TriggerEventHandler h) { map.RemoveListener(name, h); });
    // Sends two arguments each time, so a handler sees a Length of 2.
    b.fn("Events.Dispatch", [this](std::string name) { map.Dispatch(name, MakeArgs(int32_t{1}, int32_t{2})); });
  }
  void TearDown() override {
    // Drops queued events before the state closes, since they carry handlers made from its
    // functions.
    KivEventTrigger::Release();
    state.reset();
    PlayerFixture::TearDown();
  }
  TriggerEvent map;
  std::unique_ptr<lua::State> state;
};

TEST_F(KivEventLuaTest, WrappersOfOneFunction) {
  state->DoString(R"(
    seen = {}
    f = function(e) seen[#seen + 1] = e.EventName .. ':' .. e.Length; kept = e end
    Events.AddListener('go', f)
    Events.AddListener('go', f)     -- the same function: registered already
    Events.RemoveListener('go', f)  -- a new wrapper: not the registered one
    Events.Dispatch('go')
  )");
  // The script has only queued the event; the handler runs in this step.
  engine::Player::Step(0.02);
  // One entry proves both rules: a second registration would have given two, and a removal that
  // worked would have given none.
  EXPECT_EQ(state->Get<std::vector<std::string>>("seen"), (std::vector<std::string>{"go:2"}));
  // The arguments outlive the delivery.
  state->DoString("after = kept.EventName");
  // The script's reference alone keeps the arguments alive after the delivery has ended.
  EXPECT_EQ(state->Get<std::string>("after"), "go");
}

}  // namespace
