#pragma once
// ScrollMotion: how a scrolling view moves its content, shared by the engine ScrollRect and the
// recycling lists built on the same model. It holds the settings of one view for one call
// (axes, movement at the ends, elasticity, inertia, wheel sensitivity) and computes; the caller
// keeps the state (velocity, the last positions) and moves the content.
//
// - Boxes: the view box is the view's rectangle; the content box encloses the content's four
//   corners in the view's space, and on an axis where it is smaller than the view it counts as
//   view-sized, placed by the content's pivot.
// - Offset: what brings the content box back within the view (zero when Unrestricted). Gaps of
//   at most a thousandth of a unit are rounding, not an end, and give no offset.
// - Rubber band: content dragged past an end moves RubberDelta of the overshoot.
// - A frame without a drag (Coast): on each axis with an offset an Elastic view springs back
//   (critically damped smoothing, the spring's speed kept as the velocity); otherwise inertia
//   decelerates the velocity to decelerationRate of itself per second and stops it below 1 unit
//   per second. A spring's speed is never carried on as inertia once its gap closed. A Clamped
//   view then takes its offset, so content at rest beyond an end comes back.
#include <cstdint>

#include "platform/engine/Bounds.h"
#include "platform/engine/Vector2.h"
#include "platform/ui/Events.h"
#include "platform/ui/RectTransform.h"

namespace engine::ui {

enum class ScrollMovementType : int32_t { Unrestricted = 0, Elastic = 1, Clamped = 2 };

// An aggregate: a view builds one per call from its settings, in declaration order.
class ScrollMotion {
 public:
  bool horizontal = true;
  bool vertical = true;
  ScrollMovementType movementType = ScrollMovementType::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  float decelerationRate = 0.135f;
  float scrollSensitivity = 1.0f;

  // What a frame's movement reads and writes besides the content's position.
  struct State {
    Vector2& velocity;
    // Axes whose last frame was an elastic return: their spring speed is not inertia.
    bool (&elasticLast)[2];
  };

  static Bounds ViewBounds(const RectTransform* view);
  // The content's box in the view's space, widened to the view where it is smaller.
  static Bounds ContentBounds(const RectTransform* content, const RectTransform* view);
  // The box enclosing the content's corners in the view's space (empty without both).
  static Bounds EnclosingBounds(const RectTransform* content, const RectTransform* view);
  // Widens `content` to the view's size on each axis where it is smaller, placed by `pivot`.
  static void FitToView(Bounds& content, const Bounds& view, const Vector2& pivot);
  static float RubberDelta(float overStretching, float viewSize);
  static bool SameBounds(const Bounds& a, const Bounds& b) { return a.center == b.center && a.extents == b.extents; }
  // True when the event system's event `e` was already handled by the handler whose last event
  // id is `last` (a view reached both directly and through a wrapper acts once).
  static bool Seen(const PointerEventData& e, int64_t& last);

  Vector2 CalculateOffset(const Bounds& content, const Bounds& view, const Vector2& delta) const;
  // Where a drag puts the content: `position` is the pointer's wish, `current` the content's
  // position now; past an end an Elastic view resists by the rubber band times `rubberScale`.
  Vector2 DragTo(Vector2 position, const Vector2& current, const Bounds& content, const Bounds& view,
                 float rubberScale = 1.0f) const;
  // Where the wheel's `scrollDelta` puts the content (one-axis views take the larger component).
  Vector2 WheelTo(const Vector2& current, Vector2 scrollDelta, const Bounds& content, const Bounds& view) const;
  // A frame's movement while not dragging: true with `position` to apply when the content is to
  // move. `offset` comes in as CalculateOffset(0) and leaves as the offset the scrollbars show.
  bool Coast(const Vector2& current, Vector2& offset, const State& state, float smoothTime, float dt,
             const Bounds& content, const Bounds& view, Vector2& position) const;
  // The velocity a drag leaves behind, followed frame by frame.
  Vector2 TrackDrag(const Vector2& velocity, const Vector2& current, const Vector2& previous, float dt) const;
  // A late update's movement: Coast when not dragging, else TrackDrag from `previous` (the
  // position at the last report).
  bool Step(bool dragging, const Vector2& current, const Vector2& previous, Vector2& offset, const State& state,
            float smoothTime, float dt, const Bounds& content, const Bounds& view, Vector2& position) const;
  // A scrollbar's size: the share of the content the view shows, less the overshoot `offset`,
  // times `share` (1, or the share of a list's entries the content holds).
  static float BarSize(float viewSize, float offset, float contentSize, float share = 1.0f);
};

}  // namespace engine::ui
