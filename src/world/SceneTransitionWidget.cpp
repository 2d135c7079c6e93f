/*
 * Shows a timed camera effect through a component that removes itself. The static calls create the
 * component, and execute then adds the effect, runs the callback and starts the timer, in that
 * order.
 */
#include "world/SceneTransitionWidget.h"

#include <utility>

#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"

namespace KivWorld {

void SceneTransitionWidget::Transition(Action onComplete) { Transition(kDefaultLength, std::move(onComplete)); }

void SceneTransitionWidget::Transition(float fadeInTimer, Action onComplete) {
  engine::Camera* cam = engine::Camera::main();
  engine::GameObject* go = cam != nullptr ? cam->gameObject() : nullptr;
  if (go == nullptr) {
    if (onComplete) onComplete();
    return;
  }
  go->AddComponent<SceneTransitionWidget>()->execute(fadeInTimer, std::move(onComplete));
}

void SceneTransitionWidget::execute(float fadeInTimer, Action onComplete) {
  _onComplete = std::move(onComplete);
  _wave = gameObject()->AddComponent<IE_Waves2>();
  if (_onComplete) _onComplete();
  // The callback can destroy or disable this widget, so both are tested before a coroutine is
  // started on it.
  if (IsAlive(this) && isActiveAndEnabled()) StartCoroutine(Expire(this, fadeInTimer));
}

engine::Task SceneTransitionWidget::Expire(SceneTransitionWidget* self, float seconds) {
  co_await engine::Seconds{seconds};
  // The effect may be gone before the delay ends, in which case the handle gives null.
  if (IE_Waves2* w = self->_wave.get()) engine::Object::Destroy(w);
  engine::Object::Destroy(self);
}

}  // namespace KivWorld
