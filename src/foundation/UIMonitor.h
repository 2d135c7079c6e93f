#pragma once
// UIMonitor: the developer overlay that shows what the UI event system has selected and what
// the first pointer is over, pressing and dragging. A box titled "EventSystem" at the top
// centre of the screen, drawn on every GUI pass of the component on the object "_UIMonitor"
// (which survives scene loads), with the summary of the event system's status text inside.
//
// The event system is the component of type "EventSystem" on "_App/EventSystem". Its status
// text (the UI toolkit's multi-line description of its state) is read through the status
// reader, which the UI toolkit sets; without one, a component that answers the message
// "GetStatusText" with a std::string* argument is asked for it.
#include <functional>
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace KivUtils {

class UIMonitor : public engine::Behaviour {
 public:
  using StatusReader = std::function<std::string(engine::Component& eventSystem)>;

  static constexpr const char* kEventSystemPath = "_App/EventSystem";
  static constexpr const char* kEventSystemType = "EventSystem";
  static constexpr const char* kStatusMessage = "GetStatusText";

  // Creates the object "_UIMonitor" with the monitor unless one exists.
  static void CreateInstance();
  static UIMonitor* Instance() { return _mInstance.get(); }
  static void SetStatusReader(StatusReader reader);

  // Looks the event system up when it is not yet known.
  void init() { initEventSys(); }
  void initEventSys();
  engine::Component* eventSystem() const { return _eventSys.get(); }

  // The summary of a status text: the selected line and a line end, then, when every pointer
  // field has a line, "Pointer:0" and the first pointer's four lines, each with a line end,
  // and one empty line.
  std::string _MatchSelect(const std::string& str);
  const std::string& lastLine() const { return tmp; }

  // Back to the start-up state (no monitor, no reader); for tests.
  static void Reset();

  void OnGUI() override;

 private:
  static inline engine::Handle<UIMonitor> _mInstance;
  engine::Handle<engine::Component> _eventSys;
  std::string tmp;
};

}  // namespace KivUtils
