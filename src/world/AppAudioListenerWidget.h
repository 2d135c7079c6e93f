#pragma once
// The global audio listener, on the "AudioListener" child of "AppAudio".
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

class AppAudioListenerWidget : public engine::Behaviour {
 public:
  // The listener, or null.
  static AppAudioListenerWidget* Instance() { return _instance.get(); }
  // Disposes the listener when it exists (its object goes with it) and forgets it.
  static void Release();

  void Awake() override;
  void OnDestroy() override;

 private:
  static inline engine::Handle<AppAudioListenerWidget> _instance;
};
