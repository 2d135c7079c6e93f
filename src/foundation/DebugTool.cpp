/*
 * Keeps console text and debug lines in static state, so both can be collected without a
 * component; the component only draws the text in OnGUI. Log values are joined by LogList and
 * stored through LogString, which limits the list. Debug lines carry their frame number, and
 * DrawBounds and DrawnLines compare it with the current frame to ignore old ones.
 */
#include "foundation/DebugTool.h"

#include "platform/engine/Application.h"
#include "platform/engine/GUI.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace KivUtils {

void DebugTool::CreateInstance() {
  if (mInstance) return;
  engine::GameObject* go = engine::GameObject::Create("Debug");
  mInstance = go->AddComponent<DebugTool>();
  engine::Object::DontDestroyOnLoad(go);
}

void DebugTool::LogString(const std::string& text) {
  // Trimming comes before the push: at 21 lines one is dropped, and the new one brings the count
  // back to 21.
  if (mLines.size() > kMaxLines - 1) mLines.pop_front();
  mLines.push_back(text);
}

void DebugTool::LogList(const KivUtils::LogValues& objs) {
  std::string line;
  for (size_t i = 0; i < objs.size(); ++i) {
    if (i > 0) line += ", ";
    line += objs[i].text();
  }
  LogString(line);
}

void DebugTool::debugRaycast(bool value) {
  // The player is always running here; there is no stopped editor state to refuse in.
  mRayDebug = value;
  if (value) CreateInstance();
}

void DebugTool::DrawBounds(const engine::Bounds& b) {
  // Debug lines exist only in the editor's scene view.
  if (!engine::Application::isEditor()) return;
  const engine::Vector3 mn = b.min(), mx = b.max();
  const float z = b.center.z;
  const int32_t frame = engine::Time::frameCount();
  // Removes only lines of other frames, so two boxes drawn in one frame keep all eight lines.
  std::erase_if(mDebugLines, [frame](const DebugLine& l) { return l.frame != frame; });
  const engine::Color red = engine::Color::red();
  mDebugLines.push_back({{mn.x, mn.y, z}, {mx.x, mn.y, z}, red, frame});
  mDebugLines.push_back({{mn.x, mn.y, z}, {mn.x, mx.y, z}, red, frame});
  mDebugLines.push_back({{mx.x, mn.y, z}, {mx.x, mx.y, z}, red, frame});
  mDebugLines.push_back({{mn.x, mx.y, z}, {mx.x, mx.y, z}, red, frame});
}

std::vector<DebugTool::DebugLine> DebugTool::DrawnLines() {
  std::vector<DebugLine> out;
  const int32_t frame = engine::Time::frameCount();
  for (const auto& l : mDebugLines) {
    // Old lines stay stored until the next DrawBounds, so they are filtered here as well.
    if (l.frame == frame) out.push_back(l);
  }
  return out;
}

void DebugTool::Reset() {
  mRayDebug = false;
  mLines.clear();
  mInstance.reset();
  mIsPrint = true;
  mDebugLines.clear();
}

void DebugTool::OnGUI() {
  if (!mIsPrint) return;
  engine::GUI::BeginPass();
  engine::GUI::contentColor(engine::Color::green());
  for (const auto& line : mLines) engine::GUILayout::Label(line);
}

}  // namespace KivUtils
