#pragma once
// A mover's agent for scripts: a component whose callbacks are script functions, set as fields
// (onMoveInit, onJumpInit, onJumpReached, onBreakMove, onMoveReached(success), onMoveUpdate).
// Its object is the one the mover turns. A callback not set is skipped; one that raises an error
// is logged and the mover goes on.
//
//   local agent = go:AddComponent("LuaMoveAgent")
//   agent.onMoveReached = function(ok) print("arrived", ok) end
//   go:GetComponent("MoveWidget"):SetAgent(agent)
#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/lua/Stack.h"
#include "world/IMove.h"

namespace kiv {

class LuaMoveAgent : public engine::Behaviour, public IMoveAgent {
 public:
  lua::Function<void()> onMoveInit, onJumpInit, onJumpReached, onBreakMove, onMoveUpdate;
  lua::Function<void(bool)> onMoveReached;

  engine::GameObject* gameObject() override { return Component::gameObject(); }
  engine::Vector3 Position() override;
  void SetPosition(const engine::Vector3& position) override;
  void OnMoveInit() override { Call(onMoveInit); }
  void OnJumpInit() override { Call(onJumpInit); }
  void OnJumpReached() override { Call(onJumpReached); }
  void OnBreakMove() override { Call(onBreakMove); }
  void OnMoveReached(bool success) override;
  void OnMoveUpdate() override { Call(onMoveUpdate); }

 private:
  static void Call(const lua::Function<void()>& fn);
};

ENGINE_COMPONENT(LuaMoveAgent)

}  // namespace kiv
