#pragma once
// The base of the UI toolkit's components: a behaviour that hears about its rectangle.
#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace engine::ui {

class UIBehaviour : public Behaviour, public IRectTransformListener {
 public:
  // The object's rect transform; null on an object that has a plain transform.
  RectTransform* rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }
  bool IsActive() const { return isActiveAndEnabled(); }
};

}  // namespace engine::ui
