#pragma once
// SceneTransitionWidget: the visual scene transition. Transition adds the widget to the main
// camera's object; the widget lays a ring-wave image effect (IE_Waves2, its own defaults) over
// the camera, runs the completion at once (it does not wait for the effect), and after the
// transition's length in seconds of game time destroys the effect and itself. Without a main
// camera the completion runs at once and nothing is shown. Transitions may overlap, each with
// its own widget and effect.
#include <functional>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Handle.h"
#include "world/ImageEffects.h"

namespace KivWorld {

class SceneTransitionWidget : public engine::Behaviour {
 public:
  using Action = std::function<void()>;
  static constexpr float kDefaultLength = 3.0f;

  static void Transition(Action onComplete);
  static void Transition(float fadeInTimer, Action onComplete);
  void execute(float fadeInTimer, Action onComplete);

  IE_Waves2* wave() const { return _wave.get(); }

 private:
  static engine::Task Expire(SceneTransitionWidget* self, float seconds);
  Action _onComplete;
  engine::Handle<IE_Waves2> _wave;
};

ENGINE_COMPONENT(SceneTransitionWidget)

}  // namespace KivWorld
