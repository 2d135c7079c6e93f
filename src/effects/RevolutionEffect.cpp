/*
 * Turns the holder by 360 * deltaTime / rotationTime degrees a frame while config and model exist;
 * a zero rotationTime skips the division and the turn.
 */
#include "effects/RevolutionEffect.h"

#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

void RevolutionEffect::onRoleSpawned(const std::string& url, bool ok, engine::GameObject* obj) {
  SimpleEffect::onRoleSpawned(url, ok, obj);
}

void RevolutionEffect::Update() {
  if (!_config || _effectGameObj.get() == nullptr || rotationTime == 0.0f) return;
  transform()->Rotate(engine::Vector3::up(), 360.0f * engine::Time::deltaTime() / rotationTime, engine::Space::Self);
}
