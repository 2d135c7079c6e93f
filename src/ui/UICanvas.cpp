/*
 * Gives a window root its own canvas and raycaster, renumbers the canvases inside it, and sets the
 * scaler match from the screen shape. UICanvas::Get collects and sorts the inner canvases first,
 * numbers them, and only then fixes the root's own canvas at depth. Both Get methods reuse a
 * component already on the object, so they can be called again.
 */
#include "ui/UICanvas.h"

#include <algorithm>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Screen.h"

namespace KivUI {

engine::Canvas* UICanvas::canvas() {
  if (m_canvas.get() == nullptr) {
    engine::Canvas* c = GetComponent<engine::Canvas>();
    m_canvas = c != nullptr ? c : gameObject()->AddComponent<engine::Canvas>();
  }
  return m_canvas.get();
}

engine::ui::GraphicRaycaster* UICanvas::raycaster() {
  if (m_ghray.get() == nullptr) {
    auto* r = GetComponent<engine::ui::GraphicRaycaster>();
    m_ghray = r != nullptr ? r : gameObject()->AddComponent<engine::ui::GraphicRaycaster>();
  }
  return m_ghray.get();
}

UICanvas* UICanvas::Get(engine::GameObject* obj, int32_t depth) {
  if (!engine::IsAlive(obj)) return nullptr;
  UICanvas* w = obj->GetComponent<UICanvas>();
  if (w == nullptr) w = obj->AddComponent<UICanvas>();
  engine::Canvas* own = obj->GetComponent<engine::Canvas>();
  std::vector<engine::Canvas*> inner;
  for (engine::Canvas* c : obj->GetComponentsInChildren<engine::Canvas>(true)) {
    if (c != own) inner.push_back(c);
  }
  // With depth 10, inner orders 7, 3, 3 become 13, 11, 12, the tie going by instance id. A second
  // run finds them distinct and ascending and gives the same numbers.
  std::stable_sort(inner.begin(), inner.end(), [](engine::Canvas* a, engine::Canvas* b) {
    if (a->sortingOrder() != b->sortingOrder()) return a->sortingOrder() < b->sortingOrder();
    return a->GetInstanceID() < b->GetInstanceID();
  });
  // The window's own canvas takes no number in the walk, so the inner canvases always occupy
  // depth + 1 .. depth + n.
  int32_t order = depth;
  for (engine::Canvas* c : inner) {
    c->overrideSorting(true);
    c->sortingOrder(++order);
  }
  engine::Canvas* mine = w->canvas();
  // Called for its effect: it adds the raycaster when the object has none.
  w->raycaster();
  mine->overrideSorting(true);
  mine->sortingOrder(depth);
  return w;
}

int32_t UICanvas::GetSortingOrder(engine::GameObject* obj) {
  if (!engine::IsAlive(obj)) return -1;
  if (engine::Canvas* own = obj->GetComponent<engine::Canvas>()) return own->sortingOrder();
  engine::Canvas* above = engine::Canvas::Of(obj);
  return above != nullptr ? above->effectiveSortingOrder() : 0;
}

UICanvasScaler* UICanvasScaler::Get(engine::GameObject* obj) {
  if (!engine::IsAlive(obj)) return nullptr;
  UICanvasScaler* w = obj->GetComponent<UICanvasScaler>();
  return w != nullptr ? w : obj->AddComponent<UICanvasScaler>();
}

float UICanvasScaler::MatchFor(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return 1.0f;
  // 1080 x 1920 gives exactly 0.5625, which is not below the limit, so 1; 1080 x 2340 gives about
  // 0.46, so 0.
  const float ratio = static_cast<float>(width) / static_cast<float>(height);
  return ratio < kNarrowRatio ? 0.0f : 1.0f;
}

void UICanvasScaler::Start() {
  auto* scaler = GetComponent<engine::ui::CanvasScaler>();
  if (scaler == nullptr) return;
  scaler->matchWidthOrHeight(MatchFor(engine::Screen::width(), engine::Screen::height()));
}

}  // namespace KivUI
