/*
 * Stacks item copies along one axis with a running sum and gives scripts a control to report them
 * and move the scroll. The control's Initilize prepares the list, which then makes its copies and
 * lays them out. Here refreshLayout runs only during that setup, so code that later parks or
 * resizes a copy has to call it again. refresh reports the copies through onUpdateItem and does
 * not restack them. Scroll moves asked of the control take effect one frame later, through
 * coroutines.
 */
#include "ui/SortScroll.h"

#include "platform/engine/Task.h"

namespace KivUI {

using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;

void SortScroll::Initilize() {
  if (m_rectTransform.get() == nullptr) m_rectTransform = rectTransform();
  RectTransform* own = m_rectTransform.get();
  RectTransform* tmpl = m_ItemBase.get();
  engine::ui::ScrollRect* sr = ParentScrollRect(this);
  // Checked before anything is attached or copied, so a failed setup leaves the item list as it
  // was.
  if (own == nullptr || tmpl == nullptr || sr == nullptr) return;
  m_viewSize = AttachToScroll(sr, own, direction == Direction::Vertical);
  MakeCopies(this, tmpl, own, m_instantateItemCount, m_itemList);
  refreshLayout();
}

void SortScroll::refreshLayout() {
  RectTransform* own = m_rectTransform.get();
  if (own == nullptr) return;
  bool vertical = direction == Direction::Vertical;
  float sum = 0;
  for (auto& h : m_itemList) {
    RectTransform* rt = h.get();
    if (rt == nullptr) continue;
    Vector2 a = rt->anchoredPosition();
    if ((vertical ? a.x : a.y) >= OutRange) continue;  // parked
    // sum still excludes this copy, so it is the copy's own offset. On a vertical list with
    // heights 100, 50 (parked) and 80, the shown copies land at y 0 and -100, and the content
    // becomes 180 high.
    rt->anchoredPosition(vertical ? Vector2(0, -sum) : Vector2(sum, 0));
    sum += vertical ? rt->rect().height : rt->rect().width;
  }
  own->SetSizeWithCurrentAnchors(vertical ? RectTransform::Axis::Vertical : RectTransform::Axis::Horizontal, sum);
}

void SortScroll::refresh() {
  for (size_t i = 0; i < m_itemList.size(); ++i) {
    RectTransform* rt = m_itemList[i].get();
    if (rt == nullptr) continue;
    // Parked copies are reported too. The second argument is the slot in m_itemList, so a
    // destroyed copy leaves a gap in the numbers instead of shifting the later ones.
    onUpdateItem.Invoke(WrapIndexOf(rt), static_cast<int32_t>(i), rt->gameObject());
  }
}

void SortScroll::OnDestroy() {
  m_ItemBase = nullptr;
  onUpdateItem.Clear();
  m_itemList.clear();
}

// ---------------------------------------------------------------- SortScrollControl

void SortScrollControl::init() {
  ScrollListControl<SortScroll>::init();
  auto* parent = dynamic_cast<RectTransform*>(transform()->parent());
  _mParentTransform = parent;
  // Taken once, here; refreshAll later puts the view back at this position, not at wherever it has
  // moved since.
  if (parent != nullptr) _mpos = parent->anchoredPosition();
}

void SortScrollControl::Initilize(GameObject* item, int32_t count, OnItemInit initCall,
                                  OnItemPositionChange onItemUpdate) {
  if (SortScroll* s = Prepare(item, count, std::move(initCall), std::move(onItemUpdate))) s->Initilize();
}

namespace {
// Arguments are passed by value because they must outlive the wait; the handles are tested again
// afterwards, as either object may be gone by then.
engine::Task SetPositionNextFrame(engine::Handle<SortScrollControl> c, engine::Handle<engine::ui::ScrollRect> sr,
                                  bool vertical, float value) {
  co_await engine::NextFrame{};
  if (!c || !sr) co_return;
  if (vertical) {
    sr->verticalNormalizedPosition(value);
  } else {
    sr->horizontalNormalizedPosition(value);
  }
}

engine::Task MoveBackNextFrame(engine::Handle<RectTransform> view, Vector2 pos) {
  co_await engine::NextFrame{};
  if (RectTransform* v = view.get()) v->anchoredPosition(pos);
}
}  // namespace

void SortScrollControl::MoveByStep(float value) {
  // While inactive the request is dropped, not kept for later.
  if (!gameObject()->activeInHierarchy() || !isActiveAndEnabled()) return;
  SortScroll* s = _minfiniteScroll.get();
  StartCoroutine(
      SetPositionNextFrame(this, _mScrollRect, s == nullptr || s->direction == SortScroll::Direction::Vertical, value));
}

void SortScrollControl::refresh() {
  if (SortScroll* s = _minfiniteScroll.get()) s->refresh();
}

engine::Vector2 SortScrollControl::getOutPosition() const {
  SortScroll* s = _minfiniteScroll.get();
  return s == nullptr || s->direction == SortScroll::Direction::Vertical ? SortScroll::OutVerticalPos()
                                                                         : SortScroll::OutHorizontalPos();
}

void SortScrollControl::refreshAll() {
  if (RectTransform* p = _mParentTransform.get()) p->anchoredPosition(getOutPosition());
  refresh();
  MoveByStep(0);
  if (gameObject()->activeInHierarchy() && isActiveAndEnabled()) {
    // Started after MoveByStep's coroutine and waiting one frame as well, so the view stays parked
    // until the next frame.
    StartCoroutine(MoveBackNextFrame(_mParentTransform, _mpos));
  }
}

void SortScrollControl::Forget() {
  ScrollListControl<SortScroll>::Forget();
  _mParentTransform = nullptr;
}

}  // namespace KivUI
