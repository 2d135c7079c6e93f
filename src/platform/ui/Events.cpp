/*
 * Turns touches, mouse input and direct calls into pointer events on game objects. Both the
 * per-frame Process and the static calls such as PointerDown go through Feed, which updates one
 * pointer's record, raycasts once and then handles press, release, hover and drag in a fixed
 * order. The records, the selection and the list of enabled systems are shared by all event
 * systems and last between frames, which is how clicks, hovers and drags are recognised. Handlers
 * may destroy objects, so targets are held as handles and looked up again after calls.
 */
#include "platform/ui/Events.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <sstream>

#include "platform/engine/Input.h"
#include "platform/engine/Time.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PhysicsRaycaster.h"

namespace engine::ui {

namespace {

struct State {
  std::list<PointerEventData> pointers;  // stable addresses while handlers run
  std::vector<int32_t> held;             // mouse pointers pressed through the direct API
  Handle<GameObject> selected;
  // The last live entry is the current system.
  std::vector<Handle<EventSystem>> systems;  // enabled, in the order they were switched on
};
State& S() {
  static State s;
  return s;
}

// Drag events take a fresh number at the beginning, at each move and at the end, so successive
// ones can be told apart.
int64_t NextEventId() {
  static int64_t next = 0;
  return ++next;
}

// `created` tells Feed that the record has no earlier position to measure a movement from.
PointerEventData& PointerData(int32_t id, bool& created) {
  auto& ps = S().pointers;
  for (auto& p : ps) {
    if (p.pointerId == id) {
      created = false;
      return p;
    }
  }
  created = true;
  ps.emplace_back();
  ps.back().pointerId = id;
  return ps.back();
}

void RemovePointer(int32_t id) {
  std::erase_if(S().pointers, [id](const PointerEventData& p) { return p.pointerId == id; });
}

float Threshold() {
  EventSystem* es = EventSystem::current();
  return static_cast<float>(es != nullptr ? es->pixelDragThreshold() : EventSystem::kDefaultDragThreshold);
}

const char* NameOf(const Handle<GameObject>& h) {
  GameObject* g = h.get();
  return g != nullptr ? g->name().c_str() : "Null";
}

// Returns the nearest ancestor of `a` that is also `b` or one of its ancestors. An object counts
// as its own ancestor: a panel and a button inside it give the panel.
GameObject* FindCommonRoot(GameObject* a, GameObject* b) {
  if (a == nullptr || b == nullptr) return nullptr;
  for (GameObject* x = a; x != nullptr; x = x->parentObject()) {
    for (GameObject* y = b; y != nullptr; y = y->parentObject()) {
      if (x == y) return x;
    }
  }
  return nullptr;
}

// Sends exits up from the old target and enters up from the new one, both stopping below their
// common root. Moving from button A to its sibling B under panel P exits A and enters B, while P
// hears nothing.
void HandlePointerExitAndEnter(PointerEventData& e, GameObject* newEnter) {
  if (newEnter == nullptr || e.pointerEnter.get() == nullptr) {
    // With no new target, or with the old one gone, there is no path to compare, so everything
    // recorded as hovered is exited. The list is moved out first so that a handler changing it
    // cannot disturb the loop.
    std::vector<Handle<GameObject>> hovered = std::move(e.hovered);
    e.hovered.clear();
    for (auto& h : hovered) {
      EventSystem::Execute<IPointerExitHandler>(h.get(), [&](IPointerExitHandler& x) { x.OnPointerExit(e); });
    }
    if (newEnter == nullptr) {
      e.pointerEnter = nullptr;
      return;
    }
  }
  if (e.pointerEnter.get() == newEnter) return;
  GameObject* commonRoot = FindCommonRoot(e.pointerEnter.get(), newEnter);
  if (GameObject* old = e.pointerEnter.get()) {
    for (GameObject* g = old; g != nullptr && g != commonRoot; g = g->parentObject()) {
      Handle<GameObject> keep(g);
      EventSystem::Execute<IPointerExitHandler>(g, [&](IPointerExitHandler& x) { x.OnPointerExit(e); });
      std::erase_if(e.hovered, [g](const Handle<GameObject>& h) { return h.get() == g || !h; });
      // The exit handler may have destroyed this object, and the loop step would then read its
      // parent from a dead object.
      if (!keep) break;
    }
  }
  e.pointerEnter = newEnter;
  // The chain is gathered before any handler runs, so a handler that moves objects in the
  // hierarchy does not change who is entered.
  std::vector<GameObject*> chain;
  for (GameObject* g = newEnter; g != nullptr && g != commonRoot; g = g->parentObject()) chain.push_back(g);
  for (GameObject* g : chain) {
    if (!IsAlive(g)) continue;
    EventSystem::Execute<IPointerEnterHandler>(g, [&](IPointerEnterHandler& x) { x.OnPointerEnter(e); });
    // Recorded whether or not the object has an enter handler, as the exits on leaving everything
    // are sent from this list.
    e.hovered.emplace_back(g);
  }
}

void Press(PointerEventData& e, GameObject* over) {
  e.eligibleForClick = true;
  e.delta = Vector2(0, 0);
  e.dragging = false;
  e.useDragThreshold = true;
  e.pressPosition = e.position;
  e.pointerPressRaycast = over;
  e.pressEventCamera = e.enterEventCamera;
  // Hover is brought up to date first, so an object gets its enter before its down event.
  if (e.pointerEnter.get() != over) HandlePointerExitAndEnter(e, over);

  GameObject* pressed =
      EventSystem::ExecuteHierarchy<IPointerDownHandler>(over, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
  // An object that handles clicks but not presses still becomes the pressed one; Release needs
  // that to match it as the click target.
  if (pressed == nullptr) pressed = EventSystem::GetEventHandler<IPointerClickHandler>(over);

  float now = Time::unscaledTime();
  // Presses on one object at 1.0, 1.2 and 1.4 seconds count 1, 2, 3; the next at 1.8 starts again
  // at 1, since 0.4 is over the limit. A touch's record is removed on release, so each new tap
  // counts 1.
  if (pressed != nullptr && pressed == e.lastPress.get() && now - e.clickTime < 0.3f) {
    ++e.clickCount;
  } else {
    e.clickCount = 1;
  }
  e.clickTime = now;
  e.pointerPress = pressed;
  e.rawPointerPress = over;
  // A press that finds no handler leaves the selection and the last pressed object as they were.
  if (pressed != nullptr) {
    e.lastPress = pressed;
    S().selected = pressed;
  }

  // Looked up apart from the pressed object, so the two can differ, as with a button inside a
  // draggable panel.
  e.pointerDrag = EventSystem::GetEventHandler<IDragHandler>(over);
  if (GameObject* drag = e.pointerDrag.get()) {
    // A handler can clear useDragThreshold here, since it was set above, and the drag then begins
    // with the first movement.
    EventSystem::Execute<IInitializePotentialDragHandler>(
        drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(e); });
  }
}

// The order is up, then click or drop, then end of drag, so a drop target hears of the drop while
// the drag is still marked as running.
void Release(PointerEventData& e, GameObject* over) {
  GameObject* press = e.pointerPress.get();
  EventSystem::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
  GameObject* clickTarget = EventSystem::GetEventHandler<IPointerClickHandler>(over);
  // A click needs the release to resolve to the pressed object; sliding off it before letting go
  // gives none. A drop is considered only when there is no click.
  if (press != nullptr && press == clickTarget && e.eligibleForClick) {
    EventSystem::Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
  } else if (e.pointerDrag.get() != nullptr && e.dragging) {
    EventSystem::ExecuteHierarchy<IDropHandler>(over, [&](IDropHandler& h) { h.OnDrop(e); });
  }
  e.eligibleForClick = false;
  e.pointerPress = nullptr;
  e.rawPointerPress = nullptr;
  // The handle is read again because a drop handler may have destroyed the dragged object.
  if (e.pointerDrag.get() != nullptr && e.dragging) {
    e.eventId = NextEventId();
    EventSystem::Execute<IEndDragHandler>(e.pointerDrag.get(), [&](IEndDragHandler& h) { h.OnEndDrag(e); });
  }
  e.dragging = false;
  e.pointerDrag = nullptr;
}

void ProcessDrag(PointerEventData& e) {
  GameObject* drag = e.pointerDrag.get();
  if (!e.IsPointerMoving() || drag == nullptr) return;
  if (!e.dragging) {
    float dx = e.position.x - e.pressPosition.x, dy = e.position.y - e.pressPosition.y;
    float t = Threshold();
    // Comparing squares avoids a root. With a threshold of 10, a move of (6, 8) gives 36 + 64 =
    // 100 and just starts the drag. The distance is measured from the press, so slow movement adds
    // up over frames.
    if (!e.useDragThreshold || dx * dx + dy * dy >= t * t) {
      e.dragging = true;
      // A press that turned into a drag is no longer a click.
      e.eligibleForClick = false;
      e.eventId = NextEventId();
      EventSystem::Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
    }
  }
  // The begin handler may have destroyed the target or cleared the drag, so both are tested again.
  if (!e.dragging || e.pointerDrag.get() == nullptr) return;
  // When a panel is dragged by a button inside it, the button gets its up event now and is let go,
  // so Release does not send it a second one.
  if (e.pointerPress.get() != e.pointerDrag.get()) {
    EventSystem::Execute<IPointerUpHandler>(e.pointerPress.get(), [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    e.pointerPress = nullptr;
    e.rawPointerPress = nullptr;
  }
  e.eventId = NextEventId();
  EventSystem::Execute<IDragHandler>(e.pointerDrag.get(), [&](IDragHandler& h) { h.OnDrag(e); });
}

void ProcessScroll(PointerEventData& e, GameObject* over) {
  if (!e.IsScrolling()) return;
  GameObject* target = EventSystem::GetEventHandler<IScrollHandler>(over);
  EventSystem::Execute<IScrollHandler>(target, [&](IScrollHandler& h) { h.OnScroll(e); });
}

// One pointer's event of a frame: moved to `position`, then pressed and/or released.
void Feed(int32_t id, int32_t button, const Vector2& position, bool pressed, bool released, bool exitOnRelease) {
  bool created = false;
  PointerEventData* e = &PointerData(id, created);
  e->button = button;
  // A new record or a press gives no delta, since the jump from an old position is not a drag
  // movement. Otherwise going from (100, 50) to (104, 47) gives (4, -3).
  e->delta = created || pressed ? Vector2(0, 0) : Vector2(position.x - e->position.x, position.y - e->position.y);
  e->position = position;
  e->scrollDelta = Vector2(0, 0);
  GameObject* over = EventSystem::RaycastTop(position);
  e->pointerCurrentRaycast = over;
  if (pressed) Press(*e, over);
  if (released) {
    Release(*e, over);
    // A lifted finger hovers over nothing, so the pointer leaves everything and its record goes.
    // `e` dangles after the removal, hence the immediate return.
    if (exitOnRelease) {
      HandlePointerExitAndEnter(*e, nullptr);
      RemovePointer(id);
      return;
    }
    if (e->pointerEnter.get() != over) HandlePointerExitAndEnter(*e, over);
    return;
  }
  // Hover settles before the drag event, so a drag handler sees the object now under the pointer.
  if (e->pointerEnter.get() != over) HandlePointerExitAndEnter(*e, over);
  ProcessDrag(*e);
}

}  // namespace

std::string PointerEventData::ToString() const {
  std::ostringstream s;
  s << "<b>Position</b>: (" << position.x << ", " << position.y << ")\n";
  s << "<b>delta</b>: (" << delta.x << ", " << delta.y << ")\n";
  s << "<b>eligibleForClick</b>: " << (eligibleForClick ? "True" : "False") << "\n";
  s << "<b>pointerEnter</b>: " << NameOf(pointerEnter) << "\n";
  s << "<b>pointerPress</b>: " << NameOf(pointerPress) << "\n";
  s << "<b>lastPointerPress</b>: " << NameOf(lastPress) << "\n";
  s << "<b>pointerDrag</b>: " << NameOf(pointerDrag) << "\n";
  s << "<b>Use Drag Threshold</b>: " << (useDragThreshold ? "True" : "False") << "\n";
  s << "<b>Current Raycast:</b>\n" << NameOf(pointerCurrentRaycast) << "\n";
  s << "<b>Press Raycast:</b>\n" << NameOf(pointerPressRaycast) << "\n";
  return s.str();
}

// Delegating to the default constructor registers a message handler bound to the copy; only the
// threshold is taken over.
EventSystem::EventSystem(const EventSystem& other) : EventSystem() { pixelDragThreshold_ = other.pixelDragThreshold_; }

EventSystem::EventSystem() {
  // The developer overlay asks for the status text by message.
  RegisterMessage("GetStatusText", [this](const std::any& arg) {
    // The pointer form of any_cast yields null for an argument of another type, so such a message
    // is ignored.
    if (auto* out = std::any_cast<std::string*>(&arg)) {
      if (*out != nullptr) **out = ToString();
    }
  });
}

EventSystem* EventSystem::current() {
  auto& v = S().systems;
  std::erase_if(v, [](const Handle<EventSystem>& h) { return !h; });
  return v.empty() ? nullptr : v.back().get();
}

void EventSystem::OnEnable() {
  auto& v = S().systems;
  // Removing the system's old entry before appending puts it last, so enabling a system makes it
  // the current one.
  std::erase_if(v, [this](const Handle<EventSystem>& h) { return !h || h.get() == this; });
  v.emplace_back(this);
}

void EventSystem::OnDisable() {
  std::erase_if(S().systems, [this](const Handle<EventSystem>& h) { return !h || h.get() == this; });
}

void EventSystem::Update() {
  // Several enabled systems share the same pointer records, so only one may feed them in a frame.
  if (current() == this) Process();
}

void EventSystem::Process() {
  const auto& touches = Input::touches();
  // In a frame with any touch the mouse buttons and the wheel are not read.
  if (!touches.empty()) {
    for (const Touch& t : touches) {
      bool pressed = t.phase == TouchPhase::Began;
      bool released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
      Feed(t.fingerId, PointerEventData::Left, t.position, pressed, released, true);
    }
    return;
  }
  Vector3 m = Input::mousePosition();
  Vector2 pos(m.x, m.y);
  static constexpr int32_t kIds[3] = {PointerEventData::kMouseLeftId, PointerEventData::kMouseRightId,
                                      PointerEventData::kMouseMiddleId};
  for (int32_t b = 0; b < 3; ++b) {
    bool down = Input::GetMouseButtonDown(b), up = Input::GetMouseButtonUp(b);
    // Only the left pointer follows a mouse that no button holds (enter and exit).
    if (b != 0 && !down && !up && !Input::GetMouseButton(b)) continue;
    Feed(kIds[b], b, pos, down, up, false);
  }
  Vector2 wheel = Input::mouseScrollDelta();
  if (wheel.x != 0.0f || wheel.y != 0.0f) {
    bool created = false;
    // The left pointer was fed in the loop above whatever the buttons did, so its raycast result
    // belongs to this frame.
    PointerEventData& e = PointerData(kIds[0], created);
    e.scrollDelta = wheel;
    ProcessScroll(e, e.pointerCurrentRaycast.get());
    // Cleared so that the wheel movement does not linger in the record.
    e.scrollDelta = Vector2(0, 0);
  }
}

bool EventSystem::IsPointerOverGameObject(int32_t pointerId) const {
  const PointerEventData* e = GetPointerData(pointerId);
  return e != nullptr && e->pointerEnter.get() != nullptr;
}

std::string EventSystem::ToString() const {
  std::string s = "<b>Selected:</b>";
  s += NameOf(S().selected);
  s += "\n\n\n";
  // Touches first (in finger order), then the mouse pointers.
  std::vector<const PointerEventData*> order;
  for (const PointerEventData& p : S().pointers) order.push_back(&p);
  std::stable_sort(order.begin(), order.end(), [](const PointerEventData* a, const PointerEventData* b) {
    // Ids -2, 1, -1, 0 come out as 0, 1, -1, -2.
    bool ta = a->pointerId >= 0, tb = b->pointerId >= 0;
    if (ta != tb) return ta;
    return ta ? a->pointerId < b->pointerId : a->pointerId > b->pointerId;
  });
  for (const PointerEventData* p : order) {
    s += "<B>Pointer:</b> " + std::to_string(p->pointerId) + "\n";
    s += p->ToString();
    s += "\n";
  }
  return s;
}

GameObject* EventSystem::RaycastTop(const Vector2& screenPoint) {
  // The UI lies in front of the scene: colliders are asked only where no graphic is hit.
  Graphic* top = GraphicRaycaster::RaycastTop(screenPoint);
  return top == nullptr ? PhysicsRaycaster::RaycastTop(screenPoint) : top->gameObject();
}

void EventSystem::PointerDown(const Vector2& position, int32_t button) {
  // Buttons 0, 1 and 2 map to ids -1, -2 and -3. The same formula turns an id back into its
  // button: -1 - (-3) = 2.
  int32_t id = -1 - std::clamp(button, 0, 2);
  auto& held = S().held;
  if (std::find(held.begin(), held.end(), id) == held.end()) held.push_back(id);
  Feed(id, button, position, true, false, false);
}

void EventSystem::PointerMove(const Vector2& position) {
  Feed(PointerEventData::kMouseLeftId, 0, position, false, false, false);
  // Walks a copy, because handlers may press or release through these same calls.
  std::vector<int32_t> held = S().held;
  for (int32_t id : held) {
    if (id != PointerEventData::kMouseLeftId) Feed(id, -1 - id, position, false, false, false);
  }
}

void EventSystem::PointerUp(const Vector2& position) {
  // Taking the list first lets a handler press again without that press being released here. Every
  // held button goes up, not just the latest.
  std::vector<int32_t> held = std::move(S().held);
  S().held.clear();
  for (int32_t id : held) {
    // The release path sends no drag event, so a plain move brings a running drag to the final
    // position first.
    Feed(id, -1 - id, position, false, false, false);
    Feed(id, -1 - id, position, false, true, false);
  }
}

void EventSystem::Click(const Vector2& position, int32_t button) {
  PointerDown(position, button);
  PointerUp(position);
}

void EventSystem::Scroll(const Vector2& position, const Vector2& scrollDelta) {
  // The move refreshes the raycast that picks the scroll target.
  Feed(PointerEventData::kMouseLeftId, 0, position, false, false, false);
  bool created = false;
  PointerEventData& e = PointerData(PointerEventData::kMouseLeftId, created);
  e.scrollDelta = scrollDelta;
  ProcessScroll(e, e.pointerCurrentRaycast.get());
  e.scrollDelta = Vector2(0, 0);
}

GameObject* EventSystem::currentSelectedGameObject() { return S().selected.get(); }
void EventSystem::SetSelectedGameObject(GameObject* go) { S().selected = go; }

const PointerEventData* EventSystem::GetPointerData(int32_t pointerId) {
  for (const auto& p : S().pointers) {
    if (p.pointerId == pointerId) return &p;
  }
  return nullptr;
}

// Systems that are still enabled drop out too and process no input until OnEnable lists them
// again.
void EventSystem::Reset() {
  S().pointers.clear();
  S().held.clear();
  S().selected = nullptr;
  S().systems.clear();
}

void EventSystem::OnSerialize(FieldWriter& out) const { out.Write("m_DragThreshold", pixelDragThreshold_); }
void EventSystem::OnDeserialize(const FieldReader& in) { in.Read("m_DragThreshold", pixelDragThreshold_); }

}  // namespace engine::ui
