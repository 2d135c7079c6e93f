/*
 * Keeps the list's view and content bounds current and turns drags, wheel steps, inertia and
 * scrollbar changes into moves of the content. UpdateBounds sits under nearly every path: it
 * measures, lets UpdateItems add or return items, and measures again, so positions are read after
 * it, not before. Each frame LateUpdate settles the layout, refreshes the bounds, takes one motion
 * step and then reports changes by comparing with the remembered previous state. Normalised
 * positions are estimates over all entries, scaled up from the average size of the items currently
 * held.
 */
#include "ui/LoopScrollRect.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Mathf.h"
#include "platform/engine/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasUpdateRegistry.h"
#include "platform/ui/RectTransformUtility.h"

// The loop grid's movement: bounds, drag, wheel, the per-frame motion, the normalised position
// over the whole list, scrollbars, lifecycle and fields. Items are kept in LoopScrollRect.cpp.

namespace Ext::UI::LoopGrid {

using engine::Bounds;
using engine::RectTransform;
using engine::Vector2;
using engine::Vector3;
using engine::ui::PointerEventData;
using engine::ui::ScrollMotion;

// ---------------------------------------------------------------- bounds and movement

engine::ui::ScrollMotion LoopScrollRect::Motion() const {
  // Built anew on each call, so a changed setting counts from the next use. The values are matched
  // by position and must keep the order ScrollMotion expects.
  return {m_Horizontal, m_Vertical, m_MovementType, m_Elasticity, m_Inertia, m_DecelerationRate, m_ScrollSensitivity};
}

// With updateItems false this only measures and leaves the children alone. Without a view the
// previous view bounds stay in use.
void LoopScrollRect::UpdateBounds(bool updateItems) {
  RectTransform* view = viewRect();
  if (view != nullptr) m_ViewBounds = ScrollMotion::ViewBounds(view);
  RectTransform* c = m_Content.get();
  m_ContentBounds = ScrollMotion::EnclosingBounds(c, view);
  if (c == nullptr) return;
  if (updateItems && UpdateItems(m_ViewBounds, m_ContentBounds)) {
    // Changed children alter the content's size only once layout has run, so it is forced here
    // before the second measurement.
    engine::Canvas::ForceUpdateCanvases();
    m_ContentBounds = ScrollMotion::EnclosingBounds(c, view);
  }
  ScrollMotion::FitToView(m_ContentBounds, m_ViewBounds, c->pivot());
}

Vector2 LoopScrollRect::CalculateOffset(const Vector2& delta) const {
  return Motion().CalculateOffset(m_ContentBounds, m_ViewBounds, delta);
}

// An axis that is switched off keeps its current coordinate. A real move refreshes the bounds at
// once, which may add or return items, so callers should read the position back instead of
// assuming it equals their argument.
void LoopScrollRect::SetContentAnchoredPosition(Vector2 position) {
  RectTransform* c = m_Content.get();
  if (c == nullptr) return;
  Vector2 cur = c->anchoredPosition();
  if (!m_Horizontal) position.x = cur.x;
  if (!m_Vertical) position.y = cur.y;
  if (position != cur) {
    c->anchoredPosition(position);
    UpdateBounds();
  }
}

// Has two separate jobs: laying out the content again after its children were replaced, and a full
// first pass after the list is enabled. It does nothing during a running layout rebuild, because
// forcing another from inside it would re-enter the layout.
void LoopScrollRect::EnsureLayoutHasRebuilt() {
  if (engine::ui::CanvasUpdateRegistry::IsRebuildingLayout()) return;
  if (m_ContentChanged) {
    // Cleared before the rebuild, so a call made from within it does not start another.
    m_ContentChanged = false;
    if (RectTransform* c = m_Content.get()) engine::ui::LayoutRebuilder::ForceRebuildLayoutImmediate(c);
    if (m_HasRebuiltLayout) return;
  }
  if (m_HasRebuiltLayout) return;
  engine::Canvas::ForceUpdateCanvases();
  // What the post-layout pass does.
  UpdateBounds(false);
  UpdateScrollbars(Vector2(0, 0));
  UpdatePrevData();
  m_HasRebuiltLayout = true;
}

void LoopScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
  if (e.button != PointerEventData::Left) return;
  // A press stops the inertia at once, even if no drag follows.
  m_Velocity = Vector2(0, 0);
}

