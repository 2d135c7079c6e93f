#include "world/AppAudioListenerWidget.h"

#include "platform/engine/GameObject.h"

void AppAudioListenerWidget::Awake() {
  if (!_instance) _instance = this;
}

void AppAudioListenerWidget::Release() {
  if (AppAudioListenerWidget* w = _instance.get()) engine::Object::DestroyImmediate(w->gameObject());
  _instance.reset();
}

void AppAudioListenerWidget::OnDestroy() {
  if (_instance.get() == this) _instance.reset();
}
