/*
 * Keeps a single object that survives scene loads and carries the audio listener, creating it when
 * Instance is first asked for it outside quitting. Awake collects the handles the other methods
 * work on: Attach and UnAttach move the object through _target, while StopListener and
 * StartListener switch the listener, its object and then the global player together.
 */
#include "world/AppAudioListenerWidget.h"

#include "core/AppLifecycle.h"
#include "platform/engine/GameObject.h"
#include "world/AppAudioWidget.h"

AppAudioListenerWidget* AppAudioListenerWidget::Instance() {
  if (!_instance && !AppLifecycle::IsQuitting()) initilize();
  return _instance.get();
}

void AppAudioListenerWidget::initilize() {
  if (_instance) return;
  auto* go = engine::GameObject::Create(ConstAudioListenerName);
  engine::Object::DontDestroyOnLoad(go);
  _instance = go->AddComponent<AppAudioListenerWidget>();
}

void AppAudioListenerWidget::Awake() {
  if (!_instance) _instance = this;
  _target = transform();
  _listener = GetComponent<engine::AudioListener>();
  if (!_listener) _listener = gameObject()->AddComponent<engine::AudioListener>();
}

void AppAudioListenerWidget::Release() {
  if (AppAudioListenerWidget* w = _instance.get()) engine::Object::DestroyImmediate(w->gameObject());
  _instance.reset();
}

void AppAudioListenerWidget::OnDestroy() {
  // A duplicate that is destroyed must leave the registered holder in place, so only the
  // registered one clears _instance.
  if (_instance.get() == this) _instance.reset();
  _listener.reset();
  _target.reset();
}

void AppAudioListenerWidget::Attach(engine::GameObject* obj) {
  if (obj == nullptr || !_target) return;
  _target->SetParent(obj->transform(), false);
}

void AppAudioListenerWidget::UnAttach() {
  if (_target) _target->SetParent(nullptr, false);
}

void AppAudioListenerWidget::StopListener() {
  if (engine::AudioListener* l = _listener.get()) l->enabled(false);
  gameObject()->SetActive(false);
  AppAudioWidget::StopAudioWidget();
}

void AppAudioListenerWidget::StartListener() {
  if (engine::AudioListener* l = _listener.get()) l->enabled(true);
  gameObject()->SetActive(true);
  AppAudioWidget::StartAudioWidget();
}
