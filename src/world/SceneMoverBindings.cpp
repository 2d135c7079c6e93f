// The movers as scripts see them: the script move agent and the move widgets.
#include "world/SceneBindingParts.h"

#include <utility>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector3.h"
#include "world/BulletMoveWidget.h"
#include "world/LuaMoveAgent.h"
#include "world/MoveWidget.h"
#include "world/SimpleMoveWidget.h"

namespace scene_bindings {
namespace {

using engine::Vector3;

// The IMove operations scripts can call on a mover (a script agent stands in for the owner).
template <class W, class Builder>
void MoveOps(Builder&& c) {
  // Each lambda's parameter types pick the C++ overload, and one script name may be registered
  // more than once: MoveTo takes a point or a Transform, RotateToImme a yaw or a direction. The
  // values after a lambda are defaults for its last parameters, so MoveTo(p, 5) runs with lookTo
  // and lerp both false. Goal has a getter only, so scripts cannot assign it. A mover type lacking
  // one of these operations fails to compile here.
  c.method("SetAgent", [](W& w, kiv::LuaMoveAgent* agent) { w.SetAgent(agent); })
      .method("SetSpeed", [](W& w, float s) { w.SetSpeed(s); })
      .method("StopMove", [](W& w) { w.StopMove(); })
      .method(
          "MoveTo",
          [](W& w, const Vector3& p, float speed, bool lookTo, bool lerp) { w.MoveTo(p, speed, lookTo, lerp); }, false,
          false)
      .method(
          "MoveTo",
          [](W& w, engine::Transform* t, float speed, bool lookTo, bool lerp) { w.MoveTo(t, speed, lookTo, lerp); },
          false, false)
      .method(
          "JumpTo",
          [](W& w, const Vector3& p, float h, float speed, bool lookTo, float scale) {
            // With the last two arguments left out, lookTo is false and scale is 1.0.
            w.JumpTo(p, h, speed, lookTo, scale);
          },
          false, 1.0f)
      .method("Jump", [](W& w, float h, float t) { w.Jump(h, t); })
      .prop("Goal", [](W& w) { return w.Goal(); })
      .method("RotateTo", [](W& w, float yaw, float speed) { w.RotateTo(yaw, speed); })
      .method("RotateToImme", [](W& w, float yaw) { w.RotateToImme(yaw); })
      .method("RotateToImme", [](W& w, const Vector3& dir) { w.RotateToImme(dir); })
      .method("StopRotate", [](W& w) { w.StopRotate(); });
}

}  // namespace

void RegisterMovers(lua::Binder& b) {
  // Each hook holds one script function: reading returns the current one and assigning replaces
  // it, so a second handler displaces the first instead of joining it. onMoveReached is the only
  // hook that receives an argument, a bool.
  b.cls<kiv::LuaMoveAgent, engine::Behaviour>("LuaMoveAgent")
      .prop(
          "onMoveInit", [](const kiv::LuaMoveAgent& a) { return a.onMoveInit; },
          [](kiv::LuaMoveAgent& a, lua::Function<void()> f) { a.onMoveInit = std::move(f); })
      .prop(
          "onJumpInit", [](const kiv::LuaMoveAgent& a) { return a.onJumpInit; },
          [](kiv::LuaMoveAgent& a, lua::Function<void()> f) { a.onJumpInit = std::move(f); })
      .prop(
          "onJumpReached", [](const kiv::LuaMoveAgent& a) { return a.onJumpReached; },
          [](kiv::LuaMoveAgent& a, lua::Function<void()> f) { a.onJumpReached = std::move(f); })
      .prop(
          "onBreakMove", [](const kiv::LuaMoveAgent& a) { return a.onBreakMove; },
          [](kiv::LuaMoveAgent& a, lua::Function<void()> f) { a.onBreakMove = std::move(f); })
      .prop(
          "onMoveUpdate", [](const kiv::LuaMoveAgent& a) { return a.onMoveUpdate; },
          [](kiv::LuaMoveAgent& a, lua::Function<void()> f) { a.onMoveUpdate = std::move(f); })
      .prop(
          "onMoveReached", [](const kiv::LuaMoveAgent& a) { return a.onMoveReached; },
          [](kiv::LuaMoveAgent& a, lua::Function<void(bool)> f) { a.onMoveReached = std::move(f); });

  // The builder is kept in a variable because it is used twice, first for the shared operations
  // and then for those only MoveWidget offers.
  auto mover = b.cls<MoveWidget, engine::Behaviour>("MoveWidget");
  MoveOps<MoveWidget>(mover);
  // The route form joins the two MoveTo forms already added by MoveOps and has the same defaults.
  // Move slides unless told otherwise and passes its result back to the script. The switches such
  // as UseGravity pair a getter with a setter of the same C++ name, told apart by the bool
  // argument, while MoveDirection can only be read.
  mover
      .method(
          "MoveTo",
          [](MoveWidget& w, const std::vector<Vector3>& route, float speed, bool lookTo, bool lerp) {
            w.MoveTo(route, speed, lookTo, lerp);
          },
          false, false)
      .method(
          "Move", [](MoveWidget& w, const Vector3& v, bool slide) { return w.Move(v, slide); }, true)
      .method("SetEnable", [](MoveWidget& w, bool on) { w.SetEnable(on); })
      .fn("AngleAroundAxis", &MoveWidget::AngleAroundAxis)
      .prop(
          "CheckCollision", [](const MoveWidget& w) { return w.CheckCollision(); },
          [](MoveWidget& w, bool v) { w.CheckCollision(v); })
      .prop(
          "UseGravity", [](const MoveWidget& w) { return w.UseGravity(); },
          [](MoveWidget& w, bool v) { w.UseGravity(v); })
      .prop(
          "CheckGround", [](const MoveWidget& w) { return w.CheckGround(); },
          [](MoveWidget& w, bool v) { w.CheckGround(v); })
      .prop(
          "Freeze", [](const MoveWidget& w) { return w.Freeze(); }, [](MoveWidget& w, bool v) { w.Freeze(v); })
      .prop("MoveDirection", [](const MoveWidget& w) { return w.MoveDirection(); });
  // Builder&& in MoveOps accepts this temporary as well as the named builder above. These movers
  // get the shared operations only, without the route form of MoveTo, Move or the switches.
  MoveOps<SimpleMoveWidget>(b.cls<SimpleMoveWidget, engine::Behaviour>("SimpleMoveWidget"));
  MoveOps<BulletMoveWidget>(b.cls<BulletMoveWidget, engine::Behaviour>("BulletMoveWidget"));
  // Its script base is BulletMoveWidget, registered just before it, not Behaviour directly. The
  // shared operations are bound again with PickUpMoveWidget as W, so its own versions are called
  // where it declares them.
  MoveOps<PickUpMoveWidget>(b.cls<PickUpMoveWidget, BulletMoveWidget>("PickUpMoveWidget"));
}

}  // namespace scene_bindings
