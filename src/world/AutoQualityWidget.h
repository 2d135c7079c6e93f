#pragma once
// AutoQualityWidget: a frame-rate watcher that switches the projected shadow off while the
// frame rate is low. It counts frames in windows of `updateInterval` seconds of real time; at
// the end of a window the rate is frames / elapsed seconds, and every frame the shadow is
// switched on at 20 frames per second or more and off below (only when a shadow widget exists).
#include <cstdint>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"

namespace KivWorld {

class AutoQualityWidget : public engine::Behaviour {
 public:
  static constexpr const char* kObjectName = "AutoQualityWidget";
  static constexpr float kShadowFps = 20.0f;

  // Creates an object "AutoQualityWidget" with the watcher, kept across scene loads.
  static AutoQualityWidget* Create();

  float updateInterval = 1.0f;
  double lastInterval = 0.0;
  int32_t frames = 0;
  float currFPS = 0.0f;

  void Start() override;
  void Update() override;
};

ENGINE_COMPONENT(AutoQualityWidget)

}  // namespace KivWorld
