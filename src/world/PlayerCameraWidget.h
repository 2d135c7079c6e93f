#pragma once
// PlayerCameraWidget: the main 3D camera of the table scene.
//
// It follows a target piece through a focal point (an object "focalPoint" that does not
// survive scene loads), orbits it at `Angle` (yaw, pitch in degrees) and `distance`, stays in
// front of geometry on `collisionLayers`, and turns drags and pinches (mouse drags and the
// wheel off phones) into orbit and zoom. The modes (CameraHandler.h) read the input in the
// per-frame step and place the camera in the late step, after the pieces have moved; while
// `_enable` is false neither runs. A CameraShakeWidget on the same object is stepped at the end
// of this widget's late step, so a shake always lands on top of the frame's placement.
//
// Instance is set by initilize and cleared by Release (or when the component is destroyed).
#include <cstdint>
#include <map>
#include <memory>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Camera.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "world/CameraTargetRef.h"
#include "world/CameraTypes.h"
#include "world/IPlayerCameraTarget.h"

class CameraHandler;
class CameraShakeWidget;

class PlayerCameraWidget : public engine::Behaviour {
 public:
  PlayerCameraWidget();
  ~PlayerCameraWidget() override;
  PlayerCameraWidget(const PlayerCameraWidget&) = delete;
  PlayerCameraWidget& operator=(const PlayerCameraWidget&) = delete;

  // --- configuration
  CameraHandlerType HandlerType = CameraHandlerType::Free;
  FollowType followType = FollowType::Smooth;
  int32_t collisionLayers;  // the "BlockCameraMask" layer
  engine::Vector2 originRotation{0.0f, 45.0f};
  engine::Vector2 originLookAtRotation{0.0f, 45.0f};
  float originLookAtDistance = 9.0f;
  engine::Vector3 targetOffset{0.0f, -0.422f, 0.0f};
  bool allowRotation = true;
  bool allowZoom = true;
  float touchSensitivity = 0.7f;
  float mobileRotationDelay = 0.0f;
  float minAngle = 10.0f;
  engine::Vector2 Angle{0.0f, 45.0f};
  float maxAngle = 50.0f;
  float zoomSmoothing = 5.0f;
  float mobileZoomSpeed = 0.5f;
  float mobileZoomDeadzone = 7.0f;
  float minDistance = 13.0f;
  float distance = 19.0f;
  float maxDistance = 25.0f;
  float rotationSmoothing = 15.0f;
  bool relativeOffset = true;
  bool smoothOffset = true;
  float smoothOffsetSpeed = 5.0f;
  // Set while a camera shake runs; the modes then ignore input.
  bool shakeLock = false;
  // While false the camera's per-frame and late steps do nothing. The close-up camera and the
  // app facade switch it directly.
  bool _enable = false;

  // The live component, or null.
  static PlayerCameraWidget* Instance() { return _instance.get(); }

  // Makes this the Instance, records the screen ratio, switches the camera on, takes the
  // transform, the camera and its culling mask, builds the Free and Fixed modes and starts the
  // one of HandlerType.
  void initilize();

  // The followed piece while it lives; null otherwise.
  IPlayerCameraTarget* target() const { return target_.get(); }
  void target(IPlayerCameraTarget* t) { target_.reset(t); }
  // Whether the target is set and not disposed.
  bool TargetLive() const;

  // The focal point; created ("focalPoint") when missing and placed on a live target.
  engine::Transform* FocalPoint();
  // Makes `t` the target, puts the focal point on it and snaps the mode to it.
  void LookAtTargetImm(IPlayerCameraTarget* t);
  // With a target: snaps the focal point and the mode to it.
  void LookAtTargetImm();
  void UpdateFocalPointImm();
  // The per-frame focal point update; `currentOffset` is the mode's smoothed offset.
  void UpdateFocalPoint(engine::Vector3& currentOffset);
  void UpdateAngle(const engine::Vector2& angle);
  // `distance` = 1.7777778 × dist / the screen ratio recorded at initilize (the current screen's
  // before initilize); a result that is not finite (a screen of height 0) is ignored.
  void setDistance(float dist);
  void ChangeMode(CameraHandlerType type);
  void SetEnable(bool isEnable) { _enable = isEnable; }
  void autoDisable() { _enable = true; }
  void cullingLayer(int32_t value, bool isHide);
  void RemoveLookAt() { target_.reset(); }
  void UpdateFocalDistance(bool useOffset) { _focalOffsetY = useOffset ? 1.0f : 0.0f; }
  static void SetDefaultFocalOffset(bool defaultOffset);
  float getAngleCameraWithTarget();
  // Destroys the camera's object and the focal point object.
  void Dispose();
  static void Release();

  engine::Camera* getCamera();
  engine::Transform* cameraTransform() const { return _t.get(); }
  CameraHandler* handler() const { return current_; }
  CameraHandler* handler(CameraHandlerType type) const;
  int32_t masklayer() const { return _masklayer; }
  float curScreenRatio() const { return _curScreenRatio; }
  float focalOffsetY() const { return _focalOffsetY; }

  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

  // The shake widget stepped after this widget's late step (set by the shake widget).
  void shakeWidget(CameraShakeWidget* w);

 private:
  static inline engine::Handle<PlayerCameraWidget> _instance;
  static inline bool _defaultFocalOffset = false;

  mj::CameraTargetRef<IPlayerCameraTarget> target_;
  engine::Handle<engine::Transform> _t;
  engine::Handle<engine::Camera> _camera;
  int32_t _masklayer = -1;
  std::map<CameraHandlerType, std::unique_ptr<CameraHandler>> _handlers;
  CameraHandler* current_ = nullptr;
  engine::Handle<engine::Transform> _focalPoint;
  float _curScreenRatio = 0.0f;
  float _focalOffsetY = 0.0f;
  engine::Handle<CameraShakeWidget> shake_;
};

ENGINE_COMPONENT(PlayerCameraWidget)
