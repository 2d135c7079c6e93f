#include "ui/SortScroll.h"

#include <cstdlib>
#include <string>

#include "platform/engine/Task.h"

namespace KivUI {

using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;

namespace {
engine::ui::ScrollRect* ParentScrollRect(const engine::Component* c) {
  engine::Transform* parent = c->transform()->parent();
  return parent != nullptr ? parent->gameObject()->GetComponent<engine::ui::ScrollRect>() : nullptr;
}
}  // namespace

void SortScroll::Initilize() {
  if (m_rectTransform.get() == nullptr) m_rectTransform = rectTransform();
  RectTransform* own = m_rectTransform.get();
  RectTransform* tmpl = m_ItemBase.get();
  engine::ui::ScrollRect* sr = ParentScrollRect(this);
  if (own == nullptr || tmpl == nullptr || sr == nullptr) return;
  for (auto& h : m_itemList) {
    if (RectTransform* rt = h.get()) engine::Object::Destroy(rt->gameObject());
  }
  m_itemList.clear();
  std::vector<IInfiniteScrollSetup*> setups = GetComponents<IInfiniteScrollSetup>();
  sr->horizontal(direction == Direction::Horizontal);
  sr->vertical(direction == Direction::Vertical);
  sr->content(own);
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
    m_itemList.emplace_back(rt);
    copy->SetActive(true);
    for (IInfiniteScrollSetup* s : setups) s->OnInitItem(copy);
  }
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
    rt->anchoredPosition(vertical ? Vector2(0, -sum) : Vector2(sum, 0));
    sum += vertical ? rt->rect().height : rt->rect().width;
  }
  own->SetSizeWithCurrentAnchors(vertical ? RectTransform::Axis::Vertical : RectTransform::Axis::Horizontal, sum);
}

void SortScroll::refresh() {
  for (size_t i = 0; i < m_itemList.size(); ++i) {
    RectTransform* rt = m_itemList[i].get();
    if (rt == nullptr) continue;
    onUpdateItem.Invoke(std::atoi(rt->gameObject()->name().c_str()), static_cast<int32_t>(i), rt->gameObject());
  }
}

void SortScroll::OnDestroy() {
  m_ItemBase = nullptr;
  onUpdateItem.Clear();
  m_itemList.clear();
}

// ---------------------------------------------------------------- SortScrollControl

SortScrollControl* SortScrollControl::Create(GameObject* go) {
  if (!engine::IsAlive(go)) return nullptr;
  if (go->GetComponent<SortScroll>() == nullptr) go->AddComponent<SortScroll>();
  auto* c = go->GetComponent<SortScrollControl>();
  if (c == nullptr) c = go->AddComponent<SortScrollControl>();
  c->init();
  return c;
}

void SortScrollControl::init() {
  RectTransform* own = rectTransform();
  if (own == nullptr) own = gameObject()->AddComponent<RectTransform>();
  _mrectTransform = own;
  _minfiniteScroll = GetComponent<SortScroll>();
  _mScrollRect = ParentScrollRect(this);
  if (engine::ui::ScrollRect* sr = _mScrollRect.get()) {
    sr->movementType(engine::ui::ScrollRect::MovementType::Elastic);
    if (SortScroll* s = _minfiniteScroll.get()) {
      s->direction = sr->vertical() ? SortScroll::Direction::Vertical : SortScroll::Direction::Horizontal;
    }
  }
  own->anchorMin(Vector2(0, 1));
  own->anchorMax(Vector2(0, 1));
  own->pivot(Vector2(0, 1));
  engine::Transform* parent = transform()->parent();
  _mParentTransform = parent != nullptr ? dynamic_cast<RectTransform*>(parent) : nullptr;
  if (RectTransform* p = _mParentTransform.get()) _mpos = p->anchoredPosition();
}

void SortScrollControl::Initilize(GameObject* item, int32_t count, OnItemInit initCall,
                                  OnItemPositionChange onItemUpdate) {
  onInitItemHandler = std::move(initCall);
  onUpdateItem = std::move(onItemUpdate);
  SortScroll* s = _minfiniteScroll.get();
  if (s == nullptr || !engine::IsAlive(item)) return;
  s->m_instantateItemCount = count;
  auto* itemRt = dynamic_cast<RectTransform*>(item->transform());
  if (itemRt == nullptr) itemRt = item->AddComponent<RectTransform>();
  s->m_ItemBase = itemRt;
  for (RectTransform* rt : {_mrectTransform.get(), itemRt}) {
    if (rt == nullptr) continue;
    rt->anchorMin(Vector2(0, 1));
    rt->anchorMax(Vector2(0, 1));
    rt->pivot(Vector2(0, 1));
  }
  s->Initilize();
}

namespace {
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
    StartCoroutine(MoveBackNextFrame(_mParentTransform, _mpos));
  }
}

void SortScrollControl::OnPostSetupItems() {
  SortScroll* s = _minfiniteScroll.get();
  if (s == nullptr) return;
  engine::Handle<SortScrollControl> self(this);
  s->onUpdateItem.Add(this, [self](int32_t wrap, int32_t real, GameObject* obj) {
    if (SortScrollControl* c = self.get()) c->OnUpdateItem(wrap, real, obj);
  });
}

void SortScrollControl::OnInitItem(GameObject* obj) {
  if (engine::IsAlive(obj) && onInitItemHandler) onInitItemHandler(obj);
}

void SortScrollControl::OnUpdateItem(int32_t wrapIndex, int32_t realIndex, GameObject* obj) {
  if (onUpdateItem) onUpdateItem(wrapIndex + 1, realIndex + 1, obj);
}

void SortScrollControl::Destory(GameObject* go) {
  if (!engine::IsAlive(go)) return;
  auto* c = go->GetComponent<SortScrollControl>();
  if (c == nullptr) return;
  if (SortScroll* s = c->_minfiniteScroll.get()) engine::Object::Destroy(s);
  c->onUpdateItem = nullptr;
  c->onInitItemHandler = nullptr;
  c->_minfiniteScroll = nullptr;
  c->_mScrollRect = nullptr;
  c->_mrectTransform = nullptr;
  c->_mParentTransform = nullptr;
  engine::Object::Destroy(c);
}

}  // namespace KivUI
