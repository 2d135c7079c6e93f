#pragma once
// A component that decides whether its object and the objects below it take a pointer hit at
// a screen point. A graphic's hit test asks every enabled filter on its object and on its
// ancestors (up to and including the nearest canvas that overrides sorting); one refusal
// turns the hit down.
#include "platform/engine/Vector2.h"

namespace engine {
class Camera;
}

namespace engine::ui {

class ICanvasRaycastFilter {
 public:
  virtual ~ICanvasRaycastFilter() = default;
  virtual bool IsRaycastLocationValid(const Vector2& screenPoint, Camera* eventCamera) const = 0;
};

}  // namespace engine::ui
