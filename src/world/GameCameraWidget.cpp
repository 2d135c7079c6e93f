/*
 * Holds a camera at an offset from a followed target. The public calls mostly store targets,
 * offsets and timers, and LateUpdate acts on them: it places the camera by shake or by smoothing,
 * then advances a timed offset change, whose result is used on the next frame. m_targetOffset is
 * the resting offset, m_curTargetOffset the one in use.
 */
#include "world/GameCameraWidget.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Mathf.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"

using engine::Quaternion;
using engine::Vector3;

void GameCameraWidget::Awake() {
  _instance = this;
  m_cameraObj = transform();
  m_lookAtType = LookAtType::None;
  m_targetOffset = DefaultTargetOffset;
  m_curTargetOffset = DefaultTargetOffset;
  m_cameraDamping = DefaultCameraDamping;
}

void GameCameraWidget::OnDestroy() {
  // Clears the shared instance only while it is this widget, so one that awoke later stays
  // registered.
  if (_instance.get() == this) _instance.reset();
}

void GameCameraWidget::SetTargetObj(engine::Transform* targetObj, const Vector3& rot, const Vector3& offset,
                                    bool immediately) {
  m_targetOffset = offset;
  m_targetObj = targetObj;
  m_cameraDamping = DefaultCameraDamping;
  engine::Transform* cam = m_cameraObj.get();
  // A null target moves nothing here, and LateUpdate then leaves the camera where it is.
  if (immediately && cam != nullptr && targetObj != nullptr) {
    cam->position(targetObj->position() + m_targetOffset);
    cam->rotation(Quaternion::Euler(rot));
  }
}

void GameCameraWidget::SetLookAt(const Vector3& targetPos, const Vector3& rot, const Vector3& offset) {
  m_targetOffset = offset;
  m_curTargetOffset = offset;
  if (engine::Transform* cam = m_cameraObj.get()) {
    cam->position(targetPos + offset);
    cam->rotation(Quaternion::Euler(rot));
  }
}

void GameCameraWidget::FaceTo(const Vector3& lookAt, const Vector3& offset, const Vector3& rot) {
  m_targetOffset = offset;
  m_curTargetOffset = offset;
  m_lookAtPosition = lookAt;
  m_lookAtType = LookAtType::Point;
  if (engine::Transform* cam = m_cameraObj.get()) cam->rotation(Quaternion::Euler(rot));
}

// Restarts the change from zero; a keepTime of zero or less starts none, since LateUpdate tests
// m_KeepTime first.
void GameCameraWidget::PlayChangeOffset(const Vector3& changeOffset, float changeTime, float keepTime) {
  m_changeOffset = changeOffset;
  m_changeTimeStep = changeTime;
  m_KeepTime = keepTime;
  m_changedTime = 0.0f;
}

void GameCameraWidget::ShakeY() {
  if (engine::Transform* cam = m_cameraObj.get()) _shakePreCachePoint = cam->position();
  PlayCameraShake(ShakeDir::e_shakedir_any, 0.2f, 0.1f, 0.1f);
}

void GameCameraWidget::ShaleAny(float timer) {
  if (engine::Transform* cam = m_cameraObj.get()) _shakePreCachePoint = cam->position();
  PlayCameraShake(ShakeDir::e_shakedir_any, 0.1f, 0.1f, timer);
}

void GameCameraWidget::PlayCameraShake(ShakeDir dir, float Amplitude, float Frequency, float ShakeTime) {
  m_shakeDir = dir;
  m_Amplitude = Amplitude;
  m_Frequency = Frequency;
  m_ShakeTimeLength = ShakeTime;
  m_ShakedTime = 0.0f;
}

void GameCameraWidget::Hide() { gameObject()->SetActive(false); }
void GameCameraWidget::Show() { gameObject()->SetActive(true); }

Vector3 GameCameraWidget::ShakeOffset() {
  // Paused time adds no offset and leaves m_ShakedTime alone, so the shake resumes where it
  // stopped.
  if (engine::Time::timeScale() <= 0.0f) return Vector3::zero();
  m_ShakedTime += engine::Time::deltaTime();
  // Zeroing the length ends the shake: this frame still gets its offset, the next LateUpdate goes
  // back to smoothing.
  if (m_ShakedTime > m_ShakeTimeLength) m_ShakeTimeLength = 0.0f;
  Vector3 offset;
  if (m_shakeDir == ShakeDir::e_shakedir_any) {
    offset = engine::Random::insideUnitSphere() * m_Amplitude;
  } else {
    // m_Frequency counts cycles per second: at 2 and 0.125 s elapsed the sine is 1, the full
    // amplitude.
    const float v = std::sin(m_Frequency * m_ShakedTime * 2.0f * engine::Mathf::PI) * m_Amplitude;
    if (m_shakeDir == ShakeDir::e_shakedir_x) offset = Vector3(v, 0.0f, 0.0f);
    if (m_shakeDir == ShakeDir::e_shakedir_y) offset = Vector3(0.0f, v, 0.0f);
    if (m_shakeDir == ShakeDir::e_shakedir_z) offset = Vector3(0.0f, 0.0f, v);
  }
  engine::Transform* cam = m_cameraObj.get();
  // Turns the offset from the camera's own axes into world axes.
  return cam != nullptr ? cam->rotation() * offset : offset;
}

void GameCameraWidget::LateUpdate() {
  engine::Transform* cam = m_cameraObj.get();
  engine::Transform* target = m_targetObj.get();
  if (target != nullptr && cam != nullptr) {
    m_lookAtTarget = target->position() + m_curTargetOffset;
    if (m_ShakeTimeLength > 0.0f) {
      // Starts from the goal rather than the camera's last position, so shake offsets do not add
      // up.
      cam->position(m_lookAtTarget + ShakeOffset());
    } else {
      cam->position(Vector3::SmoothDamp(cam->position(), m_lookAtTarget, m_cameraVelocity, m_cameraDamping,
                                        engine::Time::deltaTime()));
      if (m_lookAtType == LookAtType::Point) cam->LookAt(m_lookAtPosition);
    }
  }
  if (m_KeepTime > 0.0f) {
    m_changedTime += engine::Time::deltaTime();
    if (m_changedTime <= m_changeTimeStep) {
      // With a change time of 0.2 and a keep time of 1, 0.1 s gives t = 0.5, half the change; past
      // 1 s the offset returns to rest in one step.
      const float t = m_changeTimeStep > 0.0f ? m_changedTime / m_changeTimeStep : 1.0f;
      m_curTargetOffset = Vector3::Lerp(m_targetOffset, m_targetOffset + m_changeOffset, t);
    } else if (m_changedTime > m_KeepTime) {
      m_KeepTime = 0.0f;
      m_curTargetOffset = m_targetOffset;
    }
  }
}
