#pragma once
// What the player camera follows: a world position, the target's facing and rotation, and
// whether the target has gone (the camera then stops following it).
#include "platform/engine/Quaternion.h"
#include "platform/engine/Vector3.h"

class IPlayerCameraTarget {
 public:
  virtual ~IPlayerCameraTarget() = default;
  virtual engine::Vector3 Forward() = 0;
  virtual engine::Vector3 Position() = 0;
  virtual engine::Quaternion Rotation() = 0;
  virtual bool IsDispose() = 0;
};
