#pragma once
// Event lists of the UI controls and the pointer events that reach them.
//
// UnityEvent<Args...> keeps listeners in the order they were added; AddListener answers an id
// for RemoveListener. Invoke calls a snapshot, so listeners may add or remove listeners.
//
// Pointer events. The EventSystem component (the enabled one last switched on is `current`)
// runs its pointer input module in its Update: every touch of the frame is a pointer with the
// finger's id; without touches the mouse is three pointers (-1 left, -2 right, -3 middle) that
// share one position, and its wheel goes to the object under the mouse as a scroll event.
// The object under a pointer is the topmost raycast graphic's object (GraphicRaycaster).
//
// Dispatch: each event is sent to the first object, from the hit object up through its
// ancestors, that has an enabled handler of the event's kind, and there to every such handler.
// A press goes to the down handler, else the click handler becomes the pressed object; the drag
// handler found at the press gets "potential drag" at once and "begin drag" when the pointer
// has moved pixelDragThreshold pixels from the press point (the threshold is skipped when a
// handler clears useDragThreshold). Once a drag begins the press is no longer a click. A release
// sends up to the pressed object, a click when the pointer is still over it, a drop to the
// object under the pointer when dragging, then end drag. Enter and exit go to every object on
// the way between the old and the new object under the pointer, below their common ancestor.
//
// Tests and tools can also drive the mouse pointer directly (PointerDown / PointerMove /
// PointerUp / Click / Scroll), without an EventSystem component.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Vector2.h"
#include "platform/ui/UIBehaviour.h"

namespace engine {
class Camera;
}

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
  // Removes every listener for which `match(listener)` is true (script bindings find their own
  // through std::function::target).
  template <class Match>
  void RemoveListeners(Match match) {
    std::erase_if(listeners_, [&match](const Entry& e) { return match(*e.fn); });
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
  enum InputButton : int32_t { Left = 0, Right = 1, Middle = 2 };
  // Mouse pointers' ids; touches use their finger id.
  static constexpr int32_t kMouseLeftId = -1;
  static constexpr int32_t kMouseRightId = -2;
  static constexpr int32_t kMouseMiddleId = -3;

  Vector2 position;
  Vector2 pressPosition;
  // Movement since the pointer's last event.
  Vector2 delta;
  // Wheel movement of this frame (y: one notch is 1).
  Vector2 scrollDelta;
  int32_t button = Left;  // 0 left (touch), 1 right, 2 middle
  int32_t clickCount = 0;
  float clickTime = 0.0f;
  int32_t pointerId = kMouseLeftId;
  bool dragging = false;
  bool eligibleForClick = false;
  bool useDragThreshold = true;
  bool used = false;
  // A fresh number for each begin-drag, drag and end-drag the event system sends (0 for events
  // made elsewhere), so a handler that is also reached through a wrapper can act once.
  int64_t eventId = 0;
  // The camera of the canvas that took the press (null for screen-space overlay canvases).
  Camera* pressEventCamera = nullptr;
  Camera* enterEventCamera = nullptr;
  Handle<GameObject> pointerPress;
  Handle<GameObject> lastPress;
  Handle<GameObject> rawPointerPress;
  Handle<GameObject> pointerEnter;
  Handle<GameObject> pointerDrag;
  // The object the raycast found this frame, and at the press.
  Handle<GameObject> pointerCurrentRaycast;
  Handle<GameObject> pointerPressRaycast;
  // Objects the pointer is over, the hit object first.
  std::vector<Handle<GameObject>> hovered;

  void Use() { used = true; }
  bool IsPointerMoving() const { return delta.x * delta.x + delta.y * delta.y > 0.0f; }
  bool IsScrolling() const { return scrollDelta.x * scrollDelta.x + scrollDelta.y * scrollDelta.y > 0.0f; }
  // Multi-line description (the event system's status text is made of these).
  std::string ToString() const;
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IPointerEnterHandler {
 public:
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler {
 public:
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& e) = 0;
};
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};
class IDropHandler {
 public:
  virtual ~IDropHandler() = default;
  virtual void OnDrop(PointerEventData& e) = 0;
};
class IScrollHandler {
 public:
  virtual ~IScrollHandler() = default;
  virtual void OnScroll(PointerEventData& e) = 0;
};

