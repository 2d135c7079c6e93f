#pragma once
// What the close-up camera shows: a table piece with a world position, a facing and a layer
// change (the piece moves its objects to the close-up layer and back).
#include <cstdint>

#include "platform/engine/Vector3.h"

namespace mj {

class ICloseUpTarget {
 public:
  virtual ~ICloseUpTarget() = default;
  virtual engine::Vector3 Position() = 0;
  virtual engine::Vector3 Forward() = 0;
  virtual void ChangeLayer(int32_t layer) = 0;
};

}  // namespace mj
