#include "ui/KivBaseGrid.h"

namespace KivUI {

using engine::RectTransform;
using engine::Vector2;
using MovementType = engine::ui::ScrollRect::MovementType;

RectTransform* KivBaseGrid::Trans() {
  if (_Trans.get() == nullptr) _Trans = rectTransform();
  return _Trans.get();
}

RectTransform* KivBaseGrid::Parent() {
  if (_Parent.get() == nullptr) {
    engine::Transform* p = transform()->parent();
    _Parent = p != nullptr ? dynamic_cast<RectTransform*>(p) : nullptr;
  }
  return _Parent.get();
}

engine::ui::ScrollRect* KivBaseGrid::scrollRect() {
  if (!looked_) {
    looked_ = true;
    engine::Transform* p = transform()->parent();
    _scrollRect = p != nullptr ? p->gameObject()->GetComponent<engine::ui::ScrollRect>() : nullptr;
  }
  return _scrollRect.get();
}

void KivBaseGrid::Awake() {
  if (engine::ui::ScrollRect* sr = scrollRect()) _moveType = sr->movementType();
  refresh();
}

void KivBaseGrid::FindAllChild() {
  _childs.clear();
  RectTransform* own = Trans();
  if (own == nullptr) return;
  for (int32_t i = 0; i < own->childCount(); ++i) {
    auto* rt = dynamic_cast<RectTransform*>(own->GetChild(i));
    if (rt != nullptr && rt->gameObject()->activeInHierarchy()) _childs.emplace_back(rt);
  }
}

void KivBaseGrid::refresh() {
  FindAllChild();
  doLayout();
  needMove();
}

KivVerticalGrid* KivVerticalGrid::Create(engine::GameObject* go) {
  if (!engine::IsAlive(go)) return nullptr;
  auto* g = go->GetComponent<KivVerticalGrid>();
  return g != nullptr ? g : go->AddComponent<KivVerticalGrid>();
}

void KivVerticalGrid::doLayout() {
  RectTransform* own = Trans();
  if (own == nullptr) return;
  float sum = 0;
  for (auto& h : _childs) {
    RectTransform* c = h.get();
    if (c == nullptr || !c->gameObject()->activeSelf()) continue;
    c->anchoredPosition(Vector2(0, -sum));
    sum += c->rect().height;
  }
  own->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, sum);
}

void KivVerticalGrid::needMove() {
  engine::ui::ScrollRect* sr = scrollRect();
  RectTransform* p = Parent();
  if (sr == nullptr || p == nullptr || Trans() == nullptr) return;
  sr->movementType(p->rect().height > Trans()->rect().height ? MovementType::Clamped : _moveType);
}

KivHorizontalGrid* KivHorizontalGrid::Create(engine::GameObject* go) {
  if (!engine::IsAlive(go)) return nullptr;
  auto* g = go->GetComponent<KivHorizontalGrid>();
  return g != nullptr ? g : go->AddComponent<KivHorizontalGrid>();
}

void KivHorizontalGrid::doLayout() {
  RectTransform* own = Trans();
  if (own == nullptr) return;
  float sum = 0;
  for (auto& h : _childs) {
    RectTransform* c = h.get();
    if (c == nullptr || !c->gameObject()->activeSelf()) continue;
    c->anchoredPosition(Vector2(sum, 0));
    sum += c->rect().width;
  }
  own->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, sum);
}

void KivHorizontalGrid::needMove() {
  engine::ui::ScrollRect* sr = scrollRect();
  RectTransform* p = Parent();
  if (sr == nullptr || p == nullptr || Trans() == nullptr) return;
  sr->movementType(p->rect().width > Trans()->rect().width ? MovementType::Clamped : _moveType);
}

}  // namespace KivUI
