#pragma once
// DebugTool: the developer console overlay. A process-wide list of at most 21 text lines,
// drawn in green from the top-left corner of the screen on every GUI pass of the component on
// the object "Debug" (which survives scene loads) while printing is on. Lines can be added
// before the component exists; they show once it is created. Main thread only.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "foundation/ILog.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Bounds.h"
#include "platform/engine/Color.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Vector3.h"

namespace KivUtils {

class DebugTool : public engine::Behaviour {
 public:
  static constexpr size_t kMaxLines = 21;

  // A line drawn by DrawBounds: it shows for one frame, in the editor's scene view only.
  struct DebugLine {
    engine::Vector3 from, to;
    engine::Color color;
    int32_t frame = 0;
  };

  // Creates the object "Debug" with the console unless a console exists.
  static void CreateInstance();
  static DebugTool* Instance() { return mInstance.get(); }
  static void SetDebug(bool isDebug) { mIsPrint = isDebug; }
  static void hideAndShow() { mIsPrint = !mIsPrint; }
  static bool isPrint() { return mIsPrint; }
  // Adds one line; the oldest goes once there are more than 21.
  static void LogString(const std::string& text);
  // The values' texts joined by ", " as one line ("null" for an absent value).
  template <class... Ts>
  static void Log(const Ts&... objs) {
    LogList(KivUtils::LogValues{KivUtils::LogValue(objs)...});
  }
  static void LogList(const KivUtils::LogValues& objs);
  static void Clear() { mLines.clear(); }
  static const std::deque<std::string>& Lines() { return mLines; }

  static bool debugRaycast() { return mRayDebug; }
  static void debugRaycast(bool value);

  // Four red lines around the box's face at the centre's depth.
  static void DrawBounds(const engine::Bounds& b);
  // The lines drawn in the current frame.
  static std::vector<DebugLine> DrawnLines();

  // Back to the start-up state (no lines, printing on, no console); for tests.
  static void Reset();

  void OnGUI() override;

 private:
  static inline bool mRayDebug = false;
  static inline std::deque<std::string> mLines;
  static inline engine::Handle<DebugTool> mInstance;
  static inline bool mIsPrint = true;
  static inline std::vector<DebugLine> mDebugLines;
};

}  // namespace KivUtils
