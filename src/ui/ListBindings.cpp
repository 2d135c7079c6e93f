/*
 * Publishes the UI's listener, raycast and list classes to Lua under their script names. Script
 * functions pass through Guarded on their way in, so an error is contained in the callback that
 * raised it. Pointer events cross the border by value: ToEvent wraps a script function for a
 * native slot that takes a reference, and FromEvent does the reverse when a script reads the slot.
 * The register functions keep no state and only describe classes to the binder; a base class from
 * this group is declared before the classes that name it.
 */
#include "ui/ListBindings.h"

#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "ui/EventListener.h"
#include "ui/InfiniteScroll.h"
#include "ui/KivBaseGrid.h"
#include "ui/KivLoopScrollRect.h"
#include "ui/LoopScrollRect.h"
#include "ui/RaycastFilters.h"
#include "ui/SortScroll.h"
#include "ui/WidgetBindingParts.h"

namespace {

using namespace KivUI;
using engine::GameObject;
using engine::ui::PointerEventData;

// A script callback: an error it raises is logged, and the pointer event or list goes on.
template <class... A>
std::function<void(A...)> Guarded(std::function<void(A...)> fn, const char* what) {
  // The argument what identifies the callback in the log, so each slot should pass its own text: a
  // failing click handler is reported with EventListener.onClick.
  return widget_bindings::Guarded(std::move(fn), what, " error: ");
}

using LuaEvent = std::function<void(PointerEventData)>;

// An event callback slot of a listener as a Lua property.
std::function<void(PointerEventData&)> ToEvent(LuaEvent fn, const char* what) {
  auto g = Guarded(std::move(fn), what);
  // An empty script function has to empty the native slot. Without this test the slot would hold a
  // wrapper round an empty function and count as set.
  if (!g) return {};
  return [g](PointerEventData& e) { g(e); };
}
LuaEvent FromEvent(const std::function<void(PointerEventData&)>& fn) {
  if (!fn) return {};
  // The result holds a copy of the slot's function as it is now; replacing the slot later does not
  // affect it. It is a new wrapper each time, so writing back a value that was read adds another
  // layer around it.
  return [fn](PointerEventData e) { fn(e); };
}

// The argument name is used three ways: as the script property, as the member of Cls and as part
// of the log text. EVENT_PROP(EventListener, onDown) yields the property onDown and the text
// EventListener.onDown. It expands to a prop call, so it must follow a dot in a cls chain.
#define EVENT_PROP(Cls, name)                          \
  prop(                                                \
      #name, [](Cls& l) { return FromEvent(l.name); }, \
      [](Cls& l, LuaEvent fn) { l.name = ToEvent(std::move(fn), #Cls "." #name); })

void RegisterListeners(lua::Binder& b) {
  // The values after a lambda are defaults for the trailing arguments: Get can be called with the
  // object alone, and setAudioName fills in 1 for its number. The eventData property hands over a
  // pointer to the listener's own event, or null when it holds none, so the pointer is good only
  // while the listener keeps that event.
  b.cls<EventListener, engine::Behaviour>("KivUI.EventListener")
      .fn(
          "Get",
          [](GameObject* go, int64_t i, float f, std::string s) { return EventListener::Get(go, i, f, std::move(s)); },
          int64_t{0}, 0.0f, std::string())
      .method("setCooldown", [](EventListener& l, float c) { l.setCooldown(c); })
      .method("enableClickAni", [](EventListener& l, bool on) { l.enableClickAni(on); })
      .method(
          "setAudioName", [](EventListener& l, std::string n, float v) { l.setAudioName(std::move(n), v); }, 1.0f)
      .method("Dispose", [](EventListener& l) { l.Dispose(); })
      .method("OnHoldDown", [](EventListener& l, float x, float y) { l.OnHoldDown(x, y); })
      .prop(
          "onClick", [](EventListener& l) -> std::function<void(EventListener*)> { return l.onClick; },
          [](EventListener& l, std::function<void(EventListener*)> fn) {
            // Takes the listener instead of an event, so it needs Guarded but not ToEvent; the
            // script reads intValue and the like from the argument.
            l.onClick = Guarded(std::move(fn), "EventListener.onClick");
          })
      .prop(
          "onRepeat", [](EventListener& l) -> std::function<void(EventListener*)> { return l.onRepeat; },
          [](EventListener& l, std::function<void(EventListener*)> fn) {
            l.onRepeat = Guarded(std::move(fn), "EventListener.onRepeat");
          })
      .EVENT_PROP(EventListener, onDown)
      .EVENT_PROP(EventListener, onEnter)
      .EVENT_PROP(EventListener, onExit)
      .EVENT_PROP(EventListener, onUp)
      .prop("intValue", &EventListener::intValue)
      .prop("floatValue", &EventListener::floatValue)
      .prop("stringValue", &EventListener::stringValue)
      .prop("eventData", [](EventListener& l) -> PointerEventData* { return l.eventData ? &*l.eventData : nullptr; });

  // Follows the pattern of EventListener, with further slots for the phases of a long press.
  // durationThreshold is bound as a member pointer, so a script writes the field directly, with no
  // range check here.
  b.cls<LongPressEventListener, engine::Behaviour>("KivUI.LongPressEventListener")
      .fn(
          "Get",
          [](GameObject* go, int64_t i, float f, std::string s) {
            return LongPressEventListener::Get(go, i, f, std::move(s));
          },
          int64_t{0}, 0.0f, std::string())
      .method("setCooldown", [](LongPressEventListener& l, float c) { l.setCooldown(c); })
      .method("setPressMoveDistance", [](LongPressEventListener& l, float d) { l.setPressMoveDistance(d); })
      .method("enableClickAni", [](LongPressEventListener& l, bool on) { l.enableClickAni(on); })
      .prop(
          "onClick",
          [](LongPressEventListener& l) -> std::function<void(LongPressEventListener*)> { return l.onClick; },
          [](LongPressEventListener& l, std::function<void(LongPressEventListener*)> fn) {
            l.onClick = Guarded(std::move(fn), "LongPressEventListener.onClick");
          })
      .EVENT_PROP(LongPressEventListener, onDown)
      .EVENT_PROP(LongPressEventListener, onDrag)
      .EVENT_PROP(LongPressEventListener, onEnter)
      .EVENT_PROP(LongPressEventListener, onExit)
      .EVENT_PROP(LongPressEventListener, onUp)
      .EVENT_PROP(LongPressEventListener, onLongPress)
      .EVENT_PROP(LongPressEventListener, onLongPressEnd)
      .EVENT_PROP(LongPressEventListener, onLongPressMove)
      .prop("durationThreshold", &LongPressEventListener::durationThreshold)
      .prop("intValue", &LongPressEventListener::intValue)
      .prop("floatValue", &LongPressEventListener::floatValue)
      .prop("stringValue", &LongPressEventListener::stringValue)
      .prop("eventData",
            [](LongPressEventListener& l) -> PointerEventData* { return l.eventData ? &*l.eventData : nullptr; });

  // Carries no eventData property: a script gets the drag event only as the argument of its
  // callback, as a copy.
  b.cls<DragEventListener, engine::Behaviour>("KivUI.DragEventListener")
      .fn(
          "Get",
          [](GameObject* go, int64_t i, float f, std::string s) {
            return DragEventListener::Get(go, i, f, std::move(s));
          },
          int64_t{0}, 0.0f, std::string())
      .EVENT_PROP(DragEventListener, onBeginDrag)
      .EVENT_PROP(DragEventListener, onDrag)
      .EVENT_PROP(DragEventListener, onEndDrag)
      .EVENT_PROP(DragEventListener, onDrop)
      .prop("intValue", &DragEventListener::intValue)
      .prop("floatValue", &DragEventListener::floatValue)
      .prop("stringValue", &DragEventListener::stringValue);
}

void RegisterRaycast(lua::Binder& b) {
  using KivUI::Raycast::KivCanDragAndClick;
  using KivUI::Raycast::KivIgnoreRaycast;
  // A component on an object, so scripts obtain it through Get; no constructor is bound, unlike
  // for the two wrappers that follow.
  b.cls<IgnoreRaycast, engine::Behaviour>("KivUI.IgnoreRaycast")
      .fn("Get", [](GameObject* go) { return IgnoreRaycast::Get(go); })
      .method("Release", [](IgnoreRaycast& r) { r.Release(); });
  b.cls<KivCanDragAndClick>("KivUI.Raycast.KivCanDragAndClick")
      .ctor<>()
      .fn("Get", [](GameObject* go) { return KivCanDragAndClick::Get(go); })
      .method("Release", [](KivCanDragAndClick& w) { w.Release(); });
  // Get and _raycast are cast to IgnoreRaycast so that scripts receive the class registered above,
  // with its Release. If the object behind them is of another type, the cast gives null. _raycast
  // has no setter, so scripts can only read it.
  b.cls<KivIgnoreRaycast>("KivUI.Raycast.KivIgnoreRaycast")
      .ctor<>()
      .fn("Get", [](GameObject* go) { return dynamic_cast<IgnoreRaycast*>(KivIgnoreRaycast::Get(go)); })
      .method("Init", [](KivIgnoreRaycast& w, GameObject* go) { w.Init(go); })
      .method("Release", [](KivIgnoreRaycast& w) { w.Release(); })
      .prop("_raycast", [](KivIgnoreRaycast& w) { return dynamic_cast<IgnoreRaycast*>(w._raycast); });
}

// One description serves the vertical and the horizontal list, so W must offer all the members
// named here with matching arguments; a member missing from one of them stops the build. The
// script names, Initilize among them, are what scripts call and have to stay as spelled.
template <class W>
void RegisterLoopList(lua::Binder& b, const char* name) {
  b.cls<W, engine::Behaviour>(name)
      .fn("Create", [](GameObject* root) { return W::Create(root); })
      .method("Initilize",
              [](W& w, std::function<void(GameObject*, int32_t)> onInstance,
                 std::function<void(int32_t, int32_t)> onRender) {
                // The instance callback gets an object and a number, the render callback two
                // numbers. The log text is the same for both list directions, so it does not tell
                // which of them failed.
                w.Initilize(Guarded(std::move(onInstance), "KivLoopScrollRect instance callback"),
                            Guarded(std::move(onRender), "KivLoopScrollRect render callback"));
              })
      .method("IsEnd", [](W& w) { return w.IsEnd(); })
      .method("IsFullFill", [](W& w) { return w.IsFullFill(); })
      .method("MoveTop", [](W& w) { w.MoveTop(); })
      .method("MoveEnd", [](W& w) { w.MoveEnd(); })
      .method("Scroll", [](W& w, int32_t i) { w.Scroll(i); })
      .method("UpdateItemCount", [](W& w, int32_t n) { w.UpdateItemCount(n); })
      .method(
          "Refresh", [](W& w, bool force) { w.Refresh(force); }, false)
      .method(
          "Fill", [](W& w, int32_t start) { w.Fill(start); }, int32_t{0})
      .method("Clear", [](W& w) { w.Clear(); })
      .method("SetMovementType", [](W& w, int32_t t) { w.SetMovementType(t); })
      .method("Dispose", [](W& w) { w.Dispose(); });
}

// The list component itself, for scripts that build a list the way a UI template does.
void RegisterLoopGrid(lua::Binder& b) {
  using ::Ext::UI::LoopGrid::LoopHorizontalScrollRect;
  using ::Ext::UI::LoopGrid::LoopScrollRect;
  using ::Ext::UI::LoopGrid::LoopVerticalScrollRect;
  // Accessor pairs such as horizontal share one name, so a plain member pointer would not say
  // which one is meant; the lambdas settle it. content and viewRect appear as Transform but are
  // set as RectTransform: a plain Transform fails the cast and is passed on as null. velocity,
  // totalCount, itemTypeStart and itemTypeEnd have no setter, so a script can watch them but not
  // assign them.
  b.cls<LoopScrollRect, engine::Behaviour>("Ext.UI.LoopGrid.LoopScrollRect")
      .prop(
          "itemTemplate", [](LoopScrollRect& l) { return l.itemTemplate.get(); },
          [](LoopScrollRect& l, GameObject* go) { l.itemTemplate = go; })
      .prop(
          "cachePool", [](LoopScrollRect& l) { return l.m_cachePool.get(); },
          [](LoopScrollRect& l, engine::Transform* t) { l.m_cachePool = t; })
      .prop(
          "content", [](LoopScrollRect& l) -> engine::Transform* { return l.content(); },
          [](LoopScrollRect& l, engine::Transform* t) { l.content(dynamic_cast<engine::RectTransform*>(t)); })
      .prop(
          "viewRect", [](LoopScrollRect& l) -> engine::Transform* { return l.viewRect(); },
          [](LoopScrollRect& l, engine::Transform* t) { l.viewRect(dynamic_cast<engine::RectTransform*>(t)); })
      .prop(
          "poolSize", [](LoopScrollRect& l) { return l.poolSize; },
          [](LoopScrollRect& l, int32_t v) { l.poolSize = v; })
      .prop(
          "threshold", [](LoopScrollRect& l) { return l.threshold; },
          [](LoopScrollRect& l, float v) { l.threshold = v; })
      .prop(
          "rubberScale", [](LoopScrollRect& l) { return l.rubberScale; },
          [](LoopScrollRect& l, float v) { l.rubberScale = v; })
      .prop(
          "horizontal", [](LoopScrollRect& l) { return l.horizontal(); },
          [](LoopScrollRect& l, bool v) { l.horizontal(v); })
      .prop(
          "vertical", [](LoopScrollRect& l) { return l.vertical(); }, [](LoopScrollRect& l, bool v) { l.vertical(v); })
      .prop(
          "inertia", [](LoopScrollRect& l) { return l.inertia(); }, [](LoopScrollRect& l, bool v) { l.inertia(v); })
      .prop(
          "decelerationRate", [](LoopScrollRect& l) { return l.decelerationRate(); },
          [](LoopScrollRect& l, float v) { l.decelerationRate(v); })
      .prop("velocity", [](LoopScrollRect& l) { return l.velocity(); })
      .prop("totalCount", [](LoopScrollRect& l) { return l.totalCount; })
      .prop("itemTypeStart", [](LoopScrollRect& l) { return l.itemTypeStart; })
      .prop("itemTypeEnd", [](LoopScrollRect& l) { return l.itemTypeEnd; })
      .prop(
          "verticalNormalizedPosition", [](LoopScrollRect& l) { return l.verticalNormalizedPosition(); },
          [](LoopScrollRect& l, float v) { l.verticalNormalizedPosition(v); });
  // The two directions add nothing of their own; they inherit the members above, which is why
  // their base is registered first.
  b.cls<LoopVerticalScrollRect, LoopScrollRect>("Ext.UI.LoopGrid.LoopVerticalScrollRect");
  b.cls<LoopHorizontalScrollRect, LoopScrollRect>("Ext.UI.LoopGrid.LoopHorizontalScrollRect");
}

void RegisterLists(lua::Binder& b) {
  RegisterLoopGrid(b);
  RegisterLoopList<KivLoopVScrollRect>(b, "KivUI.KivLoopVScrollRect");
  RegisterLoopList<KivLoopHScrollRect>(b, "KivUI.KivLoopHScrollRect");

  // The drag callbacks are handed over through the add methods and cannot be read back. OnEndDrag
  // and onEndDrag are two separate methods that differ only in case, and both are bound. The drag
  // methods receive the event by value, so whatever they change stays in that copy. content
  // follows the same cast rule as the list component.
  b.cls<KivScrollRect, engine::Behaviour>("KivUI.KivScrollRect")
      .fn("Create", [](GameObject* go) { return KivScrollRect::Create(go); })
      .method("addOnDrag",
              [](KivScrollRect& w, LuaEvent fn) { w.addOnDrag(ToEvent(std::move(fn), "KivScrollRect drag")); })
      .method("addBeginDrag",
              [](KivScrollRect& w, LuaEvent fn) { w.addBeginDrag(ToEvent(std::move(fn), "KivScrollRect begin drag")); })
      .method("addEndDrag",
              [](KivScrollRect& w, LuaEvent fn) { w.addEndDrag(ToEvent(std::move(fn), "KivScrollRect end drag")); })
      .method("OnBeginDrag", [](KivScrollRect& w, PointerEventData e) { w.OnBeginDrag(e); })
      .method("OnDrag", [](KivScrollRect& w, PointerEventData e) { w.OnDrag(e); })
      .method("OnEndDrag", [](KivScrollRect& w, PointerEventData e) { w.OnEndDrag(e); })
      .method("onEndDrag", [](KivScrollRect& w, PointerEventData e) { w.onEndDrag(e); })
      .prop(
          "movementType", [](KivScrollRect& w) { return w.movementType(); },
          [](KivScrollRect& w, int32_t v) { w.movementType(v); })
      .prop(
          "content", [](KivScrollRect& w) -> engine::Transform* { return w.content(); },
          [](KivScrollRect& w, engine::Transform* t) { w.content(dynamic_cast<engine::RectTransform*>(t)); })
      .prop(
          "elasticity", [](KivScrollRect& w) { return w.elasticity(); },
          [](KivScrollRect& w, float v) { w.elasticity(v); })
      .prop(
          "horizontal", [](KivScrollRect& w) { return w.horizontal(); },
          [](KivScrollRect& w, bool v) { w.horizontal(v); })
      .prop(
          "vertical", [](KivScrollRect& w) { return w.vertical(); }, [](KivScrollRect& w, bool v) { w.vertical(v); })
      .prop(
          "normalizedPosition", [](KivScrollRect& w) { return w.normalizedPosition(); },
          [](KivScrollRect& w, engine::Vector2 v) { w.normalizedPosition(v); })
      .prop(
          "verticalNormalizedPosition", [](KivScrollRect& w) { return w.verticalNormalizedPosition(); },
          [](KivScrollRect& w, float v) { w.verticalNormalizedPosition(v); })
      .method("Dispose", [](KivScrollRect& w) { w.Dispose(); });

  using InitFn = std::function<void(GameObject*)>;
  using UpdateFn = std::function<void(int32_t, int32_t, GameObject*)>;
  // The update callback gets two numbers and then the object, unlike the loop lists' instance
  // callback, where the object comes first. Max can also be read and set apart from Initilize, and
  // MoveByStep takes a whole number.
  b.cls<LimitScrollControl, engine::Behaviour>("KivUI.LimitScrollControl")
      .fn("Create", [](GameObject* go) { return LimitScrollControl::Create(go); })
      .fn("Destory", [](GameObject* go) { LimitScrollControl::Destory(go); })
      .method("init", [](LimitScrollControl& c) { c.init(); })
      .method(
          "Initilize",
          [](LimitScrollControl& c, GameObject* item, int32_t count, int32_t maxCount, InitFn init, UpdateFn update) {
            c.Initilize(item, count, maxCount, Guarded(std::move(init), "LimitScrollControl init callback"),
                        Guarded(std::move(update), "LimitScrollControl update callback"));
          })
      .prop(
          "Max", [](LimitScrollControl& c) { return c.Max(); }, [](LimitScrollControl& c, int32_t v) { c.Max(v); })
      .method("MoveByStep", [](LimitScrollControl& c, int32_t v) { c.MoveByStep(v); })
      .method("setSpaceing", [](LimitScrollControl& c, int32_t sp) { c.setSpaceing(sp); })
      .method("refresh", [](LimitScrollControl& c) { c.refresh(); })
      .method("getOutPosition", [](LimitScrollControl& c) { return c.getOutPosition(); });

  // Differs from LimitScrollControl in what a script must pass: Initilize takes no maximum, and
  // MoveByStep accepts a fraction, so 0.5 reaches the control as 0.5.
  b.cls<SortScrollControl, engine::Behaviour>("KivUI.SortScrollControl")
      .fn("Create", [](GameObject* go) { return SortScrollControl::Create(go); })
      .fn("Destory", [](GameObject* go) { SortScrollControl::Destory(go); })
      .method("init", [](SortScrollControl& c) { c.init(); })
      .method("Initilize",
              [](SortScrollControl& c, GameObject* item, int32_t count, InitFn init, UpdateFn update) {
                c.Initilize(item, count, Guarded(std::move(init), "SortScrollControl init callback"),
                            Guarded(std::move(update), "SortScrollControl update callback"));
              })
      .method("MoveByStep", [](SortScrollControl& c, float v) { c.MoveByStep(v); })
      .method("refresh", [](SortScrollControl& c) { c.refresh(); })
      .method("refreshAll", [](SortScrollControl& c) { c.refreshAll(); })
      .method("getOutPosition", [](SortScrollControl& c) { return c.getOutPosition(); });

  // These two entries are what a script can reach of a grid from here, and the horizontal one
  // below offers the same.
  b.cls<KivVerticalGrid, engine::Behaviour>("KivUI.KivVerticalGrid")
      .fn("Create", [](GameObject* go) { return KivVerticalGrid::Create(go); })
      .method("refresh", [](KivVerticalGrid& g) { g.refresh(); });
  b.cls<KivHorizontalGrid, engine::Behaviour>("KivUI.KivHorizontalGrid")
      .fn("Create", [](GameObject* go) { return KivHorizontalGrid::Create(go); })
      .method("refresh", [](KivHorizontalGrid& g) { g.refresh(); });
}

}  // namespace

// The one entry point outside the unnamed namespace. No group names a class of another group as
// its base, so the order that counts is the one inside a group.
void RegisterListBindings(lua::Binder& b) {
  RegisterListeners(b);
  RegisterRaycast(b);
  RegisterLists(b);
}
