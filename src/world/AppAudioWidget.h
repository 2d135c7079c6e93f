#pragma once
// The app's global audio player, on the object "AppAudio" that survives scene loads.
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

class AppAudioWidget : public engine::Behaviour {
 public:
  static constexpr const char* kObjectName = "AppAudio";

  // Once: creates "AppAudio" (kept across scene loads) with the player; later calls do nothing.
  static void initilize();
  // Disposes the player when it exists (its object goes with it) and forgets it.
  static void Release();
  // The player, or null.
  static AppAudioWidget* Instance() { return _instance.get(); }

  void OnDestroy() override;

 private:
  static inline engine::Handle<AppAudioWidget> _instance;
};
