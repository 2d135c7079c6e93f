#pragma once
// The developer error window: in develop builds start-up adds it to the app object and feeds
// LogCallback from the log, so every logged error and exception is queued and shown, oldest
// first, in a red draggable window titled "错误" with a scrolled text area and two buttons:
// "继续" drops the shown entry, "全部取消" empties the queue. Plain log messages go to the
// developer console. The queue holds at most kMaxStack entries; later ones are dropped until
// the user clears some, so a flood of errors cannot grow memory without bound.
#include <ctime>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Rect.h"
#include "platform/engine/Vector2.h"

class TraceFrame : public engine::Behaviour {
 public:
  static inline int Window_Width = 550;
  static inline int Window_Height = 400;
  static inline int Window_Title_Height = 20;
  static inline bool windowSwitch = true;
  static constexpr size_t kMaxStack = 100;
  // Queued error texts (condition + "\n" + stack trace), oldest first.
  static inline std::vector<std::string> stack;

  engine::Vector2 scrollPosition{0.0f, 0.0f};
  engine::Rect windowRect{0.0f, 0.0f, 550.0f, 400.0f};
  std::time_t initialTime = std::time(nullptr);
  float rockonTime = 10.0f;
  float timer = 0.0f;

  // The log listener: errors and exceptions are queued; plain messages go to the developer
  // console; warnings and assertions are ignored.
  static void LogCallback(const std::string& condition, const std::string& stackTrace, engine::LogType type);
  // The two buttons.
  static void RemoveFirst();
  static void Clear() { stack.clear(); }

  void OnGUI() override;

 private:
  void DrawWindow(int32_t id);
};
ENGINE_COMPONENT(TraceFrame)
