#pragma once
// The base of the UI toolkit's components: a behaviour that hears about its rectangle.
#include <utility>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace engine::ui {

// The UI setters' step: stores `value` in `field` when they differ and answers whether it
// did, so the caller marks dirty only what a real change touches:
//   if (SetIfChanged(color_, c)) SetVerticesDirty();
template <class T, class V>
bool SetIfChanged(T& field, V&& value) {
  if (field == value) return false;
  field = std::forward<V>(value);
  return true;
}

class UIBehaviour : public Behaviour, public IRectTransformListener {
 public:
  // The object's rect transform; null on an object that has a plain transform.
  RectTransform* rectTransform() const {
    Transform* t = transform();
    return t != nullptr ? detail::ComponentAs<RectTransform>(t) : nullptr;
  }
  bool IsActive() const { return isActiveAndEnabled(); }
};

}  // namespace engine::ui
