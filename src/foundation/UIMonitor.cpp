/*
 * Draws a box with a short summary of the UI event system's state on each GUI pass. CreateInstance
 * builds the one monitor and looks the event system up; OnGUI then reads the status text through
 * ReadStatus and lets _MatchSelect pick the lines to show. The status reader is shared by the
 * whole process and can be set before or after the monitor exists.
 */
#include "foundation/UIMonitor.h"

#include <algorithm>
#include <array>
#include <vector>

#include "foundation/StringHelper.h"
#include "platform/engine/GUI.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Screen.h"

namespace KivUtils {
namespace {

UIMonitor::StatusReader& Reader() {
  // A local static is built on first use, so a reader can be set even during static initialisation
  // elsewhere.
  static UIMonitor::StatusReader reader;
  return reader;
}

std::string ReadStatus(engine::Component& es) {
  if (const auto& reader = Reader()) return reader(es);
  std::string text;
  // The receiver gets a pointer to the local string and has to fill it before returning; without
  // an answer the text stays empty.
  es.ReceiveMessage(UIMonitor::kStatusMessage, std::any(&text));
  return text;
}

// Takes off one line end, "\n" before "\r", so both "a\r\n" and "a\n" become "a".
std::string StripLineEnd(std::string line) {
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Every match of "<prefix>.*?\r\n" when that form matches anywhere, else of "<prefix>.*?\n",
// caseless, each without its line end.
std::vector<std::string> FieldLines(const std::string& str, const std::string& prefix) {
  // The prefix goes into the pattern unescaped, so it must hold no regex operators that are not
  // meant as such. Without the dot-all option a match cannot run across a "\n", and a last line
  // with no line end is not found.
  auto matches = StringHelper::Matches(str, prefix + ".*?\\r\\n", StringHelper::kCaseless);
  if (matches.empty()) matches = StringHelper::Matches(str, prefix + ".*?\\n", StringHelper::kCaseless);
  std::vector<std::string> out;
  for (const auto& m : matches) out.push_back(StripLineEnd(str.substr(m.start, m.end - m.start)));
  return out;
}

}  // namespace

void UIMonitor::CreateInstance() {
  if (_mInstance) return;
  engine::GameObject* go = engine::GameObject::Create("_UIMonitor");
  UIMonitor* monitor = go->AddComponent<UIMonitor>();
  _mInstance = monitor;
  monitor->initEventSys();
  engine::Object::DontDestroyOnLoad(go);
}

void UIMonitor::SetStatusReader(StatusReader reader) { Reader() = std::move(reader); }

void UIMonitor::initEventSys() {
  if (_eventSys) return;
  engine::GameObject* go = engine::GameObject::Find(kEventSystemPath);
  // The handle stays empty when the object is not found, so a later init() can try again.
  if (go == nullptr) return;
  _eventSys = go->GetComponent(kEventSystemType);
}

std::string UIMonitor::_MatchSelect(const std::string& str) {
  const char* kLineEnd = "\n";
  std::string summary;
  std::vector<std::string> selected = FieldLines(str, "<b>Selected:</b>");
  tmp = selected.empty() ? std::string() : selected.front();
  summary += tmp;
  summary += kLineEnd;

  // The "<b>" put before each name keeps the pointerPress pattern from matching inside a
  // lastPointerPress line.
  static const std::array<const char*, 4> kFields = {"pointerEnter", "pointerPress", "lastPointerPress", "pointerDrag"};
  std::array<std::vector<std::string>, 4> lines;
  size_t n = SIZE_MAX;
  for (size_t i = 0; i < kFields.size(); ++i) {
    lines[i] = FieldLines(str, std::string("<b>") + kFields[i] + "</b>: ");
    if (!lines[i].empty()) tmp = lines[i].back();
    // The smallest count decides: counts of 2, 2, 1 and 2 give 1 and the section is shown, while a
    // single 0 drops it. This is also what makes front() below valid for all four fields.
    n = std::min(n, lines[i].size());
  }
  if (n >= 1) {
    summary += "Pointer:";
    summary += "0";
    summary += kLineEnd;
    for (const auto& field : lines) {
      summary += field.front();
      summary += kLineEnd;
    }
    summary += kLineEnd;
  }
  return summary;
}

void UIMonitor::Reset() {
  _mInstance.reset();
  Reader() = nullptr;
}

void UIMonitor::OnGUI() {
  engine::GUI::BeginPass();
  const float left = static_cast<float>(engine::Screen::width() / 2 - 150);
  engine::GUI::Box({left, 0, 300, 150}, "EventSystem");
  engine::Component* es = _eventSys.get();
  // The box is already drawn by now, so without an event system an empty frame still shows.
  if (es == nullptr) return;
  engine::GUI::contentColor(engine::Color::green());
  engine::GUI::Label({left, 20, 300, 150}, _MatchSelect(ReadStatus(*es)));
}

}  // namespace KivUtils
