#pragma once
// UICanvas stacks a UI window at a drawing depth: the window root gets a canvas of its own at
// sorting order `depth` (with a graphic raycaster), and every other canvas inside the window,
// inactive ones included, is renumbered depth + 1, depth + 2, ... in the order of their current
// sorting orders (ties by instance id). A window with n inner canvases always occupies exactly
// depth .. depth + n, however often Get runs, so windows stacked n + 1 apart never share a value.
//
// UICanvasScaler, when it starts, makes the canvas scaler on its object fit the screen width on
// screens narrower than 9:16 portrait and the height otherwise.
#include <cstdint>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"

namespace KivUI {

class UICanvas : public engine::Behaviour {
 public:
  // The window's UICanvas after stacking it at `depth`; null for a missing object.
  static UICanvas* Get(engine::GameObject* obj, int32_t depth);
  // The sorting order the object draws at: its own canvas's, else that of the canvas it draws
  // in (0 when it is in none); -1 for a missing object.
  static int32_t GetSortingOrder(engine::GameObject* obj);

  engine::Canvas* canvas();
  engine::ui::GraphicRaycaster* raycaster();

 private:
  engine::Handle<engine::Canvas> m_canvas;
  engine::Handle<engine::ui::GraphicRaycaster> m_ghray;
};
ENGINE_COMPONENT_NAMED(UICanvas, "UICanvas")

class UICanvasScaler : public engine::Behaviour {
 public:
  // Width over height below this fits the width.
  static constexpr float kNarrowRatio = 0.5625f;

  // The object's UICanvasScaler, added when missing; null for a missing object.
  static UICanvasScaler* Get(engine::GameObject* obj);
  // The match the current screen gives: 0 (fit the width) or 1 (fit the height).
  static float MatchFor(int32_t width, int32_t height);

  void Start() override;
};
ENGINE_COMPONENT_NAMED(UICanvasScaler, "UICanvasScaler")

}  // namespace KivUI
