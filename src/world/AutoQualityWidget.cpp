/*
 * Measures the frame rate over successive windows of real time and switches the shadow by the
 * latest finished window.
 */
#include "world/AutoQualityWidget.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "world/ShadowWidget.h"

namespace KivWorld {

AutoQualityWidget* AutoQualityWidget::Create() {
  engine::GameObject* go = engine::GameObject::Create(kObjectName);
  engine::Object::DontDestroyOnLoad(go);
  return go->AddComponent<AutoQualityWidget>();
}

void AutoQualityWidget::Start() {
  lastInterval = engine::Time::realtimeSinceStartupAsDouble();
  frames = 0;
}

void AutoQualityWidget::Update() {
  ++frames;
  const double now = engine::Time::realtimeSinceStartupAsDouble();
  if (now > lastInterval + updateInterval) {
    // Dividing by the time that really passed keeps a late window exact: 45 frames in 1.5 seconds
    // give 30.
    currFPS = static_cast<float>(frames / (now - lastInterval));
    frames = 0;
    lastInterval = now;
  }
  if (ShadowWidget* shadow = ShadowWidget::Instance()) shadow->Enable(currFPS >= kShadowFps);
}

}  // namespace KivWorld
