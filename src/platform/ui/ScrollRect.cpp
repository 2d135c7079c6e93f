/*
 * Turns drags, wheel steps and scrollbar changes into anchored positions of the content, and moves
 * it on by itself in LateUpdate. The handlers measure the boxes with UpdateBounds, let a
 * ScrollMotion built from the current settings compute the target, and store it through
 * SetContentAnchoredPosition. LateUpdate also compares boxes and position with those of the last
 * report; on a difference it sets the scrollbars and calls the listeners. Scrollbar listeners lead
 * back into SetNormalizedPosition. The stored boxes are valid for the content's position at the
 * time of measuring, so each path measures before it computes.
 */
#include "platform/ui/ScrollRect.h"

#include <cmath>

#include "platform/engine/Mathf.h"
#include "platform/engine/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasUpdateRegistry.h"
#include "platform/ui/RectTransformUtility.h"

namespace engine::ui {

// Copies settings and references only. Listener ids stay 0, because the registrations belong to
// the source, and velocity, drag state and onValueChanged start fresh. The references still name
// the source's objects until RemapReferences runs.
ScrollRect::ScrollRect(const ScrollRect& other)
    : UIBehaviour(other),
      content_(other.content_),
      horizontal_(other.horizontal_),
      vertical_(other.vertical_),
      movementType_(other.movementType_),
      elasticity_(other.elasticity_),
      inertia_(other.inertia_),
      decelerationRate_(other.decelerationRate_),
      scrollSensitivity_(other.scrollSensitivity_),
      viewport_(other.viewport_),
      horizontalScrollbar_(other.horizontalScrollbar_),
      verticalScrollbar_(other.verticalScrollbar_) {}

RectTransform* ScrollRect::viewRect() const {
  if (RectTransform* v = viewport_.get()) return v;
  return rectTransform();
}

// The id of each axis is nonzero while a listener is registered, and it belongs to the bar it was
// obtained from, so a bar has to be released before another takes its place.
void ScrollRect::ListenScrollbar(Scrollbar* bar, int axis, bool on) {
  int32_t& id = axis == 0 ? hListener_ : vListener_;
  if (bar == nullptr) return;
  if (on) {
    if (id != 0) bar->onValueChanged().RemoveListener(id);
    // The callback holds a handle and not `this`, so a bar that outlives the view calls nothing.
    Handle<ScrollRect> self(this);
    id = bar->onValueChanged().AddListener([self, axis](float v) {
      if (ScrollRect* s = self.get()) s->SetNormalizedPosition(v, axis);
    });
  } else if (id != 0) {
    bar->onValueChanged().RemoveListener(id);
    id = 0;
  }
}

void ScrollRect::horizontalScrollbar(Scrollbar* s) {
  // Released while the handle still names the old bar. The new bar is hooked up now if the view is
  // active, otherwise by OnEnable.
  ListenScrollbar(horizontalScrollbar_.get(), 0, false);
  horizontalScrollbar_ = s;
  if (isActiveAndEnabled()) ListenScrollbar(s, 0, true);
}

void ScrollRect::verticalScrollbar(Scrollbar* s) {
  ListenScrollbar(verticalScrollbar_.get(), 1, false);
  verticalScrollbar_ = s;
  if (isActiveAndEnabled()) ListenScrollbar(s, 1, true);
}

void ScrollRect::OnEnable() {
  ListenScrollbar(horizontalScrollbar_.get(), 0, true);
  ListenScrollbar(verticalScrollbar_.get(), 1, true);
}

void ScrollRect::OnDisable() {
  ListenScrollbar(horizontalScrollbar_.get(), 0, false);
  ListenScrollbar(verticalScrollbar_.get(), 1, false);
  // The next use after enabling forces a layout update again, since the layout may have changed
  // meanwhile.
  hasRebuiltLayout_ = false;
  velocity_ = Vector2(0, 0);
  dragging_ = false;
}

void ScrollRect::EnsureLayoutHasRebuilt() {
  // During a layout rebuild no update is forced and the flag stays false, so the first call after
  // the rebuild makes up for it.
  if (!hasRebuiltLayout_ && !CanvasUpdateRegistry::IsRebuildingLayout()) {
    Canvas::ForceUpdateCanvases();
    hasRebuiltLayout_ = true;
  }
}

ScrollMotion ScrollRect::Motion() const {
  // Filled by position: the order has to match ScrollMotion's fields, or neighbours of the same
  // type would swap without a compile error.
  return {horizontal_, vertical_, movementType_, elasticity_, inertia_, decelerationRate_, scrollSensitivity_};
}

void ScrollRect::UpdateBounds() {
  RectTransform* view = viewRect();
  if (view != nullptr) viewBounds_ = ScrollMotion::ViewBounds(view);
  contentBounds_ = ScrollMotion::ContentBounds(content_.get(), view);
}

Vector2 ScrollRect::CalculateOffset(const Vector2& delta) const {
  return Motion().CalculateOffset(contentBounds_, viewBounds_, delta);
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
  RectTransform* c = content_.get();
  if (c == nullptr) return;
  Vector2 cur = c->anchoredPosition();
  // An axis that is switched off keeps its present coordinate, whatever the caller computed for
  // it.
  if (!horizontal_) position.x = cur.x;
  if (!vertical_) position.y = cur.y;
  if (position != cur) {
    c->anchoredPosition(position);
    // Measured again after the move so that the stored boxes match the new position.
    UpdateBounds();
  }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
  if (e.button != PointerEventData::Left) return;
  // Pressing the view stops content that is still coasting, before any drag begins.
  velocity_ = Vector2(0, 0);
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (e.button != PointerEventData::Left || !IsActive() || content_.get() == nullptr) return;
  // Tested after the other conditions, so an event refused by them is not marked as handled.
  if (ScrollMotion::Seen(e, lastBeginEvent_)) return;
  UpdateBounds();
  // Start point and content position are taken together; OnDrag works out every move from this
  // pair. Zero is the start if the conversion fails.
  pointerStartLocalCursor_ = Vector2(0, 0);
  RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, e.pressEventCamera,
                                                           pointerStartLocalCursor_);
  contentStartPosition_ = content_->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
  if (e.button != PointerEventData::Left || ScrollMotion::Seen(e, lastEndEvent_)) return;
  // The velocity is kept on purpose: LateUpdate goes on with it as inertia or replaces it with the
  // spring.
  dragging_ = false;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || e.button != PointerEventData::Left || !IsActive() || content_.get() == nullptr) return;
  if (ScrollMotion::Seen(e, lastDragEvent_)) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, e.pressEventCamera, local)) {
    return;
  }
  UpdateBounds();
  // The wish is the start position plus the pointer's whole travel, not a step from the last
  // event, so the rubber band's resistance does not add up. Content that began at -100 with the
  // pointer moved from 10 to 35 wishes for -75.
  SetContentAnchoredPosition(Motion().DragTo(contentStartPosition_ + (local - pointerStartLocalCursor_),
                                             content_->anchoredPosition(), contentBounds_, viewBounds_));
}

