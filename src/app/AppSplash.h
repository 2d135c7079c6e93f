#pragma once
// The splash scene's component: on its first frame it schedules the load of the scene
// "launcher" with no delay.
#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"

class AppSplash : public engine::Behaviour {
 public:
  static constexpr const char* kLauncherScene = "launcher";
  void Start() override;
};
ENGINE_COMPONENT(AppSplash)

// A component type with no behaviour of its own; scenes may carry it.
class ProfileUtil : public engine::Behaviour {};
ENGINE_COMPONENT(ProfileUtil)