void LoopScrollRect::OnBeginDrag(PointerEventData& e) {
  // An empty list does not move.
  if (e.button != PointerEventData::Left || !IsListActive() || totalCount == 0) return;
  // Begin, drag and end each remember their own last event, so handling one kind does not hide
  // another.
  if (ScrollMotion::Seen(e, lastBeginEvent_)) return;
  UpdateBounds();
  m_PointerStartLocalCursor = Vector2(0, 0);
  if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, e.pressEventCamera,
                                                                        m_PointerStartLocalCursor)) {
    m_PointerStartLocalCursor = Vector2(0, 0);
  }
  // Read after UpdateBounds, since a change of items there can move the content.
  m_ContentStartPosition = m_Content->anchoredPosition();
  m_Dragging = true;
}

// Unlike the begin and drag handlers, this does not ask for an active or filled list, so a drag
// still ends when totalCount became 0 on the way.
void LoopScrollRect::OnEndDrag(PointerEventData& e) {
  if (e.button != PointerEventData::Left || ScrollMotion::Seen(e, lastEndEvent_)) return;
  m_Dragging = false;
}

void LoopScrollRect::OnDrag(PointerEventData& e) {
  if (e.button != PointerEventData::Left || !IsListActive() || totalCount == 0 || !m_Dragging) return;
  if (ScrollMotion::Seen(e, lastDragEvent_)) return;
  Vector2 local;
  if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, e.pressEventCamera,
                                                                        local)) {
    return;
  }
  UpdateBounds();
  // The target is measured from the start of the drag, not from the last event, so errors do not
  // add up. With the content starting at y 100 and the pointer going from local y 20 to 50, the
  // requested y is 130, which DragTo then weighs against the bounds.
  SetContentAnchoredPosition(Motion().DragTo(m_ContentStartPosition + (local - m_PointerStartLocalCursor),
                                             m_Content->anchoredPosition(), m_ContentBounds, m_ViewBounds,
                                             rubberScale));
}

void LoopScrollRect::OnScroll(PointerEventData& e) {
  if (!IsListActive() || totalCount == 0) return;
  EnsureLayoutHasRebuilt();
  UpdateBounds();
  Vector2 position = Motion().WheelTo(m_Content->anchoredPosition(), e.scrollDelta, m_ContentBounds, m_ViewBounds);
  SetContentAnchoredPosition(position);
  UpdateBounds();
}

void LoopScrollRect::LateUpdate() {
  RectTransform* c = m_Content.get();
  if (totalCount == 0 || c == nullptr || m_lock) return;
  EnsureLayoutHasRebuilt();
  UpdateBounds();
  float dt = engine::Time::unscaledDeltaTime();
  ScrollMotion motion = Motion();
  // Measured before this frame's step; the scrollbars below get this same offset.
  Vector2 offset = motion.CalculateOffset(m_ContentBounds, m_ViewBounds, Vector2(0, 0));
  // The spring takes the list's own smoothing time, wheel or not.
  Vector2 position;
  if (motion.Step(m_Dragging, c->anchoredPosition(), m_PrevPosition, offset, {m_Velocity, m_ElasticLast}, m_Elasticity,
                  dt, m_ContentBounds, m_ViewBounds, position)) {
    SetContentAnchoredPosition(position);
  }
  // Listeners hear only of real changes. The previous state is stored last, after the callback, so
  // moves made by a listener are included and not reported again next frame.
  if (!ScrollMotion::SameBounds(m_ViewBounds, m_PrevViewBounds) ||
      !ScrollMotion::SameBounds(m_ContentBounds, m_PrevContentBounds) || c->anchoredPosition() != m_PrevPosition) {
    UpdateScrollbars(offset);
    m_OnValueChanged.Invoke(normalizedPosition());
    UpdatePrevData();
  }
}

void LoopScrollRect::UpdatePrevData() {
  m_PrevPosition = m_Content.get() != nullptr ? m_Content->anchoredPosition() : Vector2(0, 0);
  m_PrevViewBounds = m_ViewBounds;
  m_PrevContentBounds = m_ContentBounds;
}

void LoopScrollRect::UpdateScrollbars(const Vector2& offset) {
  // The bars measure the whole list: the content holds a share of its entries.
  float share = totalCount > 0 ? static_cast<float>(itemTypeEnd - itemTypeStart) / static_cast<float>(totalCount) : 0;
  if (engine::ui::Scrollbar* h = m_HorizontalScrollbar.get()) {
    // itemTypeEnd is exclusive: items 10 to 20 of 100 give a share of 0.1. An empty or endless
    // list shows a full bar.
    h->size(totalCount > 0 ? ScrollMotion::BarSize(m_ViewBounds.size().x, offset.x, m_ContentBounds.size().x, share)
                           : 1.0f);
    h->value(horizontalNormalizedPosition());
  }
  if (engine::ui::Scrollbar* v = m_VerticalScrollbar.get()) {
    v->size(totalCount > 0 ? ScrollMotion::BarSize(m_ViewBounds.size().y, offset.y, m_ContentBounds.size().y, share)
                           : 1.0f);
    v->value(verticalNormalizedPosition());
  }
}

