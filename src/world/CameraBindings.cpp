/*
 * Publishes the camera widgets and their enumerations to scripts through the binder.
 * RegisterCameraBindings runs five helpers, one for the enumerations and four for the widget
 * groups. Plain fields are bound by member pointer, so a script works on the widget's own field,
 * while methods and computed values go through small lambdas that forward to the widget. The
 * quoted strings are the names scripts use, and they are independent of the C++ names, so renaming
 * a member leaves scripts alone but changing a string does not.
 */
#include "world/CameraBindings.h"

#include <utility>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "world/CameraShakeWidget.h"
#include "world/CameraTypes.h"
#include "world/GameCameraWidget.h"
#include "world/NpcCameraWidget.h"
#include "world/PlayerCameraWidget.h"

namespace {

using engine::Vector2;
using engine::Vector3;

// A script function as a completion; a released function is skipped.
NpcCameraWidget::Complete Completion(lua::Function<void()> fn) {
  // An invalid function becomes nullptr, the same value the Release overload without a callback
  // passes, so both cases look alike to the camera.
  if (!fn.valid()) return nullptr;
  // The function is captured by value, so the completion keeps its own copy after this call
  // returns. Validity is tested again when it runs, because the script side may release the
  // function between the request and the end of the move.
  return [fn]() {
    if (fn.valid()) fn();
  };
}

void RegisterEnums(lua::Binder& b) {
  // The strings repeat the enumerators letter for letter, "Trun" included, so scripts must use
  // that same spelling.
  b.enm<CameraHandlerType>("CameraHandlerType")
      .value("Free", CameraHandlerType::Free)
      .value("Fixed", CameraHandlerType::Fixed)
      .value("Trun", CameraHandlerType::Trun);
  b.enm<FollowType>("FollowType").value("Smooth", FollowType::Smooth).value("Fixed", FollowType::Fixed);
  b.enm<TouchType>("TouchType")
      .value("None", TouchType::None)
      .value("Drag", TouchType::Drag)
      .value("Zoom", TouchType::Zoom);
  // These names keep the e_shakedir_ prefix of the enumerators, unlike the short names of the
  // enumerations above.
  b.enm<ShakeDir>("ShakeDir")
      .value("e_shakedir_x", ShakeDir::e_shakedir_x)
      .value("e_shakedir_y", ShakeDir::e_shakedir_y)
      .value("e_shakedir_z", ShakeDir::e_shakedir_z)
      .value("e_shakedir_any", ShakeDir::e_shakedir_any);
}

// Some settings can be reached in two ways: `enable` and `distance` are the bare fields, while
// SetEnable and setDistance call the widget's methods. Whatever those methods do beyond storing a
// value is bypassed when a script writes the property.
void RegisterPlayerCamera(lua::Binder& b) {
  using P = PlayerCameraWidget;
  // Instance is looked up again at each read, so a script that asks anew gets the current widget.
  // FocalPoint and getCamera are bound with a getter and no setter. SetDefaultFocalOffset and
  // Release are bound with fn because they belong to the class and take no widget.
  b.cls<P, engine::Behaviour>("PlayerCameraWidget")
      .sprop("Instance", [] { return P::Instance(); })
      .prop("HandlerType", &P::HandlerType)
      .prop("followType", &P::followType)
      .prop("collisionLayers", &P::collisionLayers)
      .prop("originRotation", &P::originRotation)
      .prop("originLookAtRotation", &P::originLookAtRotation)
      .prop("originLookAtDistance", &P::originLookAtDistance)
      .prop("targetOffset", &P::targetOffset)
      .prop("allowRotation", &P::allowRotation)
      .prop("allowZoom", &P::allowZoom)
      .prop("touchSensitivity", &P::touchSensitivity)
      .prop("mobileRotationDelay", &P::mobileRotationDelay)
      .prop("minAngle", &P::minAngle)
      .prop("Angle", &P::Angle)
      .prop("maxAngle", &P::maxAngle)
      .prop("zoomSmoothing", &P::zoomSmoothing)
      .prop("mobileZoomSpeed", &P::mobileZoomSpeed)
      .prop("mobileZoomDeadzone", &P::mobileZoomDeadzone)
      .prop("minDistance", &P::minDistance)
      .prop("distance", &P::distance)
      .prop("maxDistance", &P::maxDistance)
      .prop("rotationSmoothing", &P::rotationSmoothing)
      .prop("relativeOffset", &P::relativeOffset)
      .prop("smoothOffset", &P::smoothOffset)
      .prop("smoothOffsetSpeed", &P::smoothOffsetSpeed)
      .prop("shakeLock", &P::shakeLock)
      .prop("enable", &P::_enable)
      .prop("FocalPoint", [](P& p) { return p.FocalPoint(); })
      .prop("getCamera", [](P& p) { return p.getCamera(); })
      .method("initilize", [](P& p) { p.initilize(); })
      .method("LookAtTargetImm", [](P& p) { p.LookAtTargetImm(); })
      .method("UpdateFocalPointImm", [](P& p) { p.UpdateFocalPointImm(); })
      .method("UpdateAngle", [](P& p, const Vector2& a) { p.UpdateAngle(a); })
      .method("setDistance", [](P& p, float d) { p.setDistance(d); })
      .method("ChangeMode", [](P& p, CameraHandlerType t) { p.ChangeMode(t); })
      .method("SetEnable", [](P& p, bool v) { p.SetEnable(v); })
      .method("autoDisable", [](P& p) { p.autoDisable(); })
      .method("cullingLayer", [](P& p, int32_t layer, bool hide) { p.cullingLayer(layer, hide); })
      .method("RemoveLookAt", [](P& p) { p.RemoveLookAt(); })
      .method("UpdateFocalDistance", [](P& p, bool v) { p.UpdateFocalDistance(v); })
      .method("getAngleCameraWithTarget", [](P& p) { return p.getAngleCameraWithTarget(); })
      .method("Dispose", [](P& p) { p.Dispose(); })
      .fn("SetDefaultFocalOffset", [](bool v) { P::SetDefaultFocalOffset(v); })
      .fn("Release", [] { P::Release(); });
}

void RegisterShake(lua::Binder& b) {
  using S = CameraShakeWidget;
  // Mind the argument order: ShaKeAny takes `timer` first and then a and f, while PlayCameraShake
  // takes the direction, a, f and then t. The numbers are all floats, so a swapped pair raises no
  // type error.
  b.cls<S, engine::Behaviour>("CameraShakeWidget")
      .prop("m_Amplitude", &S::m_Amplitude)
      .prop("m_shakeDir", &S::m_shakeDir)
      .prop("m_ShakedTime", &S::m_ShakedTime)
      .prop("m_Frequency", &S::m_Frequency)
      .prop("m_ShakeTimeLength", &S::m_ShakeTimeLength)
      .prop("_shakePreCachePoint", &S::_shakePreCachePoint)
      .prop("IsShaking", [](S& s) { return s.IsShaking(); })
      .method("ShakeY", [](S& s, float a) { s.ShakeY(a); })
      .method("ShakeZ", [](S& s, float a) { s.ShakeZ(a); })
      .method("ShaKeAny", [](S& s, float timer, float a, float f) { s.ShaKeAny(timer, a, f); })
      .method("PlayCameraShake", [](S& s, ShakeDir d, float a, float f, float t) { s.PlayCameraShake(d, a, f, t); });
}

void RegisterCloseUp(lua::Binder& b) {
  // The lambda calls get(), so a script receives the plain pointer and not the member that holds
  // it.
  b.cls<NpcSceneCameraWidget, engine::Behaviour>("NpcSceneCameraWidget")
      .prop("c", [](NpcSceneCameraWidget& w) { return w.c.get(); })
      .method("Enable", [](NpcSceneCameraWidget& w, bool v) { w.Enable(v); });
  using N = NpcCameraWidget;
  // Release is registered twice under one name so that scripts may call it with or without a
  // completion function. The first form wraps the function through Completion, the second passes
  // nullptr. ReleaseRes belongs to the class and needs no instance.
  b.cls<N, engine::Behaviour>("NpcCameraWidget")
      .sprop("Instance", [] { return N::Instance(); })
      .prop("c", [](N& w) { return w.c.get(); })
      .prop("Offize", &N::Offize)
      .prop("hasTarget", [](N& w) { return w.hasTarget(); })
      .method("Enable", [](N& w, bool v) { w.Enable(v); })
      .method("Release", [](N& w, lua::Function<void()> fn) { w.Release(Completion(std::move(fn))); })
      .method("Release", [](N& w) { w.Release(nullptr); })
      .method("Dispose", [](N& w) { w.Dispose(); })
      .fn("ReleaseRes", [] { N::ReleaseRes(); });
}

// Nothing in the system creates the follow camera: scenes carry it and scripts find it by name
// through the reflection module.
void RegisterFollow(lua::Binder& b) {
  using G = GameCameraWidget;
  // The two Default values are returned by value, so a script that changes the result leaves the
  // class default as it was. SetLookAt takes point, rotation, offset, but FaceTo takes point,
  // offset, rotation; all are Vector3, so a mix-up is not caught by type.
  b.reflect<G, engine::Behaviour>("GameCameraWidget")
      .sprop("Instance", [] { return G::Instance(); })
      .sprop("DefaultTargetOffset", [] { return G::DefaultTargetOffset; })
      .sprop("DefaultCameraDamping", [] { return G::DefaultCameraDamping; })
      .prop("m_cameraDamping", &G::m_cameraDamping)
      .prop("m_curTargetOffset", &G::m_curTargetOffset)
      .prop("m_targetOffset", &G::m_targetOffset)
      .method("SetTargetObj", [](G& g, engine::Transform* t, const Vector3& rot, const Vector3& off,
                                 bool imm) { g.SetTargetObj(t, rot, off, imm); })
      .method("SetLookAt",
              [](G& g, const Vector3& p, const Vector3& rot, const Vector3& off) { g.SetLookAt(p, rot, off); })
      .method("FaceTo", [](G& g, const Vector3& p, const Vector3& off, const Vector3& rot) { g.FaceTo(p, off, rot); })
      .method("PlayChangeOffset", [](G& g, const Vector3& c, float t, float k) { g.PlayChangeOffset(c, t, k); })
      .method("PlayChangeOffsetImm", [](G& g, const Vector3& c) { g.PlayChangeOffsetImm(c); })
      .method("ShakeY", [](G& g) { g.ShakeY(); })
      .method("ShaleAny", [](G& g, float t) { g.ShaleAny(t); })
      .method("PlayCameraShake", [](G& g, ShakeDir d, float a, float f, float t) { g.PlayCameraShake(d, a, f, t); })
      .method("Hide", [](G& g) { g.Hide(); })
      .method("Show", [](G& g) { g.Show(); });
}

}  // namespace

// The enumerations are registered ahead of the classes whose properties and methods use them, such
// as HandlerType and PlayCameraShake.
void RegisterCameraBindings(lua::Binder& b) {
  RegisterEnums(b);
  RegisterPlayerCamera(b);
  RegisterShake(b);
  RegisterCloseUp(b);
  RegisterFollow(b);
}
