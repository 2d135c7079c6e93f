#include "world/AppAudioWidget.h"

#include "core/AppLifecycle.h"
#include "platform/engine/GameObject.h"

void AppAudioWidget::initilize() {
  if (_instance || AppLifecycle::IsQuitting()) return;
  auto* go = engine::GameObject::Create(kObjectName);
  engine::Object::DontDestroyOnLoad(go);
  _instance = go->AddComponent<AppAudioWidget>();
}

void AppAudioWidget::Release() {
  if (AppAudioWidget* w = _instance.get()) engine::Object::DestroyImmediate(w->gameObject());
  _instance.reset();
}

void AppAudioWidget::OnDestroy() {
  if (_instance.get() == this) _instance.reset();
}