Vector2 LoopScrollRect::normalizedPosition() {
  return Vector2(horizontalNormalizedPosition(), verticalNormalizedPosition());
}

void LoopScrollRect::normalizedPosition(const Vector2& v) {
  SetNormalizedPosition(v.x, 0);
  SetNormalizedPosition(v.y, 1);
}

float LoopScrollRect::horizontalNormalizedPosition() {
  UpdateBounds();
  if (totalCount > 0 && itemTypeEnd > itemTypeStart) {
    // The average item width stands for all entries. Ten items from index 10 that are 1000 wide
    // give 100 each, so 100 entries span 10000. With the content's left edge at -200 the whole
    // list would begin at -1200; a view 400 wide starting at 0 is then at 1200 / 9600 = 0.125.
    float element = m_ContentBounds.size().x / static_cast<float>(itemTypeEnd - itemTypeStart);
    float total = element * static_cast<float>(totalCount);
    float offset = m_ContentBounds.min().x - element * static_cast<float>(itemTypeStart);
    float view = m_ViewBounds.size().x;
    // A list that fits the view has no scroll range, and dividing by it would give zero or
    // negative divisors, so the answer is just one end or the other.
    if (total <= view) return m_ViewBounds.min().x > offset ? 1.0f : 0.0f;
    return (m_ViewBounds.min().x - offset) / (total - view);
  }
  // An empty or endless list, or one holding no items, has no measurable place and reports the
  // middle.
  return 0.5f;
}

float LoopScrollRect::verticalNormalizedPosition() {
  UpdateBounds();
  if (totalCount > 0 && itemTypeEnd > itemTypeStart) {
    float element = m_ContentBounds.size().y / static_cast<float>(itemTypeEnd - itemTypeStart);
    float total = element * static_cast<float>(totalCount);
    // The y axis points up and entries run downwards, so the skipped entries are added above the
    // content's top edge. 0 is the top of the list and 1 the bottom. Eight items from index 4, 50
    // high each, with the top edge at 10 put the list's top at 210; with 20 entries and a view 300
    // high whose top is 0, the result is 210 / 700 = 0.3.
    float offset = m_ContentBounds.max().y + element * static_cast<float>(itemTypeStart);
    float view = m_ViewBounds.size().y;
    if (total <= view) return offset > m_ViewBounds.max().y ? 1.0f : 0.0f;
    return (offset - m_ViewBounds.max().y) / (total - view);
  }
  return 0.5f;
}

// Solves the getters' formulas for the distance to move. Endless lists and lists without items are
// left where they are.
void LoopScrollRect::SetNormalizedPosition(float value, int axis) {
  RectTransform* c = m_Content.get();
  if (c == nullptr || totalCount <= 0 || itemTypeEnd <= itemTypeStart) return;
  EnsureLayoutHasRebuilt();
  UpdateBounds();
  float count = static_cast<float>(itemTypeEnd - itemTypeStart);
  // Taken after UpdateBounds, which can itself shift the content.
  Vector3 local = c->localPosition();
  float change = 0;
  if (axis == 0) {
    float element = m_ContentBounds.size().x / count;
    float total = element * static_cast<float>(totalCount);
    float offset = m_ContentBounds.min().x - element * static_cast<float>(itemTypeStart);
    change = m_ViewBounds.min().x - value * (total - m_ViewBounds.size().x) - offset;
  } else {
    float element = m_ContentBounds.size().y / count;
    float total = element * static_cast<float>(totalCount);
    float offset = m_ContentBounds.max().y + element * static_cast<float>(itemTypeStart);
    // Continuing the vertical example, value 0.5 gives -(210 - 350 - 0) = 140: the content moves
    // up by 140 and the list's top lands at 350, half of 700.
    change = -(offset - value * (total - m_ViewBounds.size().y) - m_ViewBounds.max().y);
  }
  // Writing back a position just read from a list longer than the view gives a change near 0, so a
  // scrollbar echoing its value neither moves the content nor stops its inertia.
  if (std::fabs(change) > 0.01f) {
    if (axis == 0) {
      local.x += change;
    } else {
      local.y += change;
    }
    // Sets the local position directly, so the horizontal and vertical switches do not apply here,
    // and the bounds must be refreshed by hand afterwards.
    c->localPosition(local);
    m_Velocity[axis] = 0;
    UpdateBounds();
  }
}

