/*
 * Runs a horizontal row of page copies that is dragged through its parent object and snaps to a
 * page on release. Initilize must come first: it measures the template, makes the copies and hooks
 * the parent's drag listener; refresh then sets the number of pages and jumps to one. Drags, jumps
 * and the end of a snap all finish in Check, which moves copies from one end of the row to the
 * other and reports their new pages through onUpdateItem. Callbacks count pages from 1, while
 * positions and m_currentItemNo count from 0.
 */
#include "ui/PageScrollControl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/tween/UIShortcuts.h"
#include "platform/ui/Canvas.h"
#include "ui/EventListener.h"
#include "ui/InfiniteScroll.h"

namespace KivUI {

using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;

PageScrollControl* PageScrollControl::Create(GameObject* go) {
  if (!engine::IsAlive(go)) return nullptr;
  auto* c = go->GetComponent<PageScrollControl>();
  return c != nullptr ? c : go->AddComponent<PageScrollControl>();
}

// Looked up on first use and again whenever the handle has gone null; callers still have to check
// the result.
RectTransform* PageScrollControl::row() {
  if (m_rectTransform.get() == nullptr) m_rectTransform = rectTransform();
  return m_rectTransform.get();
}

void PageScrollControl::Place(RectTransform* item, int32_t page) {
  item->anchoredPosition(Vector2(ItemScale() * static_cast<float>(page), childPosY));
}

// The callbacks and the parent are stored before the template is checked. With a missing template
// or row, a first set-up therefore ends with no copies and no drag handlers, and Empty() stays
// true.
void PageScrollControl::Initilize(GameObject* item, int32_t _pageCount, OnInitCall initCall, OnRenderData onRenderData,
                                  ShowPageBar bar) {
  engine::Transform* parent = transform()->parent();
  if (parent != nullptr) {
    // The canvas scale has to be known before the parent's rectangle is taken, because WorldRectOf
    // receives it; OnDrag later divides pointer movement by the same factor.
    if (auto* canvas = parent->gameObject()->GetComponentInParent<engine::Canvas>()) {
      scaleFactor = canvas->transform()->localScale().x;
    }
    root = parent->gameObject();
    parentRect = WorldRectOf(dynamic_cast<RectTransform*>(parent), scaleFactor);
  }
  _initCall = std::move(initCall);
  onUpdateItem = std::move(onRenderData);
  showPageBar = std::move(bar);
  m_instantateItemCount = _pageCount;
  auto* tmpl = engine::IsAlive(item) ? dynamic_cast<RectTransform*>(item->transform()) : nullptr;
  if (tmpl == nullptr || row() == nullptr) return;
  _itemScale = tmpl->rect().width;
  childPosY = tmpl->anchoredPosition().y;
  posY = row()->anchoredPosition().y;
  for (int32_t h = 1; h <= m_instantateItemCount; ++h) {
    GameObject* copy = engine::Object::Instantiate(item);
    auto* rt = dynamic_cast<RectTransform*>(copy->transform());
    // The name is data: LayoutRefresh and Check parse it back into the copy number they hand to
    // onUpdateItem, so renaming a copy breaks its reports.
    copy->name(std::to_string(h));
    rt->SetParent(tmpl->parent(), false);
    Place(rt, h - 1);
    m_itemList.emplace_back(rt);
    if (_initCall) _initCall(copy, h);
  }
  ListenDrags(true);
}

void PageScrollControl::ListenDrags(bool on) {
  GameObject* r = root.get();
  if (r == nullptr) return;
  DragEventListener* l = DragEventListener::Get(r, 0, 0, {});
  if (!on) {
    l->onBeginDrag = nullptr;
    l->onDrag = nullptr;
    l->onEndDrag = nullptr;
    return;
  }
  // The listener sits on the parent object and can outlive this component, so the handlers hold a
  // handle and do nothing once it is gone.
  engine::Handle<PageScrollControl> self(this);
  l->onBeginDrag = [self](engine::ui::PointerEventData& e) {
    if (PageScrollControl* c = self.get()) c->OnBeginDrag(e);
  };
  l->onDrag = [self](engine::ui::PointerEventData& e) {
    if (PageScrollControl* c = self.get()) c->OnDrag(e);
  };
  l->onEndDrag = [self](engine::ui::PointerEventData& e) {
    if (PageScrollControl* c = self.get()) c->OnEndDrag(e);
  };
}

void PageScrollControl::refresh(int32_t pageCount, int32_t page) {
  _pageMax = pageCount;
  // pageMax is the last 0-based page: 5 pages give 4, and the bar is told 5. With no pages it
  // becomes 1, so CanMove() is true and it is Empty() that blocks dragging.
  pageMax = pageCount == 0 ? 1 : pageCount - 1;
  int32_t p = page == 0 ? 1 : page;
  LayoutRefresh();
  changPageNum(p);
  if (showPageBar) showPageBar(pageCount == 0 ? 1 : pageMax + 1, p);
}

// Starts from the copy that has a corner inside the parent and lies nearest to x = 0, or from the
// first copy if none qualifies, and lays that one and its successors out one pitch apart. With a
// pitch of 100 and a start at x = 200, they are reported as pages 3, 4 and so on. Copies before
// the start are neither moved nor reported.
void PageScrollControl::LayoutRefresh() {
  float pitch = ItemScale();
  int32_t s = -1;
  int64_t best = 0;
  auto inside = [&](float x, float y) {
    return x >= parentRect.xMin() && x < parentRect.xMax() && y >= parentRect.yMin() && y < parentRect.yMax();
  };
  for (size_t i = 0; i < m_itemList.size(); ++i) {
    RectTransform* rt = m_itemList[i].get();
    if (rt == nullptr) continue;
    engine::Rect r = WorldRectOf(rt, scaleFactor);
    bool visible = inside(r.xMin(), r.yMin()) || inside(r.xMax(), r.yMin()) || inside(r.xMin(), r.yMax()) ||
                   inside(r.xMax(), r.yMax());
    if (!visible) continue;
    int64_t v = static_cast<int64_t>(std::fabs(rt->anchoredPosition().x));
    if (v >= OutRange) continue;
    if (s < 0 || v < best) {
      s = static_cast<int32_t>(i);
      best = v;
    }
  }
  if (s < 0) s = 0;
  if (m_itemList.empty() || pitch <= 0) return;
  float x0 = m_itemList[static_cast<size_t>(s)]->anchoredPosition().x;
  for (int32_t i = 0; s + i < static_cast<int32_t>(m_itemList.size()); ++i) {
    RectTransform* rt = m_itemList[static_cast<size_t>(s + i)].get();
    if (rt == nullptr) continue;
    rt->anchoredPosition(Vector2(x0 + pitch * static_cast<float>(i), childPosY));
    if (onUpdateItem) {
      onUpdateItem(std::atoi(rt->gameObject()->name().c_str()), static_cast<int32_t>(x0 / pitch) + i + 1);
    }
  }
}

// Takes a 1-based page: page 3 at a pitch of 100 puts the row at x = -200. A jump can cross
// several pages, which the loops in Check catch up with.
void PageScrollControl::changPageNum(int32_t page) {
  if (RectTransform* r = row()) {
    r->anchoredPosition(Vector2(-(ItemScale() * static_cast<float>(page - 1)), posY));
    Check();
  }
}

bool PageScrollControl::CanMove() const { return pageMax > 0; }

bool PageScrollControl::Empty() const { return m_itemList.empty() || _pageMax <= 0; }

// Keeps m_itemList in left-to-right order and m_diffPreFramePosition equal to -pitch *
// m_currentItemNo, where m_currentItemNo is the 0-based page of the first copy. Each loop must
// change all three together.
void PageScrollControl::Check() {
  RectTransform* r = row();
  const int32_t count = static_cast<int32_t>(m_itemList.size());
  float pitch = ItemScale();
  if (r == nullptr || count == 0 || pitch <= 0) return;
  float pos = r->anchoredPosition().x;
  // Pages are the data: copies never move before the first page or past the last one.
  int32_t pages = _pageMax > 0 ? _pageMax : count;
  // With a pitch of 100, 4 copies, 10 pages and the row at -250, the first copy moves to x = 400
  // and is reported as page 5. The offset becomes -100, and -150 no longer passes the test.
  while (pos - m_diffPreFramePosition < -2 * pitch) {
    if (m_currentItemNo + count >= pages) break;
    m_diffPreFramePosition -= pitch;
    engine::Handle<RectTransform> first = m_itemList.front();
    m_itemList.erase(m_itemList.begin());
    m_itemList.push_back(first);
    Place(first.get(), count + m_currentItemNo);
    if (onUpdateItem) onUpdateItem(std::atoi(first->gameObject()->name().c_str()), m_currentItemNo + count + 1);
    ++m_currentItemNo;
  }
  while (pos - m_diffPreFramePosition > 0) {
    if (m_currentItemNo <= 0) break;
    m_diffPreFramePosition += pitch;
    engine::Handle<RectTransform> last = m_itemList.back();
    m_itemList.pop_back();
    m_itemList.insert(m_itemList.begin(), last);
    --m_currentItemNo;
    Place(last.get(), m_currentItemNo);
    if (onUpdateItem) onUpdateItem(std::atoi(last->gameObject()->name().c_str()), m_currentItemNo + 1);
  }
}

void PageScrollControl::OnBeginDrag(engine::ui::PointerEventData& /*e*/) {
  if (!CanMove() || Empty()) return;
  if (RectTransform* r = row()) orgPosition = r->anchoredPosition();
}

void PageScrollControl::OnDrag(engine::ui::PointerEventData& e) {
  // An empty carousel does not drag.
  if (!CanMove() || Empty()) return;
  RectTransform* r = row();
  if (r == nullptr) return;
  // Screen pixels into the canvas's units.
  double dx = static_cast<double>(e.delta.x) / (scaleFactor != 0 ? scaleFactor : 1.0f);
  double pitch = ItemScale();
  double x = static_cast<double>(r->anchoredPosition().x) + dx;
  // A step that would leave the range is dropped whole, not clamped, and leaves moveDir as it was.
  // With a pitch of 100 and pageMax 4, x may run from -430 to 30.
  if (pitch * 0.3 < x || x < -((pageMax + 0.3) * pitch)) return;
  moveDir = static_cast<float>(dx);
  r->anchoredPosition(Vector2(static_cast<float>(x), posY));
  Check();
}

void PageScrollControl::OnEndDrag(engine::ui::PointerEventData& /*e*/) {
  if (!CanMove() || Empty()) return;
  RectTransform* r = row();
  if (r == nullptr) return;
  // Drags stay off while the row snaps, so every path from here on has to switch them on again: at
  // once if no tween was made, otherwise when it completes.
  ListenDrags(false);
  float pitch = ItemScale();
  int32_t rr = static_cast<int32_t>(std::floor(std::fabs(r->anchoredPosition().x / pitch)));
  // Released at x = -230 with a pitch of 100, rr is 2: a last move to the right goes back to index
  // 2, any other goes on to 3, capped at pageMax.
  int32_t b = moveDir > 0 ? std::max(rr, 0) : std::min(rr + 1, pageMax);
  auto t = tween::DOAnchorPos3D(r, engine::Vector3(-(pitch * static_cast<float>(b)), posY, 0), 0.5f, false);
  if (!t) {
    ListenDrags(true);
    return;
  }
  t->SetEase(1);
  engine::Handle<PageScrollControl> self(this);
  t->OnComplete([self, b] {
    PageScrollControl* c = self.get();
    if (c == nullptr) return;
    c->Check();
    if (c->showPageBar) c->showPageBar(c->_pageMax == 0 ? c->pageMax : c->pageMax + 1, b + 1);
    c->ListenDrags(true);
  });
  snap_ = t;
}

void PageScrollControl::Destory(GameObject* go) {
  if (!engine::IsAlive(go)) return;
  auto* c = go->GetComponent<PageScrollControl>();
  if (c == nullptr) return;
  engine::Object::Destroy(c);
  // Has to run before root is cleared, since the listener is found through it.
  c->ListenDrags(false);
  c->root = nullptr;
  c->m_itemList.clear();
}

}  // namespace KivUI