class EventSystem : public UIBehaviour {
 public:
  EventSystem();
  EventSystem(const EventSystem& other);

  // The enabled event system switched on last, or null.
  static EventSystem* current();

  // Pixels a press must move before it becomes a drag (the static API and a frame without a
  // current event system use the default).
  static constexpr int32_t kDefaultDragThreshold = 10;
  int32_t pixelDragThreshold() const { return pixelDragThreshold_; }
  void pixelDragThreshold(int32_t v) { pixelDragThreshold_ = v < 0 ? 0 : v; }
  // Whether the pointer (mouse left by default; a touch by its finger id) is over a UI object.
  bool IsPointerOverGameObject(int32_t pointerId = PointerEventData::kMouseLeftId) const;
  // The status text: the selected object, then each live pointer's description (touches first).
  std::string ToString() const;

  // The object under a screen point (topmost raycast graphic), or null.
  static GameObject* RaycastTop(const Vector2& screenPoint);
  // The object or nearest ancestor with an enabled component of handler type H, or null.
  template <class H>
  static GameObject* GetEventHandler(GameObject* go) {
    for (GameObject* g = go; g != nullptr; g = g->parentObject()) {
      if (HasHandler<H>(g)) return g;
    }
    return nullptr;
  }
  template <class H>
  static bool HasHandler(GameObject* go) {
    return IsAlive(go) && go->HasActiveComponent<H>();
  }
  // Calls `fn` on every enabled handler of type H on the object; false when none.
  template <class H, class F>
  static bool Execute(GameObject* go, F&& fn) {
    if (!IsAlive(go)) return false;
    Handle<GameObject> keep(go);
    // The handlers as the object has them now (handlers may add or remove components); a
    // usual object's fit on the stack.
    struct Found {
      Component* c;
      H* h;
    };
    constexpr size_t kInline = 8;
    Found inlineList[kInline];
    std::vector<Found> heapList;
    size_t n = 0;
    go->template ForEachComponent<H>([&](H* h, Component* c) {
      if (n < kInline) {
        inlineList[n] = {c, h};
      } else {
        if (heapList.empty()) heapList.assign(inlineList, inlineList + kInline);
        heapList.push_back({c, h});
      }
      ++n;
      return true;
    });
    const Found* list = n > kInline ? heapList.data() : inlineList;
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
      if (!keep) break;
      // A component an earlier handler destroyed is skipped.
      if (!IsAlive(list[i].c) || !GameObject::IsActiveComponent(list[i].c)) continue;
      fn(*list[i].h);
      any = true;
    }
    return any;
  }
  // Execute on the first object from `go` upward that handles H; that object, or null.
  template <class H, class F>
  static GameObject* ExecuteHierarchy(GameObject* go, F&& fn) {
    GameObject* target = GetEventHandler<H>(go);
    if (target != nullptr) Execute<H>(target, std::forward<F>(fn));
    return target;
  }

  // The mouse pointer driven directly (screen pixels, origin at the lower-left corner).
  static void PointerDown(const Vector2& position, int32_t button = 0);
  static void PointerMove(const Vector2& position);
  static void PointerUp(const Vector2& position);
  // Down and up at one point.
  static void Click(const Vector2& position, int32_t button = 0);
  // A wheel movement at a point.
  static void Scroll(const Vector2& position, const Vector2& scrollDelta);
  static constexpr float kDragThreshold = static_cast<float>(kDefaultDragThreshold);

  // The object that was last pressed (selected), or null.
  static GameObject* currentSelectedGameObject();
  static void SetSelectedGameObject(GameObject* go);
  // The live data of a pointer, or null.
  static const PointerEventData* GetPointerData(int32_t pointerId);
  // Forgets every pointer, the selection and the current system (tests).
  static void Reset();

  // Runs the pointer input module over this frame's input (the current system's Update).
  void Process();

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;

 private:
  int32_t pixelDragThreshold_ = kDefaultDragThreshold;
};
ENGINE_COMPONENT(EventSystem)

}  // namespace engine::ui