void ScrollRect::OnScroll(PointerEventData& e) {
  if (!IsActive() || content_.get() == nullptr) return;
  EnsureLayoutHasRebuilt();
  UpdateBounds();
  // Stays set until the end of the next LateUpdate, which uses it to slow the spring.
  if (e.IsScrolling()) scrolling_ = true;
  Vector2 position = Motion().WheelTo(content_->anchoredPosition(), e.scrollDelta, contentBounds_, viewBounds_);
  SetContentAnchoredPosition(position);
  UpdateBounds();
}

void ScrollRect::LateUpdate() {
  RectTransform* c = content_.get();
  if (c == nullptr) return;
  EnsureLayoutHasRebuilt();
  UpdateBounds();
  float dt = Time::unscaledDeltaTime();
  ScrollMotion motion = Motion();
  Vector2 offset = motion.CalculateOffset(contentBounds_, viewBounds_, Vector2(0, 0));
  // The elastic return in the frame of a wheel scroll is three times slower, so wheel steps
  // past an end are not snapped back between the steps.
  float smoothTime = scrolling_ ? elasticity_ * 3.0f : elasticity_;
  Vector2 position;
  // prevPosition_ still holds the last reported position here, which is what a drag's speed is
  // measured from.
  if (motion.Step(dragging_, c->anchoredPosition(), prevPosition_, offset, {velocity_, elasticLast_}, smoothTime, dt,
                  contentBounds_, viewBounds_, position)) {
    SetContentAnchoredPosition(position);
  }
  if (!ScrollMotion::SameBounds(viewBounds_, prevViewBounds_) ||
      !ScrollMotion::SameBounds(contentBounds_, prevContentBounds_) || c->anchoredPosition() != prevPosition_) {
    UpdateScrollbars(offset);
    onValueChanged_.Invoke(normalizedPosition());
    // Recorded after the callbacks, so a position that a listener sets through this view counts as
    // already reported.
    UpdatePrevData();
  }
  scrolling_ = false;
}

void ScrollRect::UpdatePrevData() {
  prevPosition_ = content_.get() != nullptr ? content_->anchoredPosition() : Vector2(0, 0);
  prevViewBounds_ = viewBounds_;
  prevContentBounds_ = contentBounds_;
}

