#pragma once
// GameCameraWidget: a stand-alone follow camera. It moves toward the followed object's position
// plus the offset in use by critically damped smoothing, may look at a fixed point, runs timed
// offset changes (the offset rises to offset + change over the change time and holds until the
// keep time, counted from the start of the change, has passed) and has a shake of its own.
// Scenes carry it; scripts drive it through the reflection module.
#include <cstdint>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector3.h"
#include "world/CameraShakeWidget.h"

class GameCameraWidget : public engine::Behaviour {
 public:
  enum class LookAtType : int32_t { None = 0, Point = 1 };

  static inline const engine::Vector3 DefaultTargetOffset{5.27f, 6.8f, 4.13f};
  static constexpr float DefaultCameraDamping = 0.3f;

  engine::Handle<engine::Transform> m_cameraObj;
  engine::Handle<engine::Transform> m_targetObj;
  engine::Vector3 m_targetOffset;
  engine::Vector3 m_curTargetOffset;
  engine::Vector3 m_cameraVelocity;
  float m_cameraDamping = DefaultCameraDamping;
  engine::Vector3 m_lookAtTarget;
  engine::Vector3 m_lookAtPosition;
  LookAtType m_lookAtType = LookAtType::None;
  engine::Vector3 m_changeOffset;
  float m_changeTimeStep = 0.0f;
  float m_KeepTime = 0.0f;
  float m_changedTime = 0.0f;
  float m_Amplitude = 0.0f;
  ShakeDir m_shakeDir = ShakeDir::e_shakedir_any;
  float m_ShakedTime = 0.0f;
  float m_Frequency = 0.0f;
  float m_ShakeTimeLength = 0.0f;
  engine::Vector3 _shakePreCachePoint;

  static GameCameraWidget* Instance() { return _instance.get(); }

  void SetTargetObj(engine::Transform* targetObj, const engine::Vector3& rot, const engine::Vector3& offset,
                    bool immediately);
  void SetLookAt(const engine::Vector3& targetPos, const engine::Vector3& rot, const engine::Vector3& offset);
  void FaceTo(const engine::Vector3& lookAt, const engine::Vector3& offset, const engine::Vector3& rot);
  void PlayChangeOffset(const engine::Vector3& changeOffset, float changeTime, float keepTime);
  void PlayChangeOffsetImm(const engine::Vector3& changeOffset) { m_changeOffset = changeOffset; }
  void ShakeY();
  void ShaleAny(float timer);
  void PlayCameraShake(ShakeDir dir, float Amplitude, float Frequency, float ShakeTime);
  void Hide();
  void Show();

  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  // One frame of the shake: the world offset to add (zero once time stands still).
  engine::Vector3 ShakeOffset();
  static inline engine::Handle<GameCameraWidget> _instance;
};

ENGINE_COMPONENT(GameCameraWidget)
