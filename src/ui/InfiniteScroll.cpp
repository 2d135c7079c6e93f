#include "ui/InfiniteScroll.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/ui/Canvas.h"

namespace KivUI {

using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;

void ItemUpdateEvent::Add(const void* owner, OnItemPositionChange fn) {
  for (auto& e : entries_) {
    if (e.first == owner) {
      e.second = std::move(fn);
      return;
    }
  }
  entries_.emplace_back(owner, std::move(fn));
}

void ItemUpdateEvent::Invoke(int32_t wrapIndex, int32_t realIndex, GameObject* obj) const {
  for (const auto& e : entries_) {
    if (e.second) e.second(wrapIndex, realIndex, obj);
  }
}

engine::Rect WorldRectOf(const RectTransform* rt, float scaleFactor) {
  if (rt == nullptr) return engine::Rect();
  engine::Vector3 p = rt->position();
  engine::Rect r = rt->rect();
  Vector2 pivot = rt->pivot();
  float w = r.width * scaleFactor, h = r.height * scaleFactor;
  return engine::Rect(p.x - pivot.x * w, p.y - pivot.y * h, w, h);
}

namespace {
int32_t WrapIndexOf(const RectTransform* item) { return std::atoi(item->gameObject()->name().c_str()); }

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
  if (m_ItemBase.get() != nullptr && m_itemScale == -1) {
    engine::Rect r = m_ItemBase->rect();
    m_itemScale = (direction == Direction::Vertical ? r.height : r.width) + static_cast<float>(spacing);
  }
  return m_itemScale;
}

float InfiniteScroll::AnchoredPosition() {
  RectTransform* rt = rectTransformOfList();
  if (rt == nullptr) return 0;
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

void InfiniteScroll::DestroyCopies() {
  for (auto& h : m_itemList) {
    if (RectTransform* rt = h.get()) engine::Object::Destroy(rt->gameObject());
  }
  m_itemList.clear();
}

void InfiniteScroll::Initilize() {
  RectTransform* own = rectTransformOfList();
  RectTransform* tmpl = m_ItemBase.get();
  engine::Transform* parent = transform()->parent();
  auto* sr = parent != nullptr ? parent->gameObject()->GetComponent<engine::ui::ScrollRect>() : nullptr;
  if (own == nullptr || tmpl == nullptr || sr == nullptr) return;
  // A second set-up replaces the copies instead of adding more.
  DestroyCopies();
  m_currentItemNo = 0;
  m_diffPreFramePosition = 0;

  std::vector<IInfiniteScrollSetup*> setups = GetComponents<IInfiniteScrollSetup>();
  scaleFactor = CanvasScaleAbove(this);
  sr->horizontal(direction == Direction::Horizontal);
  sr->vertical(direction == Direction::Vertical);
  sr->content(own);
  parentRect = WorldRectOf(sr->rectTransform(), scaleFactor);
  engine::Rect view = sr->rectTransform()->rect();
  m_viewSize = Vector2(view.width, view.height);

  tmpl->gameObject()->SetActive(false);
  for (IInfiniteScrollSetup* s : setups) s->OnPostSetupItems();
  for (int32_t i = 0; i < m_instantateItemCount; ++i) {
    GameObject* copy = engine::Object::Instantiate(tmpl->gameObject());
    auto* rt = dynamic_cast<RectTransform*>(copy->transform());
    if (rt == nullptr) {
      engine::Object::Destroy(copy);
      continue;
    }
    rt->SetParent(own, false);
    copy->name(std::to_string(i));
    Place(rt, static_cast<float>(i));
    m_itemList.emplace_back(rt);
    copy->SetActive(true);
    for (IInfiniteScrollSetup* s : setups) s->OnInitItem(copy);
  }
  isInit = true;
}

void InfiniteScroll::Update() {
  if (!isInit) return;
  std::erase_if(m_itemList, [](const engine::Handle<RectTransform>& h) { return !h; });
  const int32_t count = static_cast<int32_t>(m_itemList.size());
  float pitch = ItemScale();
  if (count == 0 || pitch <= 0) return;
  float pos = AnchoredPosition();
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
  while (std::round(pos) - std::round(m_diffPreFramePosition) > 0) {
    // Within the data: no copy moves before the first entry.
    if (dataCount >= 0 && m_currentItemNo <= 0) break;
    m_diffPreFramePosition += pitch;
    engine::Handle<RectTransform> last = m_itemList.back();
    m_itemList.pop_back();
    m_itemList.insert(m_itemList.begin(), last);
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
  engine::Transform* parent = transform()->parent();
  auto* sr = parent != nullptr ? parent->gameObject()->GetComponent<engine::ui::ScrollRect>() : nullptr;
  if (own == nullptr) return;
  float d = ItemScale() * static_cast<float>(std::max(index, 0));
  bool vertical = direction == Direction::Vertical;
  float contentLen = vertical ? own->rect().height : own->rect().width;
  float viewLen = vertical ? m_viewSize.y : m_viewSize.x;
  if (d + viewLen > contentLen) d = contentLen - viewLen;
  Vector2 p = own->anchoredPosition();
  if (vertical) {
    p.y = d;
  } else {
    p.x = -d;
  }
  own->anchoredPosition(p);
  if (sr != nullptr) sr->StopMovement();
}

void InfiniteScroll::OnDestroy() {
  m_ItemBase = nullptr;
  onUpdateItem.Clear();
  m_itemList.clear();
}

// ---------------------------------------------------------------- LimitScrollControl

LimitScrollControl* LimitScrollControl::Create(GameObject* go) {
  if (!engine::IsAlive(go)) return nullptr;
  if (go->GetComponent<InfiniteScroll>() == nullptr) go->AddComponent<InfiniteScroll>();
  auto* c = go->GetComponent<LimitScrollControl>();
  if (c == nullptr) c = go->AddComponent<LimitScrollControl>();
  c->init();
  return c;
}

void LimitScrollControl::init() {
  RectTransform* own = rectTransform();
  if (own == nullptr) own = gameObject()->AddComponent<RectTransform>();
  _mrectTransform = own;
  own->anchorMin(Vector2(0, 1));
  own->anchorMax(Vector2(0, 1));
  own->pivot(Vector2(0, 1));
  _minfiniteScroll = GetComponent<InfiniteScroll>();
  engine::Transform* parent = transform()->parent();
  _mScrollRect = parent != nullptr ? parent->gameObject()->GetComponent<engine::ui::ScrollRect>() : nullptr;
  if (engine::ui::ScrollRect* sr = _mScrollRect.get()) {
    sr->movementType(engine::ui::ScrollRect::MovementType::Elastic);
    if (InfiniteScroll* s = _minfiniteScroll.get()) {
      s->direction = sr->vertical() ? InfiniteScroll::Direction::Vertical : InfiniteScroll::Direction::Horizontal;
    }
  }
}

void LimitScrollControl::Initilize(GameObject* item, int32_t count, int32_t maxCount, OnItemInit initCall,
                                   OnItemPositionChange onItemUpdate) {
  onInitItemHandler = std::move(initCall);
  onUpdateItem = std::move(onItemUpdate);
  InfiniteScroll* s = _minfiniteScroll.get();
  if (s == nullptr || !engine::IsAlive(item)) return;
  s->m_instantateItemCount = count;
  auto* itemRt = dynamic_cast<RectTransform*>(item->transform());
  if (itemRt == nullptr) itemRt = item->AddComponent<RectTransform>();
  for (RectTransform* rt : {_mrectTransform.get(), itemRt}) {
    if (rt == nullptr) continue;
    rt->anchorMin(Vector2(0, 1));
    rt->anchorMax(Vector2(0, 1));
    rt->pivot(Vector2(0, 1));
  }
  s->m_ItemBase = itemRt;
  Max(maxCount);
  s->Initilize();
}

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

void LimitScrollControl::setSpaceing(int32_t sp) {
  if (InfiniteScroll* s = _minfiniteScroll.get()) s->spacing = sp;
}

void LimitScrollControl::refresh() {
  if (InfiniteScroll* s = _minfiniteScroll.get()) s->refresh();
}

void LimitScrollControl::OnPostSetupItems() {
  InfiniteScroll* s = _minfiniteScroll.get();
  if (s == nullptr) return;
  engine::Handle<LimitScrollControl> self(this);
  s->onUpdateItem.Add(this, [self](int32_t wrap, int32_t real, GameObject* obj) {
    if (LimitScrollControl* c = self.get()) c->OnUpdateItem(wrap, real, obj);
  });
}

void LimitScrollControl::OnInitItem(GameObject* obj) {
  if (onInitItemHandler) onInitItemHandler(obj);
}

void LimitScrollControl::OnUpdateItem(int32_t wrapIndex, int32_t realIndex, GameObject* obj) {
  if (onUpdateItem) onUpdateItem(wrapIndex + 1, realIndex + 1, obj);
}

void LimitScrollControl::Destory(GameObject* go) {
  if (!engine::IsAlive(go)) return;
  auto* c = go->GetComponent<LimitScrollControl>();
  if (c == nullptr) return;
  if (InfiniteScroll* s = c->_minfiniteScroll.get()) engine::Object::Destroy(s);
  c->onUpdateItem = nullptr;
  c->onInitItemHandler = nullptr;
  c->_minfiniteScroll = nullptr;
  c->_mScrollRect = nullptr;
  c->_mrectTransform = nullptr;
  engine::Object::Destroy(c);
}

}  // namespace KivUI
