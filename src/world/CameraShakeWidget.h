#pragma once
// CameraShakeWidget: a short positional shake of the camera object it sits on (the effects add
// it to the main camera's object and call ShakeY, ShakeZ or ShaKeAny). While a shake runs the
// object stands at the point cached when the shake was asked for plus an offset along the
// camera's own x, y or z axis (a sine of the shake's frequency times its amplitude), or a random
// point inside a sphere of the amplitude; the player camera ignores input meanwhile
// (`shakeLock`), and the lock is cleared in every frame without a shake.
//
// Order within a frame: on an object that also carries the player camera, the shake is stepped
// at the end of the player camera's late step, so it lands on top of that frame's placement; on
// any other object it is stepped in its own late step. Either way it steps once a frame. When a
// shake ends on an object that no enabled player camera places, the object goes back to the
// cached point.
#include <cstdint>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Vector3.h"

class PlayerCameraWidget;

enum class ShakeDir : int32_t { e_shakedir_x = 0, e_shakedir_y = 1, e_shakedir_z = 2, e_shakedir_any = 3 };

class CameraShakeWidget : public engine::Behaviour {
 public:
  float m_Amplitude = 0.0f;
  ShakeDir m_shakeDir = ShakeDir::e_shakedir_x;
  float m_ShakedTime = 0.0f;
  float m_Frequency = 0.0f;
  float m_ShakeTimeLength = 0.0f;  // 0 while no shake runs
  engine::Vector3 _shakePreCachePoint;

  // Caches the position, then shakes along the camera's up axis: frequency 0.1, 0.1 s.
  void ShakeY(float Amplitude);
  // Caches, then along the forward axis: frequency 0.2, 0.05 s.
  void ShakeZ(float Amplitude);
  // Caches, then in random directions within Amplitude for `timer` seconds.
  void ShaKeAny(float timer, float Amplitude, float Frequency);
  // Stores the shake, restarts its clock and sets the player camera's shakeLock (when there is
  // a player camera). The position is cached here only when no shake is running, so a direct
  // call never snaps the camera back to a point cached for an older shake.
  void PlayCameraShake(ShakeDir dir, float Amplitude, float Frequency, float ShakeTime);
  bool IsShaking() const { return m_ShakeTimeLength > 0.0f; }

  // One frame of the shake; a second call within the same frame does nothing.
  void ShakeStep();
  // The player camera that steps this widget (on the same object).
  void driver(PlayerCameraWidget* w);

  void Awake() override;
  void LateUpdate() override;

 private:
  void CachePosition();
  bool Driven() const;
  int32_t steppedFrame_ = -1;
  bool restore_ = false;
  engine::Handle<PlayerCameraWidget> driver_;
};

ENGINE_COMPONENT(CameraShakeWidget)
