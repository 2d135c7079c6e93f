/*
 * Computes where scrolled content goes, from boxes measured in the view's local space. A caller
 * measures with ViewBounds and ContentBounds, passes both boxes to DragTo, WheelTo or Step, and
 * applies the resulting position itself. CalculateOffset is the shared core: it gives the
 * correction that closes a gap between the content and the view's edge. No state is kept here
 * between calls; velocity and the elastic flags are written through the references in State, so
 * const methods still change the caller's data.
 */
#include "platform/ui/ScrollMotion.h"

#include <cmath>

#include "platform/engine/Mathf.h"

namespace engine::ui {

namespace {
// Gaps up to this are float rounding of positions and sizes, not an end.
constexpr float kEndTolerance = 0.001f;
}  // namespace

Bounds ScrollMotion::ViewBounds(const RectTransform* view) {
  if (view == nullptr) return Bounds();
  Rect r = view->rect();
  return Bounds(Vector3(r.center().x, r.center().y, 0), Vector3(r.width, r.height, 0));
}

Bounds ScrollMotion::EnclosingBounds(const RectTransform* content, const RectTransform* view) {
  if (content == nullptr || view == nullptr) return Bounds();
  Vector3 corners[4];
  content->GetWorldCorners(corners);
  Matrix4x4 toLocal = view->worldToLocalMatrix();
  Vector3 mn(INFINITY, INFINITY, INFINITY), mx(-INFINITY, -INFINITY, -INFINITY);
  for (const Vector3& w : corners) {
    Vector3 p = toLocal.MultiplyPoint3x4(w);
    mn = Vector3::Min(mn, p);
    mx = Vector3::Max(mx, p);
  }
  // Starts as a box of zero size at the lowest corner and grows to the highest, so a rotated or
  // mirrored content still gives an upright box.
  Bounds b(mn, Vector3(0, 0, 0));
  b.Encapsulate(mx);
  return b;
}

// The pivot decides which side gets the added room. Content 0..60 in a view 100 wide has an excess
// of 40; with pivot 0 the centre moves from 30 to 50 and the box becomes 0..100, its left edge
// unmoved.
void ScrollMotion::FitToView(Bounds& content, const Bounds& view, const Vector2& pivot) {
  Vector3 size = content.size();
  Vector3 center = content.center;
  Vector3 excess = view.size() - size;
  if (excess.x > 0) {
    center.x -= excess.x * (pivot.x - 0.5f);
    size.x = view.size().x;
  }
  if (excess.y > 0) {
    center.y -= excess.y * (pivot.y - 0.5f);
    size.y = view.size().y;
  }
  content.size(size);
  content.center = center;
}

Bounds ScrollMotion::ContentBounds(const RectTransform* content, const RectTransform* view) {
  Bounds b = EnclosingBounds(content, view);
  if (content != nullptr) FitToView(b, ViewBounds(view), content->pivot());
  return b;
}

bool ScrollMotion::Seen(const PointerEventData& e, int64_t& last) {
  // Id 0 is not tracked: such an event is handled every time and leaves `last` as it was.
  if (e.eventId == 0) return false;
  if (e.eventId == last) return true;
  last = e.eventId;
  return false;
}

// The result has the overshoot's sign and stays below the view's size however far the pull goes.
// An overshoot of 100 in a view of 100 gives (1 - 1/1.55) * 100, about 35.5.
float ScrollMotion::RubberDelta(float overStretching, float viewSize) {
  if (viewSize == 0.0f) return 0.0f;
  float s = overStretching > 0 ? 1.0f : (overStretching < 0 ? -1.0f : 0.0f);
  return (1.0f - (1.0f / ((std::fabs(overStretching) * 0.55f / viewSize) + 1.0f))) * viewSize * s;
}

// `delta` is a trial move added to the content box before the test. With a view 0..100, content
// -50..150 and a delta of 70, the left edge lands on 20, so the offset is -20.
Vector2 ScrollMotion::CalculateOffset(const Bounds& content, const Bounds& view, const Vector2& delta) const {
  Vector2 offset(0, 0);
  if (movementType == ScrollMovementType::Unrestricted) return offset;
  Vector3 mn = content.min(), mx = content.max();
  if (horizontal) {
    float minOffset = view.min().x - (mn.x + delta.x);
    float maxOffset = view.max().x - (mx.x + delta.x);
    if (minOffset < -kEndTolerance) {
      offset.x = minOffset;
    } else if (maxOffset > kEndTolerance) {
      offset.x = maxOffset;
    }
  }
  if (vertical) {
    float minOffset = view.min().y - (mn.y + delta.y);
    float maxOffset = view.max().y - (mx.y + delta.y);
    // The top edge is tested first here, as the left edge is above, so with gaps on both sides the
    // content is aligned to the top left.
    if (maxOffset > kEndTolerance) {
      offset.y = maxOffset;
    } else if (minOffset < -kEndTolerance) {
      offset.y = minOffset;
    }
  }
  return offset;
}

Vector2 ScrollMotion::DragTo(Vector2 position, const Vector2& current, const Bounds& content, const Bounds& view,
                             float rubberScale) const {
  Vector2 offset = CalculateOffset(content, view, position - current);
  // Goes all the way back to the end first, then lets the rubber band give part of the overshoot
  // back. A wish 100 past the end of a 100-unit view ends about 35.5 past it.
  position += offset;
  if (movementType == ScrollMovementType::Elastic) {
    if (offset.x != 0) position.x -= RubberDelta(offset.x, view.size().x) * rubberScale;
    if (offset.y != 0) position.y -= RubberDelta(offset.y, view.size().y) * rubberScale;
  }
  return position;
}

Vector2 ScrollMotion::WheelTo(const Vector2& current, Vector2 delta, const Bounds& content, const Bounds& view) const {
  delta.y *= -1;
  if (vertical && !horizontal) {
    // The larger component wins with its own sign; it is compared after the flip of y, so a
    // sideways delta taken over for y is not flipped.
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (horizontal && !vertical) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  Vector2 position = current + delta * scrollSensitivity;
  // Other movement types may leave the content past an end here; for an Elastic view Coast then
  // brings it back.
  if (movementType == ScrollMovementType::Clamped) position += CalculateOffset(content, view, position - current);
  return position;
}

bool ScrollMotion::Coast(const Vector2& current, Vector2& offset, const State& state, float smoothTime, float dt,
                         const Bounds& content, const Bounds& view, Vector2& position) const {
  Vector2& velocity = state.velocity;
  // The flags are cleared at rest, so a velocity set later counts as inertia and not as leftover
  // spring speed.
  if (offset == Vector2(0, 0) && velocity == Vector2(0, 0)) {
    state.elasticLast[0] = state.elasticLast[1] = false;
    return false;
  }
  position = current;
  for (int axis = 0; axis < 2; ++axis) {
    if (movementType == ScrollMovementType::Elastic && offset[axis] != 0) {
      float speed = velocity[axis];
      // SmoothDamp updates `speed` as well as returning the position; storing it back lets the
      // next frame continue the same spring.
      position[axis] =
          Mathf::SmoothDamp(current[axis], current[axis] + offset[axis], speed, smoothTime, Mathf::Infinity, dt);
      velocity[axis] = speed;
      state.elasticLast[axis] = true;
    } else if (inertia) {
      // A gap that closed (the content grew into it, say) leaves no spring speed behind.
      if (state.elasticLast[axis]) velocity[axis] = 0;
      // The power makes the decay independent of the frame rate: two frames of 0.25 s slow the
      // content as much as one of 0.5 s, which takes 100 to about 36.7 at a rate of 0.135.
      velocity[axis] *= std::pow(decelerationRate, dt);
      if (std::fabs(velocity[axis]) < 1) velocity[axis] = 0;
      position[axis] += velocity[axis] * dt;
      state.elasticLast[axis] = false;
    } else {
      velocity[axis] = 0;
      state.elasticLast[axis] = false;
    }
  }
  if (movementType == ScrollMovementType::Clamped) {
    // Measured for the moved position, and written to the caller's offset so that it describes
    // this frame's correction.
    offset = CalculateOffset(content, view, position - current);
    position += offset;
  }
  return true;
}

Vector2 ScrollMotion::TrackDrag(const Vector2& velocity, const Vector2& current, const Vector2& previous,
                                float dt) const {
  // Without elapsed time the division below has no meaning, so the old velocity stands.
  if (!inertia || dt <= 0) return velocity;
  // Blends towards the newest speed to smooth out jitter. With dt 0.02 the weight is 0.2: a move
  // of 10 units is 500 per second and lifts a velocity of 0 to 100.
  return Vector2::Lerp(velocity, (current - previous) / dt, dt * 10);
}

bool ScrollMotion::Step(bool dragging, const Vector2& current, const Vector2& previous, Vector2& offset,
                        const State& state, float smoothTime, float dt, const Bounds& content, const Bounds& view,
                        Vector2& position) const {
  // While dragging, `position` is left unset and the result is false; only the velocity is
  // followed, ready for Coast after the release.
  if (!dragging) return Coast(current, offset, state, smoothTime, dt, content, view, position);
  state.velocity = TrackDrag(state.velocity, current, previous, dt);
  state.elasticLast[0] = state.elasticLast[1] = false;
  return false;
}

// A view of 100 on content of 400 gives 0.25, and 0.2 when pulled 20 past an end. Empty content
// fills the bar.
float ScrollMotion::BarSize(float viewSize, float offset, float contentSize, float share) {
  if (contentSize <= 0) return 1.0f;
  return Mathf::Clamp01((viewSize - std::fabs(offset)) / contentSize * share);
}

}  // namespace engine::ui
