/*
 * Makes the piece facade callable from scripts by tying script names to C++ statics, either
 * directly or through small lambdas that adapt the arguments. Script functions pass through two
 * adapters that turn them into plain C++ callbacks, so the facade works without Lua types. An
 * argument that may be left out is handled in one of two ways: a second entry under the same name
 * without it, or a default value given after the lambda. The camera helper is bound separately, as
 * an object with methods and properties instead of a set of statics.
 */
#include "board/ChessExtendBindings.h"

#include <memory>
#include <utility>

#include "board/ChessBase.h"
#include "board/ChessExtend.h"
#include "world/CameraLookHelper.h"

namespace {

using engine::Vector2;
using engine::Vector3;

// Adapts a script function that receives the id of the new piece to the callback type the creation
// queue stores.
ChessExtend::Created Created(lua::Function<void(int64_t)> fn) {
  // An invalid function becomes a null callback, not a callable that does nothing, so code that
  // tests the callback sees that there is none.
  if (!fn.valid()) return nullptr;
  // Captured by value because creation is queued and finishes in a later frame, long after the
  // binding call and its arguments are gone.
  return [fn](int64_t id) {
    // Validity is tested again at call time, since the first test was made when the request was
    // queued and may no longer hold.
    if (fn.valid()) fn(id);
  };
}

// The same adapter for callbacks without arguments, used by the camera operations that report when
// they are done.
ChessExtend::Complete Completion(lua::Function<void()> fn) {
  if (!fn.valid()) return nullptr;
  return [fn]() {
    if (fn.valid()) fn();
  };
}

}  // namespace

void RegisterChessExtendBindings(lua::Binder& b) {
  using C = ChessExtend;
  // A value after a lambda is the default of its last parameter: LookAtPlayerBack(x, y, d) runs
  // with look false, and SetCameraDir(angle) with speed 10. Keep such a parameter last when
  // changing a signature.
  b.cls<C>("ChessExtend")
      .ctor<>()
      .fn("create", [](std::shared_ptr<ChessData> dt,
                       lua::Function<void(int64_t)> created) { return C::create(dt, Created(std::move(created))); })
      .fn("create", [](std::shared_ptr<ChessData> dt) { return C::create(dt); })
      .fn("DestoryChess", &C::DestoryChess)
      .fn("HasEntity", &C::HasEntity)
      .fn("SetMainPos", &C::SetMainPos)
      .fn("SetEntityRotate", &C::SetEntityRotate)
      .fn("Kick", &C::Kick)
      .fn("KickLocal", &C::KickLocal)
      .fn("LookAtPos", &C::LookAtPos)
      .fn("Selected", &C::Selected)
      .fn("SetActive", &C::SetActive)
      .fn("ChangeMaterial", &C::ChangeMaterial)
      .fn("SelectedColor", &C::SelectedColor)
      .fn("LaiColor", &C::LaiColor)
      .fn("MahBgColor", &C::MahBgColor)
      .fn("PlayAnimator", &C::PlayAnimator)
      .fn("PlayMotion", &C::PlayMotion)
      .fn("PlayEffect", &C::PlayEffect)
      .fn("GetEntityForward", &C::GetEntityForward)
      .fn("GetEntityPos", &C::GetEntityPos)
      .fn("GetEntityLocalPos", &C::GetEntityLocalPos)
      .fn("GetEntityRotation", &C::GetEntityRotation)
      .fn("GetEntityBody", &C::GetEntityBody)
      .fn("ChangeCardImage", &C::ChangeCardImage)
      .fn("ChangeCardCorner", &C::ChangeCardCorner)
      .fn("ChangeTingCorner", &C::ChangeTingCorner)
      .fn("setLightDir", &C::setLightDir)
      .fn("initLightDir", &C::initLightDir)
      .fn("SetIndicatorTextDir", &C::SetIndicatorTextDir)
      .fn("SetActiveDownText", &C::SetActiveDownText)
      .fn("SetIndicatorDir", &C::SetIndicatorDir)
      .fn("ChangeDeskColor", &C::ChangeDeskColor)
      .fn("setCutDown", &C::setCutDown)
      .fn("UpStrip", &C::UpStrip)
      .fn("SetPlayDetail", &C::SetPlayDetail)
      .fn(
          "CreateMainCamera", [](float distance, float size2d) { C::CreateMainCamera(distance, size2d); },
          C::kDefaultSize2D)
      .fn("CreateFollowCamera", &C::CreateFollowCamera)
      .fn("CameraLookAtEntity",
          [](int64_t id, const Vector2& offset, lua::Function<void()> complete) {
            // An invalid function and the shorter overload both arrive at the facade as a null
            // callback.
            C::CameraLookAtEntity(id, offset, Completion(std::move(complete)));
          })
      .fn("CameraLookAtEntity", [](int64_t id, const Vector2& offset) { C::CameraLookAtEntity(id, offset, nullptr); })
      .fn("UnCameraLookAtEntity",
          [](lua::Function<void()> complete) { C::UnCameraLookAtEntity(Completion(std::move(complete))); })
      .fn("UnCameraLookAtEntity", [] { C::UnCameraLookAtEntity(nullptr); })
      .fn("SetCameraAngle", &C::SetCameraAngle)
      .fn(
          "LookAtPlayerBack", [](float x, float y, float d, bool look) { C::LookAtPlayerBack(x, y, d, look); }, false)
      .fn(
          "LookAtPlayerBackAni",
          [](float x, float y, float d, float s, bool look) { C::LookAtPlayerBackAni(x, y, d, s, look); }, false)
      .fn(
          "SetCameraDir", [](float angle, float speed) { C::SetCameraDir(angle, speed); }, 10.0f)
      .fn(
          "SetChessParentAsCamera", [](int32_t id, bool flag, bool syn) { C::SetChessParentAsCamera(id, flag, syn); },
          true)
      .fn("CreateShadow", &C::CreateShadow)
      .fn("CreateShadowByTransform", &C::CreateShadowByTransform)
      .fn("SetActiveShadow", &C::SetActiveShadow)
      .fn("setCameraGray", &C::setCameraGray)
      // Scripts also pass the switch as a number: non-zero is grey.
      .fn("setCameraGray", [](int32_t gray) { C::setCameraGray(gray != 0); })
      .fn("GetHits", &C::GetHits);

  // Turns the player camera toward a point or behind a piece; scripts find it by name through
  // the reflection module and build it over a piece.
  b.reflect<CameraLookHelper>("CameraLookHelper")
      .fn("New", [](ChessBase* role) { return CameraLookHelper(role); })
      .method("truning", [](CameraLookHelper& h, const Vector3& target, float smoothing,
                            float angleY) { h.truning(target, smoothing, angleY); })
      .method("lookAt", [](CameraLookHelper& h, float angle) { h.lookAt(angle); })
      .prop("targetPoint", &CameraLookHelper::targetPoint)
      .prop("selfPoint", &CameraLookHelper::selfPoint);
}
