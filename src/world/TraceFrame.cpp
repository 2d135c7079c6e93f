/*
 * Collects error texts from the log in a static list and draws the oldest one in a GUI window.
 * LogCallback fills the list, OnGUI draws while it has entries, and the buttons shrink it, so the
 * next entry appears without further state.
 */
#include "world/TraceFrame.h"

#include "foundation/DebugTool.h"
#include "platform/engine/GUI.h"
#include "platform/engine/Screen.h"

void TraceFrame::LogCallback(const std::string& condition, const std::string& stackTrace, engine::LogType type) {
  switch (type) {
    case engine::LogType::Error:
    case engine::LogType::Exception:
      if (stack.size() < kMaxStack) stack.push_back(condition + "\n" + stackTrace);
      break;
    case engine::LogType::Log: KivUtils::DebugTool::Log(condition); break;
    default: break;
  }
}

void TraceFrame::RemoveFirst() {
  if (!stack.empty()) stack.erase(stack.begin());
}

void TraceFrame::OnGUI() {
  if (!windowSwitch || stack.empty()) return;
  engine::GUI::BeginPass();
  engine::GUI::backgroundColor(engine::Color::red());
  // The returned rectangle is stored so that a position changed by the window call carries over to
  // the next pass.
  windowRect = engine::GUI::Window(
      0, windowRect, [this](int32_t id) { DrawWindow(id); }, "错误");
}

void TraceFrame::DrawWindow(int32_t) {
  const float w = static_cast<float>(Window_Width);
  const float top = static_cast<float>(Window_Title_Height);
  const float screenH = static_cast<float>(engine::Screen::height());
  engine::GUILayout::BeginVertical();
  // At width 550 the view is 520 x 340 starting at y 20, and its content is as tall as the screen,
  // so it scrolls on taller screens.
  scrollPosition = engine::GUI::BeginScrollView(engine::Rect(15.0f, top, w - 30.0f, 340.0f), scrollPosition,
                                                engine::Rect(15.0f, top, w - 30.0f, screenH));
  // Calling front() on an empty vector is undefined, so the window body makes its own check.
  if (!stack.empty()) engine::GUI::TextArea(engine::Rect(15.0f, top, w - 40.0f, screenH), stack.front());
  engine::GUI::EndScrollView();
  engine::GUILayout::BeginHorizontal();
  if (engine::GUI::Button(engine::Rect(w - 110.0f, top + 344.0f, 100.0f, 30.0f), "继续")) RemoveFirst();
  if (engine::GUI::Button(engine::Rect(w - 220.0f, top + 344.0f, 100.0f, 30.0f), "全部取消")) Clear();
  engine::GUILayout::EndHorizontal();
  engine::GUILayout::EndVertical();
}
