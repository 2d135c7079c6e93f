#pragma once
// The game object a script-given object stands for.
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"

namespace engine {

// The game object `obj` is or belongs to (a component); null for anything else, for null and for
// a destroyed object.
inline GameObject* GameObjectOf(Object* obj) {
  if (!IsAlive(obj)) return nullptr;
  if (auto* go = dynamic_cast<GameObject*>(obj)) return go;
  if (auto* c = dynamic_cast<Component*>(obj)) return c->gameObject();
  return nullptr;
}

}  // namespace engine
