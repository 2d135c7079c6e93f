#pragma once
// The frame-tick forwarder: a component that hands the engine's per-frame, late-frame and
// fixed-step ticks to a Lua state (its coroutines and the scripts' tick functions).
#include "platform/engine/Behaviour.h"
#include "platform/lua/State.h"

namespace lua {

class LuaLooper : public engine::Behaviour {
 public:
  LuaLooper() = default;
  // Not copied with its object: a copy would tick the same state twice.
  LuaLooper(const LuaLooper& other) : engine::Behaviour(other) {}

  // The state to tick; it must outlive this component or be detached first.
  void SetState(State* state) { state_ = state; }
  State* state() const { return state_; }

  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;

 private:
  State* state_ = nullptr;
};

}  // namespace lua
