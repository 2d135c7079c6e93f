#pragma once
// Event lists of the UI controls and the pointer events that reach them.
//
// UnityEvent<Args...> keeps listeners in the order they were added; AddListener answers an id
// for RemoveListener. Invoke calls a snapshot, so listeners may add or remove listeners.
//
// EventSystem routes pointer input to the handlers of the object under the pointer: the
// topmost raycast graphic's object, or the nearest ancestor that handles that event. Tests and
// the input layer drive it with PointerDown / PointerMove / PointerUp (a press and release on
// the same object is a click).
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Vector2.h"

namespace engine::ui {

template <class... Args>
class UnityEvent {
 public:
  using Listener = std::function<void(Args...)>;
  int32_t AddListener(Listener fn) {
    int32_t id = nextId_++;
    listeners_.push_back({id, std::make_shared<Listener>(std::move(fn))});
    return id;
  }
  void RemoveListener(int32_t id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  int32_t GetListenerCount() const { return static_cast<int32_t>(listeners_.size()); }
  void Invoke(Args... args) const {
    if (listeners_.empty()) return;
    std::vector<Entry> snapshot = listeners_;
    for (const Entry& e : snapshot) {
      if (*e.fn) (*e.fn)(args...);
    }
  }

 private:
  struct Entry {
    int32_t id;
    std::shared_ptr<Listener> fn;
  };
  std::vector<Entry> listeners_;
  int32_t nextId_ = 1;
};

struct PointerEventData {
  Vector2 position;
  Vector2 pressPosition;
  Vector2 delta;
  int32_t button = 0;  // 0 left (touch), 1 right, 2 middle
  int32_t clickCount = 0;
  int32_t pointerId = -1;
  bool dragging = false;
  Handle<GameObject> pointerPress;
  Handle<GameObject> pointerEnter;
  Handle<GameObject> pointerDrag;
};

class IPointerDownHandler { public: virtual ~IPointerDownHandler() = default; virtual void OnPointerDown(PointerEventData& e) = 0; };
class IPointerUpHandler { public: virtual ~IPointerUpHandler() = default; virtual void OnPointerUp(PointerEventData& e) = 0; };
class IPointerClickHandler { public: virtual ~IPointerClickHandler() = default; virtual void OnPointerClick(PointerEventData& e) = 0; };
class IPointerEnterHandler { public: virtual ~IPointerEnterHandler() = default; virtual void OnPointerEnter(PointerEventData& e) = 0; };
class IPointerExitHandler { public: virtual ~IPointerExitHandler() = default; virtual void OnPointerExit(PointerEventData& e) = 0; };
class IBeginDragHandler { public: virtual ~IBeginDragHandler() = default; virtual void OnBeginDrag(PointerEventData& e) = 0; };
class IDragHandler { public: virtual ~IDragHandler() = default; virtual void OnDrag(PointerEventData& e) = 0; };
class IEndDragHandler { public: virtual ~IEndDragHandler() = default; virtual void OnEndDrag(PointerEventData& e) = 0; };
class IDropHandler { public: virtual ~IDropHandler() = default; virtual void OnDrop(PointerEventData& e) = 0; };

class EventSystem {
 public:
  // The object under a screen point (topmost raycast graphic), or null.
  static GameObject* RaycastTop(const Vector2& screenPoint);
  // The object or nearest ancestor with an enabled component of handler type H, or null.
  template <class H>
  static GameObject* GetEventHandler(GameObject* go) {
    for (GameObject* g = go; g != nullptr; g = g->parentObject()) {
      for (Component* c : g->GetAllComponents()) {
        if (dynamic_cast<H*>(c) == nullptr) continue;
        auto* b = dynamic_cast<Behaviour*>(c);
        if (b == nullptr || b->isActiveAndEnabled()) return g;
      }
    }
    return nullptr;
  }
  // Calls `fn` on every enabled handler of type H on the object; false when none.
  template <class H, class F>
  static bool Execute(GameObject* go, F&& fn) {
    if (!IsAlive(go)) return false;
    bool any = false;
    for (Component* c : go->GetAllComponents()) {
      auto* h = dynamic_cast<H*>(c);
      if (h == nullptr) continue;
      auto* b = dynamic_cast<Behaviour*>(c);
      if (b != nullptr && !b->isActiveAndEnabled()) continue;
      fn(*h);
      any = true;
    }
    return any;
  }

  // Pointer input (screen pixels, origin at the lower-left corner).
  static void PointerDown(const Vector2& position, int32_t button = 0);
  static void PointerMove(const Vector2& position);
  static void PointerUp(const Vector2& position);
  // Down and up at one point.
  static void Click(const Vector2& position, int32_t button = 0);
  // Pixels a press must move before it becomes a drag.
  static constexpr float kDragThreshold = 10.0f;
  // The object that was last pressed (selected), or null.
  static GameObject* currentSelectedGameObject();
  static void SetSelectedGameObject(GameObject* go);
  static void Reset();
};

}  // namespace engine::ui
