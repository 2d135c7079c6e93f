/*
 * Shows a long list through a small set of item copies. LimitScrollControl passes on the entry
 * count and sizes the content, then Initilize attaches the content to the scroll rectangle and
 * makes the copies. From then on Update compares the content's offset with m_diffPreFramePosition
 * and moves copies between the ends of m_itemList, keeping m_currentItemNo at the position of the
 * front copy. A jump just moves the content, and the copies catch up in Update.
 */
#include "ui/InfiniteScroll.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Canvas.h"

namespace KivUI {

using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;

// The transform's position is where its pivot sits, so the box starts pivot times size before it.
// At x 100 with pivot 0.5, width 40 and scale 2, the box runs from 60 to 140. Null gives a default
// rectangle.
engine::Rect WorldRectOf(const RectTransform* rt, float scaleFactor) {
  if (rt == nullptr) return engine::Rect();
  engine::Vector3 p = rt->position();
  engine::Rect r = rt->rect();
  Vector2 pivot = rt->pivot();
  float w = r.width * scaleFactor, h = r.height * scaleFactor;
  return engine::Rect(p.x - pivot.x * w, p.y - pivot.y * h, w, h);
}

namespace {
// The search starts at the parent, and the x scale stands for both axes. Without a parent or a
// canvas the scale is 1.
float CanvasScaleAbove(const engine::Component* c) {
  engine::Transform* parent = c->transform()->parent();
  if (parent == nullptr) return 1.0f;
  auto* canvas = parent->gameObject()->GetComponentInParent<engine::Canvas>();
  return canvas != nullptr ? canvas->transform()->localScale().x : 1.0f;
}
}  // namespace

// ---------------------------------------------------------------- InfiniteScroll

RectTransform* InfiniteScroll::rectTransformOfList() {
  if (m_rectTransform.get() == nullptr) m_rectTransform = rectTransform();
  return m_rectTransform.get();
}

float InfiniteScroll::ItemScale() {
  // -1 marks a pitch not yet measured. Once measured it is kept, so later changes to spacing or to
  // the template's size do not alter it. Without a template the result stays -1, which Update and
  // refresh turn away with their pitch <= 0 test.
  if (m_ItemBase.get() != nullptr && m_itemScale == -1) {
    engine::Rect r = m_ItemBase->rect();
    m_itemScale = (direction == Direction::Vertical ? r.height : r.width) + static_cast<float>(spacing);
  }
  return m_itemScale;
}

float InfiniteScroll::AnchoredPosition() {
  RectTransform* rt = rectTransformOfList();
  if (rt == nullptr) return 0;
  // Advancing raises the content's y on a vertical list but lowers its x on a horizontal one.
  // Negating y lets Update use the same comparisons for both.
  return direction == Direction::Vertical ? -rt->anchoredPosition().y : rt->anchoredPosition().x;
}

void InfiniteScroll::Place(RectTransform* item, float listPosition) {
  float pitch = ItemScale();
  if (direction == Direction::Vertical) {
    item->anchoredPosition(Vector2(0, -pitch * listPosition));
  } else {
    item->anchoredPosition(Vector2(pitch * listPosition, 0));
  }
}

void InfiniteScroll::Report(RectTransform* item, int32_t realIndex) {
  onUpdateItem.Invoke(WrapIndexOf(item), realIndex, item->gameObject());
}

void InfiniteScroll::Initilize() {
  RectTransform* own = rectTransformOfList();
  RectTransform* tmpl = m_ItemBase.get();
  engine::ui::ScrollRect* sr = ParentScrollRect(this);
  // With a piece missing, isInit stays false and Update does nothing.
  if (own == nullptr || tmpl == nullptr || sr == nullptr) return;
  m_currentItemNo = 0;
  m_diffPreFramePosition = 0;
  // Must come before parentRect, which is sized with it; check measures the copies with the same
  // factor.
  scaleFactor = CanvasScaleAbove(this);
  m_viewSize = AttachToScroll(sr, own, direction == Direction::Vertical);
  parentRect = WorldRectOf(sr->rectTransform(), scaleFactor);
  MakeCopies(this, tmpl, own, m_instantateItemCount, m_itemList,
             [this](RectTransform* rt, int32_t i) { Place(rt, static_cast<float>(i)); });
  isInit = true;
}

void InfiniteScroll::Update() {
  if (!isInit) return;
  // Destroyed copies go before the count is taken, because the loops below use the end copies
  // without a null test.
  std::erase_if(m_itemList, [](const engine::Handle<RectTransform>& h) { return !h; });
  const int32_t count = static_cast<int32_t>(m_itemList.size());
  float pitch = ItemScale();
  if (count == 0 || pitch <= 0) return;
  float pos = AnchoredPosition();
  // With pitch 100 and 9 copies, an offset of -210 is past -200: the front copy goes to position
  // 9, the reference becomes -100 and the loop stops at a difference of -110. Several turns can
  // run in one frame after a jump.
  while (pos - m_diffPreFramePosition < -2 * pitch) {
    // Within the data: the last copy never moves past the last entry.
    if (dataCount >= 0 && m_currentItemNo + count >= dataCount) break;
    m_diffPreFramePosition -= pitch;
    engine::Handle<RectTransform> first = m_itemList.front();
    m_itemList.erase(m_itemList.begin());
    m_itemList.push_back(first);
    Place(first.get(), static_cast<float>(count + m_currentItemNo));
    Report(first.get(), m_currentItemNo + count);
    ++m_currentItemNo;
  }
  // The way back triggers as soon as the offset rises above the reference, here at -90 against
  // -100. The gap between the two thresholds keeps a copy from flipping between the ends on small
  // movements; rounding ignores fractions.
  while (std::round(pos) - std::round(m_diffPreFramePosition) > 0) {
    // Within the data: no copy moves before the first entry.
    if (dataCount >= 0 && m_currentItemNo <= 0) break;
    m_diffPreFramePosition += pitch;
    engine::Handle<RectTransform> last = m_itemList.back();
    m_itemList.pop_back();
    m_itemList.insert(m_itemList.begin(), last);
    // Lowered before use, since the copy takes the position just ahead of the present front one.
    // The forward loop raises it after use for the matching reason.
    --m_currentItemNo;
    Place(last.get(), static_cast<float>(m_currentItemNo));
    Report(last.get(), m_currentItemNo);
  }
}

bool InfiniteScroll::check(const engine::Rect& source, RectTransform* target) const {
  engine::Rect r = WorldRectOf(target, scaleFactor);
  auto inside = [&](float x, float y) {
    return x >= source.xMin() && x < source.xMax() && y >= source.yMin() && y < source.yMax();
  };
  return inside(r.xMin(), r.yMin()) || inside(r.xMax(), r.yMin()) || inside(r.xMin(), r.yMax()) ||
         inside(r.xMax(), r.yMax());
}

// Returns an index into m_itemList, not a list position: the visible copy with the smallest offset
// along the axis, or -1 if none is visible. Copies parked at OutRange or beyond are passed over.
int32_t InfiniteScroll::getStartIndex() {
  int32_t best = -1;
  int64_t bestValue = 0;
  for (size_t i = 0; i < m_itemList.size(); ++i) {
    RectTransform* rt = m_itemList[i].get();
    if (rt == nullptr || !check(parentRect, rt)) continue;
    Vector2 a = rt->anchoredPosition();
    int64_t v = static_cast<int64_t>(std::fabs(direction == Direction::Vertical ? a.y : a.x));
    if (v >= OutRange) continue;
    if (best < 0 || v < bestValue) {
      best = static_cast<int32_t>(i);
      bestValue = v;
    }
  }
  return best;
}

void InfiniteScroll::refresh() {
  float pitch = ItemScale();
  if (m_itemList.empty() || pitch <= 0) return;
  int32_t s = getStartIndex();
  float a = 0;
  if (s < 0) {
    // No copy is visible (all parked, say): lay them out again from the recycling position.
    s = 0;
    a = pitch * static_cast<float>(std::max(m_currentItemNo, 0));
  } else {
    Vector2 ap = m_itemList[static_cast<size_t>(s)]->anchoredPosition();
    a = std::fabs(direction == Direction::Vertical ? ap.y : ap.x);
  }
  // The offset turns back into a list position: 300 at pitch 100 gives 3, so the copies from index
  // s onward get 3, 4, 5 and so on. Copies before s are left as they are.
  int32_t b = static_cast<int32_t>(std::lround(a / pitch));
  for (int32_t i = 0; s + i < static_cast<int32_t>(m_itemList.size()); ++i) {
    RectTransform* rt = m_itemList[static_cast<size_t>(s + i)].get();
    if (rt == nullptr) continue;
    Place(rt, static_cast<float>(b + i));
    Report(rt, b + i);
  }
}

void InfiniteScroll::moveByIndex(int32_t index) {
  RectTransform* own = rectTransformOfList();
  engine::ui::ScrollRect* sr = ParentScrollRect(this);
  if (own == nullptr) return;
  float d = ItemScale() * static_cast<float>(std::max(index, 0));
  bool vertical = direction == Direction::Vertical;
  float contentLen = vertical ? own->rect().height : own->rect().width;
  float viewLen = vertical ? m_viewSize.y : m_viewSize.x;
  // Stops the jump at the end of the content. Index 18 at pitch 100 asks for 1800, but with
  // content 2000 and view 500 it becomes 1500.
  if (d + viewLen > contentLen) d = contentLen - viewLen;
  Vector2 p = own->anchoredPosition();
  if (vertical) {
    p.y = d;
  } else {
    p.x = -d;
  }
  own->anchoredPosition(p);
  // Ends any leftover scrolling speed, which would carry the content away from the new place.
  if (sr != nullptr) sr->StopMovement();
}

void InfiniteScroll::OnDestroy() {
  m_ItemBase = nullptr;
  onUpdateItem.Clear();
  m_itemList.clear();
}

// ---------------------------------------------------------------- LimitScrollControl

void LimitScrollControl::Initilize(GameObject* item, int32_t count, int32_t maxCount, OnItemInit initCall,
                                   OnItemPositionChange onItemUpdate) {
  InfiniteScroll* s = Prepare(item, count, std::move(initCall), std::move(onItemUpdate));
  if (s == nullptr) return;
  // Comes before the list's Initilize so that the content has its length and recycling its bound
  // when the copies are laid out.
  Max(maxCount);
  s->Initilize();
}

// The value is kept even when there is no list yet. The length counts one spacing per entry, the
// last included: 20 entries of 90 plus 10 give 2000. Copies are not placed again here.
void LimitScrollControl::Max(int32_t value) {
  max = value;
  InfiniteScroll* s = _minfiniteScroll.get();
  RectTransform* own = _mrectTransform.get();
  if (s == nullptr || own == nullptr) return;
  s->dataCount = value;
  Vector2 size = own->sizeDelta();
  float length = s->ItemScale() * static_cast<float>(value);
  if (s->direction == InfiniteScroll::Direction::Vertical) {
    size.y = length;
  } else {
    size.x = length;
  }
  own->sizeDelta(size);
}

void LimitScrollControl::MoveByStep(int32_t value) {
  if (InfiniteScroll* s = _minfiniteScroll.get()) s->moveByIndex(value);
}

// Takes effect only before the pitch is first measured, which Max and Initilize both bring about.
void LimitScrollControl::setSpaceing(int32_t sp) {
  if (InfiniteScroll* s = _minfiniteScroll.get()) s->spacing = sp;
}

void LimitScrollControl::refresh() {
  if (InfiniteScroll* s = _minfiniteScroll.get()) s->refresh();
}

}  // namespace KivUI
