/*
 * Lays out a content rectangle's children along one axis and adjusts the scroll rectangle around
 * it. A refresh collects the children, lets the subclass stack them and then compares content with
 * view; this order matters because the comparison reads the size that stacking has just set. The
 * subclasses differ in the axis alone.
 */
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
  // Looked up once, and a missing scroll rectangle is remembered too, whereas Trans and Parent try
  // again while they have nothing.
  if (!looked_) {
    looked_ = true;
    engine::Transform* p = transform()->parent();
    _scrollRect = p != nullptr ? p->gameObject()->GetComponent<engine::ui::ScrollRect>() : nullptr;
  }
  return _scrollRect.get();
}

void KivBaseGrid::Awake() {
  // Read before refresh, which may clamp the scroll rectangle; read afterwards, the original type
  // would be lost.
  if (engine::ui::ScrollRect* sr = scrollRect()) _moveType = sr->movementType();
  refresh();
}

void KivBaseGrid::FindAllChild() {
  _childs.clear();
  RectTransform* own = Trans();
  if (own == nullptr) return;
  for (int32_t i = 0; i < own->childCount(); ++i) {
    auto* rt = dynamic_cast<RectTransform*>(own->GetChild(i));
    // A child counts only if its ancestors are active as well.
    if (rt != nullptr && rt->gameObject()->activeInHierarchy()) _childs.emplace_back(rt);
  }
}

void KivBaseGrid::refresh() {
  FindAllChild();
  doLayout();
  needMove();
}

void KivBaseGrid::Stack(RectTransform::Axis axis) {
  RectTransform* own = Trans();
  if (own == nullptr) return;
  const bool vertical = axis == RectTransform::Axis::Vertical;
  // Heights 40, 60 and 30 land at y 0, -40 and -100, and the content becomes 130 long. With no
  // children it becomes 0.
  float sum = 0;
  for (auto& h : _childs) {
    RectTransform* c = h.get();
    if (c == nullptr || !c->gameObject()->activeSelf()) continue;
    c->anchoredPosition(vertical ? Vector2(0, -sum) : Vector2(sum, 0));
    sum += vertical ? c->rect().height : c->rect().width;
  }
  own->SetSizeWithCurrentAnchors(axis, sum);
}

void KivBaseGrid::ClampWhileItFits(RectTransform::Axis axis) {
  engine::ui::ScrollRect* sr = scrollRect();
  RectTransform* p = Parent();
  RectTransform* own = Trans();
  if (sr == nullptr || p == nullptr || own == nullptr) return;
  const bool vertical = axis == RectTransform::Axis::Vertical;
  const float view = vertical ? p->rect().height : p->rect().width;
  const float content = vertical ? own->rect().height : own->rect().width;
  // Equal lengths do not clamp: a view of 500 around content of 500 gets _moveType.
  sr->movementType(view > content ? MovementType::Clamped : _moveType);
}

namespace {
// Reuses a grid already on the object without refreshing it; a dead object gives null.
template <class Grid>
Grid* GridOn(engine::GameObject* go) {
  if (!engine::IsAlive(go)) return nullptr;
  auto* g = go->GetComponent<Grid>();
  return g != nullptr ? g : go->AddComponent<Grid>();
}
}  // namespace

KivVerticalGrid* KivVerticalGrid::Create(engine::GameObject* go) { return GridOn<KivVerticalGrid>(go); }
void KivVerticalGrid::doLayout() { Stack(RectTransform::Axis::Vertical); }
void KivVerticalGrid::needMove() { ClampWhileItFits(RectTransform::Axis::Vertical); }

KivHorizontalGrid* KivHorizontalGrid::Create(engine::GameObject* go) { return GridOn<KivHorizontalGrid>(go); }
void KivHorizontalGrid::doLayout() { Stack(RectTransform::Axis::Horizontal); }
void KivHorizontalGrid::needMove() { ClampWhileItFits(RectTransform::Axis::Horizontal); }

}  // namespace KivUI
