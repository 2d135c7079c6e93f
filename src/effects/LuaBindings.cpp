/*
 * Describes the two camera widgets to the script binder, then passes the same binder to the
 * registration functions for the effect classes and the role effects, so one call covers all three
 * groups.
 */
#include "effects/LuaBindings.h"

#include "effects/CameraFadeWidget.h"
#include "effects/EffectBindings.h"
#include "effects/RoleEffectBindings.h"
#include "platform/engine/Camera.h"

// FadeIn and FadeOut are overloaded. The casts pick the static overload that takes a camera, and
// the lambdas wrap the member overload, so scripts find both forms under one name.
void RegisterEffectsBindings(lua::Binder& b) {
  // The camera widgets are no globals: scripts reach their public members by name through the
  // reflection module,
  //   local Fade = require("reflection").find("CameraFadeWidget")
  //   Fade.FadeInMainCam(0.5, function() ... end)
  b.reflect<CameraFadeWidget, engine::Behaviour>("CameraFadeWidget")
      .fn("FadeIn", static_cast<void (*)(engine::Camera*, float, CameraFadeWidget::Action)>(&CameraFadeWidget::FadeIn))
      .fn("FadeOut",
          static_cast<void (*)(engine::Camera*, float, CameraFadeWidget::Action)>(&CameraFadeWidget::FadeOut))
      .fn("FadeInMainCam", &CameraFadeWidget::FadeInMainCam)
      .fn("FadeoutMainCam", &CameraFadeWidget::FadeoutMainCam)
      .method("FadeIn", [](CameraFadeWidget& w, float timer, CameraFadeWidget::Action done) { w.FadeIn(timer, done); })
      .method("FadeOut",
              [](CameraFadeWidget& w, float timer, CameraFadeWidget::Action done) { w.FadeOut(timer, done); })
      .prop("Speed", &CameraFadeWidget::Speed)
      .prop("AutoDes", &CameraFadeWidget::AutoDes)
      .prop("_fadeRange", &CameraFadeWidget::_fadeRange);
  // Transition is a static function and needs no instance; execute runs on one widget.
  b.reflect<CameraGrayWidget, engine::Behaviour>("CameraGrayWidget")
      .fn("Transition", &CameraGrayWidget::Transition)
      .method("execute", [](CameraGrayWidget& w, bool isGray) { w.execute(isGray); });
  RegisterEffectClassBindings(b);
  RegisterRoleEffectBindings(b);
}
