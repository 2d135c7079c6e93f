#pragma once
// RevolutionEffect: a simple effect whose holder keeps turning about its own up axis, one full
// turn every rotationTime seconds.
#include "effects/SimpleEffect.h"

class RevolutionEffect : public SimpleEffect {
 public:
  float rotationTime = 3.0f;
  void onRoleSpawned(const std::string& url, bool ok, engine::GameObject* obj) override;
  void Update() override;
  void resetRun() override {
    SimpleEffect::resetRun();
    rotationTime = 3.0f;
  }
};
ENGINE_COMPONENT(RevolutionEffect)
