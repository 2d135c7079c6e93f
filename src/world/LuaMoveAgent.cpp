/*
 * Moves the component's own transform and passes mover events on to script functions, with a catch
 * round each call so that a std::exception from a script does not reach the mover.
 */
#include "world/LuaMoveAgent.h"

#include <exception>
#include <string>

#include "platform/engine/Debug.h"
#include "platform/engine/Transform.h"

namespace kiv {

engine::Vector3 LuaMoveAgent::Position() { return transform()->position(); }
void LuaMoveAgent::SetPosition(const engine::Vector3& position) { transform()->position(position); }

void LuaMoveAgent::Call(const lua::Function<void()>& fn) {
  if (!fn.valid()) return;
  try {
    fn();
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("LuaMoveAgent: ") + e.what());
  }
}

// Repeats the guard of Call because that helper takes functions without arguments and this one
// passes success.
void LuaMoveAgent::OnMoveReached(bool success) {
  if (!onMoveReached.valid()) return;
  try {
    onMoveReached(success);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("LuaMoveAgent: ") + e.what());
  }
}

}  // namespace kiv