void ScrollRect::UpdateScrollbars(const Vector2& offset) {
  if (Scrollbar* h = horizontalScrollbar_.get()) {
    // The offset shortens the bar while the content is pulled past an end.
    h->size(ScrollMotion::BarSize(viewBounds_.size().x, offset.x, contentBounds_.size().x));
    h->value(horizontalNormalizedPosition());
  }
  if (Scrollbar* v = verticalScrollbar_.get()) {
    v->size(ScrollMotion::BarSize(viewBounds_.size().y, offset.y, contentBounds_.size().y));
    v->value(verticalNormalizedPosition());
  }
}

Vector2 ScrollRect::normalizedPosition() {
  return Vector2(horizontalNormalizedPosition(), verticalNormalizedPosition());
}

void ScrollRect::normalizedPosition(const Vector2& v) {
  SetNormalizedPosition(v.x, 0);
  SetNormalizedPosition(v.y, 1);
}

float ScrollRect::horizontalNormalizedPosition() {
  UpdateBounds();
  float cs = contentBounds_.size().x, vs = viewBounds_.size().x;
  // Content that fits leaves nothing to divide by, so the answer is one end or the other.
  if (cs <= vs || Mathf::Approximately(cs, vs)) return viewBounds_.min().x > contentBounds_.min().x ? 1.0f : 0.0f;
  // Content -50..350 in a view 0..100 hides 300 units, 50 of them on the left, and gives about
  // 0.17. The result is not clamped: past an end it leaves 0..1.
  return (viewBounds_.min().x - contentBounds_.min().x) / (cs - vs);
}

float ScrollRect::verticalNormalizedPosition() {
  UpdateBounds();
  float cs = contentBounds_.size().y, vs = viewBounds_.size().y;
  if (cs <= vs || Mathf::Approximately(cs, vs)) return viewBounds_.min().y > contentBounds_.min().y ? 1.0f : 0.0f;
  return (viewBounds_.min().y - contentBounds_.min().y) / (cs - vs);
}

// The reverse of the normalized getters. With 300 units hidden, a view starting at 0 and value
// 0.5, the content's edge belongs at -150; if it is at -50 now, the position goes down by 100.
void ScrollRect::SetNormalizedPosition(float value, int axis) {
  RectTransform* c = content_.get();
  if (c == nullptr) return;
  EnsureLayoutHasRebuilt();
  UpdateBounds();
  float hidden = contentBounds_.size()[axis] - viewBounds_.size()[axis];
  float contentMin = viewBounds_.min()[axis] - value * hidden;
  Vector2 pos = c->anchoredPosition();
  float target = pos[axis] + contentMin - contentBounds_.min()[axis];
  // Moves of up to 0.01 are dropped as rounding and leave the velocity alone.
  if (std::fabs(pos[axis] - target) > 0.01f) {
    pos[axis] = target;
    // Written directly, so this also moves an axis that is switched off for dragging.
    c->anchoredPosition(pos);
    // Otherwise the old speed would carry the content away from the place just set.
    velocity_[axis] = 0;
    UpdateBounds();
  }
}

// Swaps the references taken over from the source for the clone's own. A new object reference in
// this class needs a line here too.
void ScrollRect::RemapReferences(const CloneMap& map) {
  content_ = map.Find(content_.get());
  viewport_ = map.Find(viewport_.get());
  horizontalScrollbar_ = map.Find(horizontalScrollbar_.get());
  verticalScrollbar_ = map.Find(verticalScrollbar_.get());
}

const FieldTable<ScrollRect>& ScrollRect::Fields() {
  using S = ScrollRect;
  // Reading and writing share this table, so a new setting has to be added here to be stored.
  // Values go straight into the members without the setters; scrollbar listeners are therefore
  // attached by OnEnable.
  static const FieldTable<S> t = FieldTable<S>()
                                     .Add("content", &S::content_)
                                     .Add("horizontal", &S::horizontal_)
                                     .Add("vertical", &S::vertical_)
                                     .Add("movementType", &S::movementType_)
                                     .Add("elasticity", &S::elasticity_)
                                     .Add("inertia", &S::inertia_)
                                     .Add("decelerationRate", &S::decelerationRate_)
                                     .Add("scrollSensitivity", &S::scrollSensitivity_)
                                     .Add("viewport", &S::viewport_)
                                     .Add("horizontalScrollbar", &S::horizontalScrollbar_)
                                     .Add("verticalScrollbar", &S::verticalScrollbar_);
  return t;
}
void ScrollRect::OnSerialize(FieldWriter& out) const { Fields().Write(*this, out); }
void ScrollRect::OnDeserialize(const FieldReader& in) { Fields().Read(*this, in); }

}  // namespace engine::ui
