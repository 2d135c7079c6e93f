#pragma once
// The holder of the app's one audio listener: the object "AudioListener" (kept across scene
// loads), which the global player hangs under "AppAudio". Stopping the listener silences all
// global audio by deactivating "AppAudio"; starting it revives it.
#include "platform/engine/AudioSource.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

class AppAudioListenerWidget : public engine::Behaviour {
 public:
  static constexpr const char* ConstAudioListenerName = "AudioListener";

  // The holder, created on first use.
  static AppAudioListenerWidget* Instance();
  // The holder when there is one; never creates it.
  static AppAudioListenerWidget* Current() { return _instance.get(); }
  // Once: creates the holder; later calls do nothing.
  static void initilize();
  // Destroys the holder's object when there is one and forgets it.
  static void Release();

  // Parents the holder under `obj`, keeping its local placement; nothing for no object.
  void Attach(engine::GameObject* obj);
  // Back to the scene root.
  void UnAttach();
  void StopListener();
  void StartListener();

  engine::AudioListener* Listener() const { return _listener.get(); }

  void Awake() override;
  void OnDestroy() override;

 private:
  static inline engine::Handle<AppAudioListenerWidget> _instance;
  engine::Handle<engine::AudioListener> _listener;
  engine::Handle<engine::Transform> _target;
};
