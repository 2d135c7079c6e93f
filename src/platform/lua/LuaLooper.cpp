/*
 * Passes each engine tick to the attached Lua state with that tick's own time step, and does
 * nothing while none is attached.
 */
#include "platform/lua/LuaLooper.h"

#include "platform/engine/Time.h"

namespace lua {

void LuaLooper::Update() {
  if (state_ != nullptr) state_->Update(engine::Time::deltaTime(), engine::Time::unscaledDeltaTime());
}

void LuaLooper::LateUpdate() {
  if (state_ != nullptr) state_->LateUpdate();
}

void LuaLooper::FixedUpdate() {
  if (state_ != nullptr) state_->FixedUpdate(engine::Time::fixedDeltaTime());
}

}  // namespace lua
