/*
 * Keeps a focal point on the followed piece and leaves the placing of the camera to the current
 * mode, one of two handlers owned by the widget. initilize must run first: until then there are no
 * modes, so the frame steps and ChangeMode have nothing to act on. Update and LateUpdate drive the
 * mode only while _enable is set, and the shake comes after it. The default focal offset is shared
 * by all instances and outlives them.
 */
#include "world/PlayerCameraWidget.h"

#include <cmath>
#include <memory>

#include "core/LayerHelper.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"
#include "world/CameraHandler.h"
#include "world/CameraShakeWidget.h"

using engine::Quaternion;
using engine::Vector3;

namespace {
// The screen ratio the game's distances are written for (portrait 1080 x 1920 is 0.5625 of it).
constexpr float kScreenRatio = 1.7777778f;

float CurrentScreenRatio() {
  // The casts avoid integer division. A height of 0 gives a value that is not finite, which
  // setDistance checks for.
  return static_cast<float>(engine::Screen::width()) / static_cast<float>(engine::Screen::height());
}
}  // namespace

PlayerCameraWidget::PlayerCameraWidget() : collisionLayers(LayerHelper::Mask(LayerHelper::BlockCameraMask)) {}

// Defined here because the header only declares CameraHandler, and destroying the owned handlers
// needs the full type.
PlayerCameraWidget::~PlayerCameraWidget() = default;

void PlayerCameraWidget::initilize() {
  _instance = this;
  _curScreenRatio = CurrentScreenRatio();
  _enable = true;
  _t = transform();
  _camera = gameObject()->GetComponent<engine::Camera>();
  if (engine::Camera* c = _camera.get()) _masklayer = c->cullingMask();
  // Clearing frees the handlers that current_ may point into, so current_ must be taken again
  // below before anything uses it.
  _handlers.clear();
  _handlers[CameraHandlerType::Free] = std::make_unique<FreeHandler>(this, std::make_unique<CameraFilterHelper>());
  _handlers[CameraHandlerType::Fixed] = std::make_unique<FixedHandler>(this, std::make_unique<CameraFilterHelper>());
  current_ = handler(HandlerType);
  if (current_ != nullptr) current_->Start();
  _focalOffsetY = _defaultFocalOffset ? 1.0f : 0.0f;
  // A shake widget that registered itself earlier through shakeWidget is kept; otherwise one is
  // looked up on this object.
  if (!shake_) shake_ = gameObject()->GetComponent<CameraShakeWidget>();
  if (CameraShakeWidget* s = shake_.get()) s->driver(this);
}

CameraHandler* PlayerCameraWidget::handler(CameraHandlerType type) const {
  // Uses find rather than operator[], which would insert an empty entry for a type without a mode.
  auto it = _handlers.find(type);
  return it == _handlers.end() ? nullptr : it->second.get();
}

engine::Camera* PlayerCameraWidget::getCamera() {
  if (!_camera) _camera = gameObject()->GetComponent<engine::Camera>();
  return _camera.get();
}

bool PlayerCameraWidget::TargetLive() const {
  IPlayerCameraTarget* t = target_.get();
  return t != nullptr && !t->IsDispose();
}

engine::Transform* PlayerCameraWidget::FocalPoint() {
  if (!_focalPoint) {
    engine::GameObject* go = engine::GameObject::Create("focalPoint");
    _focalPoint = go->transform();
    // Only a starting position: it leaves out relativeOffset and _focalOffsetY, which the update
    // methods apply.
    if (TargetLive()) {
      IPlayerCameraTarget* t = target_.get();
      go->transform()->position(t->Position() + t->Rotation() * targetOffset);
    }
  }
  return _focalPoint.get();
}

void PlayerCameraWidget::LookAtTargetImm(IPlayerCameraTarget* t) {
  target_.reset(t);
  // A null piece clears the target and leaves the focal point where it is, but the mode is still
  // told to snap.
  if (t != nullptr) FocalPoint()->position(t->Position() + t->Rotation() * targetOffset);
  if (current_ != nullptr) current_->LookAtTargetImm();
}

void PlayerCameraWidget::LookAtTargetImm() {
  if (target_.get() == nullptr) return;
  UpdateFocalPointImm();
  if (current_ != nullptr) current_->LookAtTargetImm();
}

void PlayerCameraWidget::UpdateFocalPointImm() {
  if (!TargetLive()) return;
  IPlayerCameraTarget* t = target_.get();
  const Quaternion rot = t->Rotation();
  const Vector3 offset = relativeOffset ? rot * targetOffset : targetOffset;
  engine::Transform* focal = FocalPoint();
  // Example: for an upright piece, targetOffset.y of -0.422 and a _focalOffsetY of 1 put the focal
  // point 0.578 above the piece; with 0 it lies 0.422 below.
  focal->position(t->Position() + offset + Vector3::up() * _focalOffsetY);
  focal->rotation(rot);
}

