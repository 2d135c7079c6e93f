#pragma once
// The player (table) camera component. Instance is set by initilize and cleared by Release.
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

class PlayerCameraWidget : public engine::Behaviour {
 public:
  // While false the camera's per-frame updates do nothing.
  bool enable = false;

  // The live component, or null.
  static PlayerCameraWidget* Instance() { return _instance.get(); }
  // Makes this component Instance and switches the camera on.
  void initilize();
  void SetEnable(bool isEnable) { enable = isEnable; }
  // Disposes the component when it exists and forgets it; its object stays.
  static void Release();

  void OnDestroy() override;

 private:
  static inline engine::Handle<PlayerCameraWidget> _instance;
};