// ---------------------------------------------------------------- scrollbars, lifecycle, fields

void LoopScrollRect::ListenScrollbar(engine::ui::Scrollbar* bar, int axis, bool on) {
  // One listener id per axis, 0 meaning none. An existing listener is removed before a new one is
  // added, so repeated calls never stack callbacks.
  int32_t& id = axis == 0 ? hListener_ : vListener_;
  if (bar == nullptr) return;
  if (id != 0) {
    bar->onValueChanged().RemoveListener(id);
    id = 0;
  }
  if (!on) return;
  // The bar may outlive the list, so the callback holds a handle and does nothing once the list is
  // gone.
  engine::Handle<LoopScrollRect> self(this);
  id = bar->onValueChanged().AddListener([self, axis](float v) {
    if (LoopScrollRect* s = self.get()) s->SetNormalizedPosition(v, axis);
  });
}

void LoopScrollRect::horizontalScrollbar(engine::ui::Scrollbar* s) {
  // The stored id belongs to the old bar, so it must be released before the bar is replaced.
  ListenScrollbar(m_HorizontalScrollbar.get(), 0, false);
  m_HorizontalScrollbar = s;
  ListenScrollbar(s, 0, true);
}

void LoopScrollRect::verticalScrollbar(engine::ui::Scrollbar* s) {
  ListenScrollbar(m_VerticalScrollbar.get(), 1, false);
  m_VerticalScrollbar = s;
  ListenScrollbar(s, 1, true);
}

void LoopScrollRect::OnEnable() {
  ListenScrollbar(m_HorizontalScrollbar.get(), 0, true);
  ListenScrollbar(m_VerticalScrollbar.get(), 1, true);
}

void LoopScrollRect::OnDisable() {
  ListenScrollbar(m_HorizontalScrollbar.get(), 0, false);
  ListenScrollbar(m_VerticalScrollbar.get(), 1, false);
  // Makes the next enable go through the full first layout pass again.
  m_HasRebuiltLayout = false;
  m_Velocity = Vector2(0, 0);
}

// Points a copied list at the counterparts of the source's objects, so that it does not drive the
// source's content or bars.
void LoopScrollRect::RemapReferences(const engine::CloneMap& map) {
  itemTemplate = map.Find(itemTemplate.get());
  m_cachePool = map.Find(m_cachePool.get());
  m_Content = map.Find(m_Content.get());
  m_ViewRect = map.Find(m_ViewRect.get());
  m_HorizontalScrollbar = map.Find(m_HorizontalScrollbar.get());
  m_VerticalScrollbar = map.Find(m_VerticalScrollbar.get());
}

// The strings are the keys of the stored data, so renaming one loses values saved under the old
// name. Run-time state such as the item range, velocity and bounds is not stored. The table is
// built once, on first use.
const engine::FieldTable<LoopScrollRect>& LoopScrollRect::Fields() {
  using L = LoopScrollRect;
  static const engine::FieldTable<L> t = engine::FieldTable<L>()
                                             .Add("itemTemplate", &L::itemTemplate)
                                             .Add("totalCount", &L::totalCount)
                                             .Add("poolSize", &L::poolSize)
                                             .Add("threshold", &L::threshold)
                                             .Add("reverseDirection", &L::reverseDirection)
                                             .Add("rubberScale", &L::rubberScale)
                                             .Add("cachePool", &L::m_cachePool)
                                             .Add("content", &L::m_Content)
                                             .Add("horizontal", &L::m_Horizontal)
                                             .Add("vertical", &L::m_Vertical)
                                             .Add("movementType", &L::m_MovementType)
                                             .Add("elasticity", &L::m_Elasticity)
                                             .Add("inertia", &L::m_Inertia)
                                             .Add("decelerationRate", &L::m_DecelerationRate)
                                             .Add("scrollSensitivity", &L::m_ScrollSensitivity)
                                             .Add("viewRect", &L::m_ViewRect)
                                             .Add("horizontalScrollbar", &L::m_HorizontalScrollbar)
                                             .Add("verticalScrollbar", &L::m_VerticalScrollbar);
  return t;
}

void LoopScrollRect::OnSerialize(engine::FieldWriter& out) const { Fields().Write(*this, out); }
void LoopScrollRect::OnDeserialize(const engine::FieldReader& in) { Fields().Read(*this, in); }

}  // namespace Ext::UI::LoopGrid