void PlayerCameraWidget::UpdateFocalPoint(Vector3& currentOffset) {
  if (!TargetLive()) return;
  IPlayerCameraTarget* t = target_.get();
  const Quaternion rot = t->Rotation();
  Vector3 offset = relativeOffset ? rot * targetOffset : targetOffset;
  const float dt = engine::Time::deltaTime();
  if (smoothOffset) {
    // Moves the mode's stored offset part of the way each frame: at speed 5 and a frame of 0.02 s
    // it closes a tenth of the gap. The result is written back so the next frame goes on from
    // there.
    offset = Vector3::Lerp(currentOffset, offset, smoothOffsetSpeed * dt);
    currentOffset = offset;
  }
  const Vector3 p = t->Position() + offset + Vector3::up() * _focalOffsetY;
  engine::Transform* focal = FocalPoint();
  if (followType == FollowType::Fixed) {
    focal->position(p);
  } else if (followType == FollowType::Smooth) {
    // A second smoothing on top of the offset's: a frame of 0.02 s covers 8% of the remaining way.
    // The rotation below is taken over at once in either follow type.
    focal->position(Vector3::Lerp(focal->position(), p, dt * 4.0f));
  }
  focal->rotation(rot);
}

void PlayerCameraWidget::UpdateAngle(const engine::Vector2& angle) {
  if (current_ != nullptr) current_->UpdateAngle(angle);
}

void PlayerCameraWidget::setDistance(float dist) {
  float ratio = _curScreenRatio;
  // The recorded ratio is 0 before initilize. The negated comparison also catches NaN, which a
  // plain ratio <= 0 would let through.
  if (!(ratio > 0.0f) || !std::isfinite(ratio)) ratio = CurrentScreenRatio();
  if (!(ratio > 0.0f) || !std::isfinite(ratio)) return;
  // Narrower screens get a longer distance: a dist of 6 stays 6 at 16:9 and becomes 8 at 4:3. The
  // result is not limited to minDistance and maxDistance here.
  const float d = kScreenRatio * dist / ratio;
  if (std::isfinite(d)) distance = d;
}

void PlayerCameraWidget::ChangeMode(CameraHandlerType type) {
  CameraHandler* next = handler(type);
  if (next == nullptr) return;
  if (current_ != nullptr) {
    // The new mode takes over the old one's rotation and distance before Execute, so it starts
    // from the current view. A type without a mode has already returned, leaving the current one
    // running.
    next->oldRotation(current_->oldRotation());
    next->oldDistance(current_->oldDistance());
  }
  HandlerType = type;
  current_ = next;
  next->Execute();
}

void PlayerCameraWidget::cullingLayer(int32_t value, bool isHide) {
  const int32_t bit = LayerHelper::Mask(value);
  // Example: with mask 1011 and bit 0010, hiding gives 1001 and showing again gives 1011. While
  // the widget is off only this stored mask changes, not the camera's.
  _masklayer = isHide ? (_masklayer & ~bit) : (_masklayer | bit);
  if (_enable) {
    if (engine::Camera* c = getCamera()) c->cullingMask(_masklayer);
  }
}

void PlayerCameraWidget::SetDefaultFocalOffset(bool defaultOffset) {
  _defaultFocalOffset = defaultOffset;
  // Applies to the live widget at once; one set up later reads the stored default in initilize.
  if (PlayerCameraWidget* w = _instance.get()) w->_focalOffsetY = defaultOffset ? 1.0f : 0.0f;
}

float PlayerCameraWidget::getAngleCameraWithTarget() {
  IPlayerCameraTarget* t = target_.get();
  if (t == nullptr) return 0.0f;
  return Vector3::Angle(transform()->forward(), t->Forward());
}

void PlayerCameraWidget::Dispose() {
  // The focal point is a separate object, not a child of the camera, so it does not go away with
  // it.
  if (engine::Transform* f = _focalPoint.get()) engine::Object::Destroy(f->gameObject());
  _focalPoint.reset();
  if (gameObject() != nullptr) engine::Object::Destroy(gameObject());
}

void PlayerCameraWidget::Release() {
  if (PlayerCameraWidget* w = _instance.get()) w->Dispose();
  // Cleared here so that Instance() is null at once, without waiting for OnDestroy.
  _instance.reset();
}

void PlayerCameraWidget::shakeWidget(CameraShakeWidget* w) { shake_ = w; }

void PlayerCameraWidget::Update() {
  if (_enable && current_ != nullptr) current_->Update();
}

void PlayerCameraWidget::LateUpdate() {
  if (_enable && current_ != nullptr) current_->LateUpdate();
  // Outside the _enable test, so a shake is still stepped while the modes are off. It must follow
  // the mode's step, which would otherwise overwrite the shake.
  if (CameraShakeWidget* s = shake_.get()) s->ShakeStep();
}

void PlayerCameraWidget::OnDestroy() {
  if (_instance.get() == this) _instance.reset();
}
