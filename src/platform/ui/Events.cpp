#include "platform/ui/Events.h"

#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Graphic.h"

namespace engine::ui {

namespace {
struct Pointer {
  PointerEventData data;
  bool down = false;
  Handle<GameObject> selected;
};
Pointer& P() {
  static Pointer p;
  return p;
}
}  // namespace

GameObject* EventSystem::RaycastTop(const Vector2& screenPoint) {
  auto hits = GraphicRaycaster::RaycastAll(screenPoint);
  return hits.empty() ? nullptr : hits.front()->gameObject();
}

void EventSystem::PointerDown(const Vector2& position, int32_t button) {
  Pointer& p = P();
  PointerEventData& e = p.data;
  e = PointerEventData{};
  e.position = e.pressPosition = position;
  e.button = button;
  p.down = true;
  GameObject* hit = RaycastTop(position);
  e.pointerEnter = hit;
  GameObject* press = GetEventHandler<IPointerDownHandler>(hit);
  if (press == nullptr) press = GetEventHandler<IPointerClickHandler>(hit);
  e.pointerPress = press;
  e.pointerDrag = GetEventHandler<IDragHandler>(hit);
  p.selected = press;
  Execute<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
}

void EventSystem::PointerMove(const Vector2& position) {
  Pointer& p = P();
  PointerEventData& e = p.data;
  e.delta = Vector2(position.x - e.position.x, position.y - e.position.y);
  e.position = position;
  GameObject* hit = RaycastTop(position);
  if (hit != e.pointerEnter.get()) {
    Execute<IPointerExitHandler>(e.pointerEnter.get(), [&](IPointerExitHandler& h) { h.OnPointerExit(e); });
    e.pointerEnter = hit;
    Execute<IPointerEnterHandler>(GetEventHandler<IPointerEnterHandler>(hit), [&](IPointerEnterHandler& h) { h.OnPointerEnter(e); });
  }
  if (!p.down) return;
  GameObject* drag = e.pointerDrag.get();
  if (drag == nullptr) return;
  if (!e.dragging) {
    Vector2 d(position.x - e.pressPosition.x, position.y - e.pressPosition.y);
    if (d.x * d.x + d.y * d.y < kDragThreshold * kDragThreshold) return;
    e.dragging = true;
    Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
  }
  Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(e); });
}

void EventSystem::PointerUp(const Vector2& position) {
  Pointer& p = P();
  if (!p.down) return;
  PointerMove(position);
  PointerEventData& e = p.data;
  p.down = false;
  GameObject* press = e.pointerPress.get();
  Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
  GameObject* hit = RaycastTop(position);
  GameObject* clickTarget = GetEventHandler<IPointerClickHandler>(hit);
  if (press != nullptr && clickTarget == press && !e.dragging) {
    e.clickCount = 1;
    Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
  }
  if (e.dragging) {
    if (GameObject* drop = GetEventHandler<IDropHandler>(hit)) {
      Execute<IDropHandler>(drop, [&](IDropHandler& h) { h.OnDrop(e); });
    }
    Execute<IEndDragHandler>(e.pointerDrag.get(), [&](IEndDragHandler& h) { h.OnEndDrag(e); });
  }
  e.pointerPress = nullptr;
  e.dragging = false;
}

void EventSystem::Click(const Vector2& position, int32_t button) {
  PointerDown(position, button);
  PointerUp(position);
}

GameObject* EventSystem::currentSelectedGameObject() { return P().selected.get(); }
void EventSystem::SetSelectedGameObject(GameObject* go) { P().selected = go; }
void EventSystem::Reset() { P() = Pointer{}; }

}  // namespace engine::ui
