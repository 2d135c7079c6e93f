#include "world/PlayerCameraWidget.h"

#include "platform/engine/Object.h"

void PlayerCameraWidget::initilize() {
  _instance = this;
  enable = true;
}

void PlayerCameraWidget::Release() {
  if (PlayerCameraWidget* w = _instance.get()) engine::Object::DestroyImmediate(w);
  _instance.reset();
}

void PlayerCameraWidget::OnDestroy() {
  if (_instance.get() == this) _instance.reset();
}
