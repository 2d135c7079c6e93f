/*
 * Counts Update calls in a window that Start opens, and publishes the rate for OnGUI when the
 * window closes.
 */
#include "world/Fps.h"

#include <cstdio>

#include "platform/engine/GUI.h"
#include "platform/engine/Time.h"

void Fps::Start() {
  lastInterval = engine::Time::realtimeSinceStartupAsDouble();
  frames = 0;
}

void Fps::Update() {
  ++frames;
  const double now = engine::Time::realtimeSinceStartupAsDouble();
  if (now > lastInterval + updateInterval) {
    // Divides by the time that really passed, not updateInterval: 31 frames over 0.52 s give 59.6.
    currFPS = static_cast<float>(frames / (now - lastInterval));
    frames = 0;
    lastInterval = now;
  }
}

void Fps::OnGUI() {
  engine::GUI::BeginPass();
  engine::GUILayout::BeginVertical();
  engine::GUI::color(engine::Color::green());
  char text[48];
  std::snprintf(text, sizeof text, "FPS:%.2f", static_cast<double>(currFPS));
  engine::GUILayout::Label(text);
  engine::GUILayout::EndVertical();
}
