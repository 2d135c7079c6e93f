/*
 * Shared groundwork for the lists of item copies: report listeners, top-left anchoring, hooking
 * into the parent's scroll rectangle, and making or destroying copies. A copy's object name
 * carries its number from MakeCopies to WrapIndexOf.
 */
#include "ui/ScrollListControl.h"

#include <cstdlib>
#include <string>

namespace KivUI {

using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;

// The owner pointer serves only as a key and is not dereferenced. Replacing in place lets a
// control register at every set-up without receiving reports twice.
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

void AnchorTopLeft(RectTransform* rt) {
  if (rt == nullptr) return;
  rt->anchorMin(Vector2(0, 1));
  rt->anchorMax(Vector2(0, 1));
  rt->pivot(Vector2(0, 1));
}

engine::ui::ScrollRect* ParentScrollRect(const engine::Component* c) {
  engine::Transform* parent = c->transform()->parent();
  return parent != nullptr ? parent->gameObject()->GetComponent<engine::ui::ScrollRect>() : nullptr;
}

Vector2 AttachToScroll(engine::ui::ScrollRect* sr, RectTransform* own, bool vertical) {
  sr->horizontal(!vertical);
  sr->vertical(vertical);
  sr->content(own);
  engine::Rect view = sr->rectTransform()->rect();
  return Vector2(view.width, view.height);
}

// A name that does not begin with a number gives 0, the same as the first copy.
int32_t WrapIndexOf(const RectTransform* item) { return std::atoi(item->gameObject()->name().c_str()); }

void DestroyCopies(ItemCopies& items) {
  for (auto& h : items) {
    if (RectTransform* rt = h.get()) engine::Object::Destroy(rt->gameObject());
  }
  items.clear();
}

void MakeCopies(engine::Component* list, RectTransform* tmpl, RectTransform* own, int32_t count, ItemCopies& items,
                const std::function<void(RectTransform*, int32_t)>& place) {
  DestroyCopies(items);
  std::vector<IInfiniteScrollSetup*> setups = list->GetComponents<IInfiniteScrollSetup>();
  tmpl->gameObject()->SetActive(false);
  // Runs before any copy exists, so listeners are registered by the time OnInitItem arrives.
  for (IInfiniteScrollSetup* s : setups) s->OnPostSetupItems();
  for (int32_t i = 0; i < count; ++i) {
    GameObject* copy = engine::Object::Instantiate(tmpl->gameObject());
    auto* rt = dynamic_cast<RectTransform*>(copy->transform());
    // A skipped copy leaves a gap in the numbers, so an index into items need not equal the copy's
    // name.
    if (rt == nullptr) {
      engine::Object::Destroy(copy);
      continue;
    }
    rt->SetParent(own, false);
    copy->name(std::to_string(i));
    if (place) place(rt, i);
    items.emplace_back(rt);
    // Switched on only after it is named, parented and placed, and before the set-up components
    // see it.
    copy->SetActive(true);
    for (IInfiniteScrollSetup* s : setups) s->OnInitItem(copy);
  }
}

}  // namespace KivUI
