#include "platform/ui/ScrollRect.h"

#include <cmath>

#include "platform/engine/Mathf.h"
#include "platform/engine/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasUpdateRegistry.h"
#include "platform/ui/RectTransformUtility.h"

namespace engine::ui {

namespace {
// True when the event system's event was already handled here.
bool Seen(const PointerEventData& e, int64_t& last) {
  if (e.eventId == 0) return false;
  if (e.eventId == last) return true;
  last = e.eventId;
  return false;
}
bool SameBounds(const Bounds& a, const Bounds& b) { return a.center == b.center && a.extents == b.extents; }
}  // namespace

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

void ScrollRect::ListenScrollbar(Scrollbar* bar, int axis, bool on) {
  int32_t& id = axis == 0 ? hListener_ : vListener_;
  if (bar == nullptr) return;
  if (on) {
    if (id != 0) bar->onValueChanged().RemoveListener(id);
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
  hasRebuiltLayout_ = false;
  velocity_ = Vector2(0, 0);
  dragging_ = false;
}

void ScrollRect::EnsureLayoutHasRebuilt() {
  if (!hasRebuiltLayout_ && !CanvasUpdateRegistry::IsRebuildingLayout()) {
    Canvas::ForceUpdateCanvases();
    hasRebuiltLayout_ = true;
  }
}

Bounds ScrollRect::GetBounds() const {
  RectTransform* c = content_.get();
  RectTransform* view = viewRect();
  if (c == nullptr || view == nullptr) return Bounds();
  Vector3 corners[4];
  c->GetWorldCorners(corners);
  Matrix4x4 toLocal = view->worldToLocalMatrix();
  Vector3 mn(INFINITY, INFINITY, INFINITY), mx(-INFINITY, -INFINITY, -INFINITY);
  for (const Vector3& w : corners) {
    Vector3 p = toLocal.MultiplyPoint3x4(w);
    mn = Vector3::Min(mn, p);
    mx = Vector3::Max(mx, p);
  }
  Bounds b(mn, Vector3(0, 0, 0));
  b.Encapsulate(mx);
  return b;
}

void ScrollRect::UpdateBounds() {
  RectTransform* view = viewRect();
  if (view != nullptr) {
    Rect r = view->rect();
    viewBounds_ = Bounds(Vector3(r.center().x, r.center().y, 0), Vector3(r.width, r.height, 0));
  }
  contentBounds_ = GetBounds();
  RectTransform* c = content_.get();
  if (c == nullptr) return;
  // Content smaller than the view counts as view-sized, placed by its pivot.
  Vector3 size = contentBounds_.size();
  Vector3 center = contentBounds_.center;
  Vector2 pivot = c->pivot();
  Vector3 excess = viewBounds_.size() - size;
  if (excess.x > 0) {
    center.x -= excess.x * (pivot.x - 0.5f);
    size.x = viewBounds_.size().x;
  }
  if (excess.y > 0) {
    center.y -= excess.y * (pivot.y - 0.5f);
    size.y = viewBounds_.size().y;
  }
  contentBounds_.size(size);
  contentBounds_.center = center;
}

Vector2 ScrollRect::CalculateOffset(const Vector2& delta) const {
  Vector2 offset(0, 0);
  if (movementType_ == MovementType::Unrestricted) return offset;
  Vector3 mn = contentBounds_.min(), mx = contentBounds_.max();
  if (horizontal_) {
    mn.x += delta.x;
    mx.x += delta.x;
    float maxOffset = viewBounds_.max().x - mx.x;
    float minOffset = viewBounds_.min().x - mn.x;
    if (minOffset < -0.001f) {
      offset.x = minOffset;
    } else if (maxOffset > 0.001f) {
      offset.x = maxOffset;
    }
  }
  if (vertical_) {
    mn.y += delta.y;
    mx.y += delta.y;
    float maxOffset = viewBounds_.max().y - mx.y;
    float minOffset = viewBounds_.min().y - mn.y;
    if (maxOffset > 0.001f) {
      offset.y = maxOffset;
    } else if (minOffset < -0.001f) {
      offset.y = minOffset;
    }
  }
  return offset;
}

float ScrollRect::RubberDelta(float overStretching, float viewSize) {
  if (viewSize == 0.0f) return 0.0f;
  float s = overStretching > 0 ? 1.0f : (overStretching < 0 ? -1.0f : 0.0f);
  return (1.0f - (1.0f / ((std::fabs(overStretching) * 0.55f / viewSize) + 1.0f))) * viewSize * s;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
  RectTransform* c = content_.get();
  if (c == nullptr) return;
  Vector2 cur = c->anchoredPosition();
  if (!horizontal_) position.x = cur.x;
  if (!vertical_) position.y = cur.y;
  if (position != cur) {
    c->anchoredPosition(position);
    UpdateBounds();
  }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
  if (e.button != PointerEventData::Left) return;
  velocity_ = Vector2(0, 0);
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (e.button != PointerEventData::Left || !IsActive() || content_.get() == nullptr) return;
  if (Seen(e, lastBeginEvent_)) return;
  UpdateBounds();
  pointerStartLocalCursor_ = Vector2(0, 0);
  RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, e.pressEventCamera,
                                                           pointerStartLocalCursor_);
  contentStartPosition_ = content_->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
  if (e.button != PointerEventData::Left || Seen(e, lastEndEvent_)) return;
  dragging_ = false;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || e.button != PointerEventData::Left || !IsActive() || content_.get() == nullptr) return;
  if (Seen(e, lastDragEvent_)) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, e.pressEventCamera, local)) {
    return;
  }
  UpdateBounds();
  Vector2 position = contentStartPosition_ + (local - pointerStartLocalCursor_);
  Vector2 offset = CalculateOffset(position - content_->anchoredPosition());
  position += offset;
  if (movementType_ == MovementType::Elastic) {
    if (offset.x != 0) position.x -= RubberDelta(offset.x, viewBounds_.size().x);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, viewBounds_.size().y);
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnScroll(PointerEventData& e) {
  if (!IsActive() || content_.get() == nullptr) return;
  EnsureLayoutHasRebuilt();
  UpdateBounds();
  Vector2 delta = e.scrollDelta;
  delta.y *= -1;
  if (vertical_ && !horizontal_) {
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (horizontal_ && !vertical_) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  if (e.IsScrolling()) scrolling_ = true;
  Vector2 position = content_->anchoredPosition();
  position += delta * scrollSensitivity_;
  if (movementType_ == MovementType::Clamped) position += CalculateOffset(position - content_->anchoredPosition());
  SetContentAnchoredPosition(position);
  UpdateBounds();
}

void ScrollRect::LateUpdate() {
  RectTransform* c = content_.get();
  if (c == nullptr) return;
  EnsureLayoutHasRebuilt();
  UpdateBounds();
  float dt = Time::unscaledDeltaTime();
  Vector2 offset = CalculateOffset(Vector2(0, 0));
  if (!dragging_ && (offset != Vector2(0, 0) || velocity_ != Vector2(0, 0))) {
    Vector2 position = c->anchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
      if (movementType_ == MovementType::Elastic && offset[axis] != 0) {
        float speed = velocity_[axis];
        float smoothTime = elasticity_;
        if (scrolling_) smoothTime *= 3.0f;
        position[axis] = Mathf::SmoothDamp(c->anchoredPosition()[axis], c->anchoredPosition()[axis] + offset[axis],
                                           speed, smoothTime, Mathf::Infinity, dt);
        if (std::fabs(speed) < 1) speed = 0;
        velocity_[axis] = speed;
      } else if (inertia_) {
        velocity_[axis] *= std::pow(decelerationRate_, dt);
        if (std::fabs(velocity_[axis]) < 1) velocity_[axis] = 0;
        position[axis] += velocity_[axis] * dt;
      } else {
        velocity_[axis] = 0;
      }
    }
    if (movementType_ == MovementType::Clamped) {
      offset = CalculateOffset(position - c->anchoredPosition());
      position += offset;
    }
    SetContentAnchoredPosition(position);
  }
  if (dragging_ && inertia_ && dt > 0) {
    Vector2 newVelocity = (c->anchoredPosition() - prevPosition_) / dt;
    velocity_ = Vector2::Lerp(velocity_, newVelocity, dt * 10);
  }
  if (!SameBounds(viewBounds_, prevViewBounds_) || !SameBounds(contentBounds_, prevContentBounds_) ||
      c->anchoredPosition() != prevPosition_) {
    UpdateScrollbars(offset);
    onValueChanged_.Invoke(normalizedPosition());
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
    float cs = contentBounds_.size().x;
    h->size(cs > 0 ? Mathf::Clamp01((viewBounds_.size().x - std::fabs(offset.x)) / cs) : 1.0f);
    h->value(horizontalNormalizedPosition());
  }
  if (Scrollbar* v = verticalScrollbar_.get()) {
    float cs = contentBounds_.size().y;
    v->size(cs > 0 ? Mathf::Clamp01((viewBounds_.size().y - std::fabs(offset.y)) / cs) : 1.0f);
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
  if (cs <= vs || Mathf::Approximately(cs, vs)) return viewBounds_.min().x > contentBounds_.min().x ? 1.0f : 0.0f;
  return (viewBounds_.min().x - contentBounds_.min().x) / (cs - vs);
}

float ScrollRect::verticalNormalizedPosition() {
  UpdateBounds();
  float cs = contentBounds_.size().y, vs = viewBounds_.size().y;
  if (cs <= vs || Mathf::Approximately(cs, vs)) return viewBounds_.min().y > contentBounds_.min().y ? 1.0f : 0.0f;
  return (viewBounds_.min().y - contentBounds_.min().y) / (cs - vs);
}

void ScrollRect::SetNormalizedPosition(float value, int axis) {
  RectTransform* c = content_.get();
  if (c == nullptr) return;
  EnsureLayoutHasRebuilt();
  UpdateBounds();
  float hidden = contentBounds_.size()[axis] - viewBounds_.size()[axis];
  float contentMin = viewBounds_.min()[axis] - value * hidden;
  Vector2 pos = c->anchoredPosition();
  float target = pos[axis] + contentMin - contentBounds_.min()[axis];
  if (std::fabs(pos[axis] - target) > 0.01f) {
    pos[axis] = target;
    c->anchoredPosition(pos);
    velocity_[axis] = 0;
    UpdateBounds();
  }
}

void ScrollRect::RemapReferences(const CloneMap& map) {
  content_ = map.Find(content_.get());
  viewport_ = map.Find(viewport_.get());
  horizontalScrollbar_ = map.Find(horizontalScrollbar_.get());
  verticalScrollbar_ = map.Find(verticalScrollbar_.get());
}

const FieldTable<ScrollRect>& ScrollRect::Fields() {
  using S = ScrollRect;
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
