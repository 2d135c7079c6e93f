/*
 * Connects scripts to UI events: rectangle tests, pointer data, the event system, scroll rects and
 * simulated input. Engine results that a script cannot take as they are get reshaped on the way,
 * with out parameters turned into tuples and object references into plain pointers. Calls also run
 * the other way: a script function added to a ScrollRect is called by the engine when the scroll
 * value changes, and its errors are caught and logged here. Input can be driven through
 * EventSystem's pointer functions, which take a point, or through InputSimulator, which queues
 * frames.
 */
#include "platform/lua/EventBindings.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

#include "platform/engine/Camera.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/ui/Events.h"
#include "platform/ui/RectTransformUtility.h"
#include "platform/ui/ScrollRect.h"

namespace lua {

using engine::GameObject;
using engine::Vector2;
using engine::ui::EventSystem;
using engine::ui::PointerEventData;
using engine::ui::ScrollRect;

namespace {
// RectTransformUtility has only static members: a class with no instances carries them.
struct RectTransformUtilityScope {};
}  // namespace

// EventSystem and ScrollRect name Behaviour as their base, and members here pass vectors,
// transforms, game objects and touch phases, so scripts also need the classes registered elsewhere
// for those.
void RegisterEventBindings(Binder& b) {
  // Scripts have no out parameters: the point helpers answer (ok, point); the camera may be nil
  // (an overlay canvas).
  namespace RTU = engine::RectTransformUtility;
  using engine::Camera;
  using engine::RectTransform;
  // RTU is an alias for a namespace, which cannot be a template argument, so the empty struct
  // serves as the type. The default cameras are typed null pointers so that they match the
  // parameter.
  b.cls<RectTransformUtilityScope>("RectTransformUtility")
      .fn(
          "RectangleContainsScreenPoint",
          [](const RectTransform* r, const Vector2& p, const Camera* cam) {
            return RTU::RectangleContainsScreenPoint(r, p, cam);
          },
          static_cast<const Camera*>(nullptr))
      .fn(
          "ScreenPointToLocalPointInRectangle",
          [](const RectTransform* r, const Vector2& p, const Camera* cam) -> std::tuple<bool, std::optional<Vector2>> {
            // Filled in by the call below and used only when that call succeeds.
            Vector2 local;
            // A miss returns an empty optional and not the untouched vector, so a script cannot
            // mistake it for a real hit at (0, 0). The return type is spelled out on the lambda
            // because a braced list gives the compiler nothing to deduce it from.
            if (!RTU::ScreenPointToLocalPointInRectangle(r, p, cam, local)) return {false, std::nullopt};
            return {true, local};
          },
          static_cast<const Camera*>(nullptr))
      .fn(
          "ScreenPointToWorldPointInRectangle",
          [](const RectTransform* r, const Vector2& p,
             const Camera* cam) -> std::tuple<bool, std::optional<engine::Vector3>> {
            // The same pattern as the local version, but the point is a Vector3 in world space.
            engine::Vector3 world;
            if (!RTU::ScreenPointToWorldPointInRectangle(r, p, cam, world)) return {false, std::nullopt};
            return {true, world};
          },
          static_cast<const Camera*>(nullptr));

  // Scripts can create an empty event and work with its plain fields, which are bound by member
  // pointer. The five object references, from pointerPress to pointerCurrentRaycast, are unwrapped
  // with get() so that the script receives an ordinary game object or null; they have no setter.
  b.cls<PointerEventData>("PointerEventData")
      .ctor<>()
      .prop("position", &PointerEventData::position)
      .prop("pressPosition", &PointerEventData::pressPosition)
      .prop("delta", &PointerEventData::delta)
      .prop("scrollDelta", &PointerEventData::scrollDelta)
      .prop("button", &PointerEventData::button)
      .prop("clickCount", &PointerEventData::clickCount)
      .prop("clickTime", &PointerEventData::clickTime)
      .prop("pointerId", &PointerEventData::pointerId)
      .prop("dragging", &PointerEventData::dragging)
      .prop("eligibleForClick", &PointerEventData::eligibleForClick)
      .prop("useDragThreshold", &PointerEventData::useDragThreshold)
      .prop("pointerPress", [](const PointerEventData& e) { return e.pointerPress.get(); })
      .prop("lastPress", [](const PointerEventData& e) { return e.lastPress.get(); })
      .prop("pointerEnter", [](const PointerEventData& e) { return e.pointerEnter.get(); })
      .prop("pointerDrag", [](const PointerEventData& e) { return e.pointerDrag.get(); })
      .prop("pointerCurrentRaycast", [](const PointerEventData& e) { return e.pointerCurrentRaycast.get(); })
      .method("IsPointerMoving", [](const PointerEventData& e) { return e.IsPointerMoving(); })
      .method("IsScrolling", [](const PointerEventData& e) { return e.IsScrolling(); })
      .method("ToString", [](const PointerEventData& e) { return e.ToString(); });

  // A scripted drag is PointerDown, one or more PointerMove calls, then PointerUp; Click takes a
  // single point. IsPointerOverGameObject asks about the left mouse button when no id is given, so
  // a touch needs its own pointer id. current and currentSelectedGameObject are read-only, and the
  // selection changes through SetSelectedGameObject.
  b.cls<EventSystem, engine::Behaviour>("EventSystem")
      .sprop("current", [] { return EventSystem::current(); })
      .sprop("currentSelectedGameObject", [] { return EventSystem::currentSelectedGameObject(); })
      .fn("SetSelectedGameObject", [](GameObject* go) { EventSystem::SetSelectedGameObject(go); })
      // The mouse pointer driven from scripts (screen pixels): scripted taps and drags.
      .fn("Click", [](const engine::Vector2& p) { EventSystem::Click(p); })
      .fn("PointerDown", [](const engine::Vector2& p) { EventSystem::PointerDown(p); })
      .fn("PointerMove", [](const engine::Vector2& p) { EventSystem::PointerMove(p); })
      .fn("PointerUp", [](const engine::Vector2& p) { EventSystem::PointerUp(p); })
      .prop(
          "pixelDragThreshold", [](const EventSystem& e) { return e.pixelDragThreshold(); },
          [](EventSystem& e, int32_t v) { e.pixelDragThreshold(v); })
      .method(
          "IsPointerOverGameObject", [](const EventSystem& e, int32_t id) { return e.IsPointerOverGameObject(id); },
          PointerEventData::kMouseLeftId)
      .method("ToString", [](const EventSystem& e) { return e.ToString(); });

  // content and viewport are handed out as Transform*, the class scripts know from the object
  // bindings. On the way in, dynamic_cast turns a transform that is not a RectTransform into null,
  // so assigning one has the same effect as assigning nil. The getters for normalized positions
  // take a non-const ScrollRect, unlike the other getters.
  b.cls<ScrollRect, engine::Behaviour>("ScrollRect")
      .prop(
          "content", [](const ScrollRect& s) -> engine::Transform* { return s.content(); },
          [](ScrollRect& s, engine::Transform* t) { s.content(dynamic_cast<engine::RectTransform*>(t)); })
      .prop(
          "viewport", [](const ScrollRect& s) -> engine::Transform* { return s.viewport(); },
          [](ScrollRect& s, engine::Transform* t) { s.viewport(dynamic_cast<engine::RectTransform*>(t)); })
      .prop(
          "horizontal", [](const ScrollRect& s) { return s.horizontal(); },
          [](ScrollRect& s, bool v) { s.horizontal(v); })
      .prop(
          "vertical", [](const ScrollRect& s) { return s.vertical(); }, [](ScrollRect& s, bool v) { s.vertical(v); })
      .prop(
          "movementType", [](const ScrollRect& s) { return static_cast<int32_t>(s.movementType()); },
          [](ScrollRect& s, int32_t v) {
            // The mode crosses to scripts as a number. Only 0, 1 and 2 are accepted; 3 or -1 is
            // ignored and the current mode stays, which keeps the cast from producing a value
            // outside the accepted range.
            if (v >= 0 && v <= 2) s.movementType(static_cast<ScrollRect::MovementType>(v));
          })
      .prop(
          "elasticity", [](const ScrollRect& s) { return s.elasticity(); },
          [](ScrollRect& s, float v) { s.elasticity(v); })
      .prop(
          "inertia", [](const ScrollRect& s) { return s.inertia(); }, [](ScrollRect& s, bool v) { s.inertia(v); })
      .prop(
          "decelerationRate", [](const ScrollRect& s) { return s.decelerationRate(); },
          [](ScrollRect& s, float v) { s.decelerationRate(v); })
      .prop(
          "scrollSensitivity", [](const ScrollRect& s) { return s.scrollSensitivity(); },
          [](ScrollRect& s, float v) { s.scrollSensitivity(v); })
      .prop(
          "velocity", [](const ScrollRect& s) { return s.velocity(); }, [](ScrollRect& s, Vector2 v) { s.velocity(v); })
      .prop(
          "normalizedPosition", [](ScrollRect& s) { return s.normalizedPosition(); },
          [](ScrollRect& s, Vector2 v) { s.normalizedPosition(v); })
      .prop(
          "horizontalNormalizedPosition", [](ScrollRect& s) { return s.horizontalNormalizedPosition(); },
          [](ScrollRect& s, float v) { s.horizontalNormalizedPosition(v); })
      .prop(
          "verticalNormalizedPosition", [](ScrollRect& s) { return s.verticalNormalizedPosition(); },
          [](ScrollRect& s, float v) { s.verticalNormalizedPosition(v); })
      .method("StopMovement", [](ScrollRect& s) { s.StopMovement(); })
      .method("AddValueChanged",
              [](ScrollRect& s, std::function<void(Vector2)> fn) {
                // An empty function adds no listener and answers 0. Both returns must have the
                // same type for the lambda to compile, so this literal has to match the id type of
                // AddListener.
                if (!fn) return 0;
                // The function is moved into the listener, which then owns it for as long as it
                // stays registered. The returned id is what RemoveValueChanged expects, so a
                // script that wants to unsubscribe must keep it.
                return s.onValueChanged().AddListener([fn = std::move(fn)](Vector2 v) {
                  try {
                    // This runs when the engine raises the event, long after AddValueChanged has
                    // returned. A script error that arrives as a std::exception must end here, or
                    // it would unwind through the scroll rect's own code.
                    fn(v);
                  } catch (const std::exception& e) {
                    // The prefix names the event, since the error text alone may not tell which
                    // listener it came from. The listener stays registered and runs again on the
                    // next change.
                    engine::Debug::LogError(std::string("ScrollRect.onValueChanged listener error: ") + e.what());
                  }
                });
              })
      .method("RemoveValueChanged", [](ScrollRect& s, int32_t id) { s.onValueChanged().RemoveListener(id); });

  // Simulated input from scripts (demos and tools): each call queues one frame.
  b.cls<engine::InputSimulator>("InputSimulator")
      .fn("Touch", [](int32_t finger, engine::TouchPhase phase, float x,
                      float y) { engine::InputSimulator::Enqueue(engine::InputFrame().Touch(finger, phase, x, y)); })
      .fn("MouseMove", [](float x, float y) { engine::InputSimulator::Enqueue(engine::InputFrame().MouseMove(x, y)); })
      .fn(
          "MouseDown", [](int32_t button) { engine::InputSimulator::Enqueue(engine::InputFrame().MouseDown(button)); },
          0)
      .fn(
          "MouseUp", [](int32_t button) { engine::InputSimulator::Enqueue(engine::InputFrame().MouseUp(button)); }, 0)
      .fn("Scroll", [](float x, float y) { engine::InputSimulator::Enqueue(engine::InputFrame().Scroll(x, y)); })
      .fn("Wait", [](int32_t frames) { engine::InputSimulator::EnqueueEmpty(frames); })
      .sprop("pending", [] { return engine::InputSimulator::pending(); });
}

}  // namespace lua
