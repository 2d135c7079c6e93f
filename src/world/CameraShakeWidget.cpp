/*
 * Shakes the camera object around a cached point for a limited time. The shake calls only store
 * parameters and restart the clock; ShakeStep does the moving, reached from LateUpdate or from the
 * player camera on the same object. m_ShakeTimeLength doubles as the running flag, so zeroing it
 * ends the shake and the following step cleans up.
 */
#include "world/CameraShakeWidget.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Mathf.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "world/PlayerCameraWidget.h"

using engine::Vector3;

void CameraShakeWidget::Awake() {
  if (auto* pcw = gameObject()->GetComponent<PlayerCameraWidget>()) {
    driver_ = pcw;
    pcw->shakeWidget(this);
  }
}

void CameraShakeWidget::CachePosition() { _shakePreCachePoint = transform()->position(); }

void CameraShakeWidget::ShakeY(float Amplitude) {
  CachePosition();
  PlayCameraShake(ShakeDir::e_shakedir_y, Amplitude, 0.1f, 0.1f);
}

void CameraShakeWidget::ShakeZ(float Amplitude) {
  CachePosition();
  PlayCameraShake(ShakeDir::e_shakedir_z, Amplitude, 0.2f, 0.05f);
}

void CameraShakeWidget::ShaKeAny(float timer, float Amplitude, float Frequency) {
  CachePosition();
  PlayCameraShake(ShakeDir::e_shakedir_any, Amplitude, Frequency, timer);
}

void CameraShakeWidget::PlayCameraShake(ShakeDir dir, float Amplitude, float Frequency, float ShakeTime) {
  if (!IsShaking()) CachePosition();
  m_shakeDir = dir;
  m_Amplitude = Amplitude;
  m_Frequency = Frequency;
  m_ShakeTimeLength = ShakeTime;
  m_ShakedTime = 0.0f;
  if (PlayerCameraWidget* pcw = PlayerCameraWidget::Instance()) pcw->shakeLock = true;
}

// Evaluated anew in each LateUpdate, so disabling the player camera hands the stepping back to
// this widget.
bool CameraShakeWidget::Driven() const {
  PlayerCameraWidget* d = driver_.get();
  return d != nullptr && d->isActiveAndEnabled();
}

void CameraShakeWidget::LateUpdate() {
  if (Driven()) return;  // stepped by the player camera after its placement
  ShakeStep();
}

void CameraShakeWidget::ShakeStep() {
  const int32_t frame = engine::Time::frameCount();
  if (steppedFrame_ == frame) return;
  steppedFrame_ = frame;
  engine::Transform* t = transform();
  if (!IsShaking()) {
    // Set by each running step, so the clean-up happens once per shake and an idle widget never
    // moves the object.
    if (restore_) {
      restore_ = false;
      PlayerCameraWidget* d = driver_.get();
      if (d == nullptr || !d->isActiveAndEnabled() || !d->_enable) t->position(_shakePreCachePoint);
    }
    if (PlayerCameraWidget* pcw = PlayerCameraWidget::Instance()) pcw->shakeLock = false;
    return;
  }
  restore_ = true;
  // While time stands still the object rests on the cached point and the clock keeps its value, so
  // the shake carries on afterwards.
  if (engine::Time::timeScale() <= 0.0f) {
    t->position(_shakePreCachePoint);
    return;
  }
  m_ShakedTime += engine::Time::deltaTime();
  if (m_ShakedTime > m_ShakeTimeLength) m_ShakeTimeLength = 0.0f;  // this frame is the last
  Vector3 offset;
  if (m_shakeDir == ShakeDir::e_shakedir_any) {
    offset = engine::Random::insideUnitSphere() * m_Amplitude;
  } else {
    // With ShakeY's frequency 0.1 and 0.05 s elapsed the sine's argument is about 0.031, so the
    // offset is about 3% of m_Amplitude.
    const float v = std::sin(m_Frequency * m_ShakedTime * 2.0f * engine::Mathf::PI) * m_Amplitude;
    switch (m_shakeDir) {
      case ShakeDir::e_shakedir_x: offset = Vector3(v, 0.0f, 0.0f); break;
      case ShakeDir::e_shakedir_y: offset = Vector3(0.0f, v, 0.0f); break;
      default: offset = Vector3(0.0f, 0.0f, v); break;
    }
  }
  // The offset is turned from camera axes into world axes and added to the cached point, not the
  // current one, so offsets do not pile up.
  t->position(_shakePreCachePoint + t->rotation() * offset);
}

void CameraShakeWidget::driver(PlayerCameraWidget* w) { driver_ = w; }
