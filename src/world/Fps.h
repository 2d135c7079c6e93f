#pragma once
// A frame-rate label for object templates and scenes: counts frames over windows of
// updateInterval seconds of real time and draws "FPS:" with the last rate (two decimals) in
// green on each GUI pass.
#include <cstdint>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"

class Fps : public engine::Behaviour {
 public:
  float updateInterval = 0.5f;
  double lastInterval = 0.0;
  int32_t frames = 0;
  float currFPS = 0.0f;

  void Start() override;
  void Update() override;
  void OnGUI() override;
};
ENGINE_COMPONENT(Fps)
