/*
 * Reads the held transform afresh on each call, so one that has gone gives the fallback instead.
 */
#include "effects/EffectTransform.h"

engine::Vector3 EffectTransform::Forward() {
  engine::Transform* t = _transform.get();
  return t != nullptr ? t->forward() : engine::Vector3::forward();
}

engine::GameObject* EffectTransform::ModelObject() {
  engine::Transform* t = _transform.get();
  return t != nullptr ? t->gameObject() : nullptr;
}
