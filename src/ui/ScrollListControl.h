#pragma once
// What the two lists of item copies inside an engine scroll rectangle share: the limit list
// (InfiniteScroll, equal-sized copies recycled as the content scrolls) and the sorted list
// (SortScroll, copies of differing sizes stacked). The list's object is the scroll rectangle's
// content, a child of the object that carries the scroll rectangle.
//
// - The set-up interface IInfiniteScrollSetup: components on the list's object hear when the
//   copies are about to be made (OnPostSetupItems), of every copy made (OnInitItem) and of
//   every copy given a list position (OnUpdateItem).
// - The copies: a second set-up replaces them; each copy is named by its number (the wrap
//   index the reports carry), parented under the list, active; the template is switched off.
// - ScrollListControl<List>: the scripts' facade over either list (LimitScrollControl,
//   SortScrollControl): it hangs the list and its item from their top-left corner, takes the
//   parent's scroll rectangle (elastic; the list's axis from the axis the rectangle moves on),
//   and forwards the item callbacks with 1-based indices.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Vector2.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/UIBehaviour.h"

namespace KivUI {

using OnItemPositionChange = std::function<void(int32_t wrapIndex, int32_t realIndex, engine::GameObject* obj)>;
using OnItemInit = std::function<void(engine::GameObject* obj)>;

class IInfiniteScrollSetup {
 public:
  virtual ~IInfiniteScrollSetup() = default;
  virtual void OnPostSetupItems() = 0;
  virtual void OnInitItem(engine::GameObject* obj) = 0;
  virtual void OnUpdateItem(int32_t wrapIndex, int32_t realIndex, engine::GameObject* obj) = 0;
};

// Listeners of a list's item reports; one per owner (adding again replaces).
class ItemUpdateEvent {
 public:
  void Add(const void* owner, OnItemPositionChange fn);
  void Clear() { entries_.clear(); }
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  void Invoke(int32_t wrapIndex, int32_t realIndex, engine::GameObject* obj) const;

 private:
  std::vector<std::pair<const void*, OnItemPositionChange>> entries_;
};

using ItemCopies = std::vector<engine::Handle<engine::RectTransform>>;

// Sets the rectangle's anchor minimum, anchor maximum and pivot to its top-left corner (0, 1).
void AnchorTopLeft(engine::RectTransform* rt);
// The engine scroll rectangle of the component's parent object, or null.
engine::ui::ScrollRect* ParentScrollRect(const engine::Component* c);
// Lets `sr` move `own` along one axis only; returns the size of the scroll rectangle's view.
engine::Vector2 AttachToScroll(engine::ui::ScrollRect* sr, engine::RectTransform* own, bool vertical);
// The number a copy is named by.
int32_t WrapIndexOf(const engine::RectTransform* item);
void DestroyCopies(ItemCopies& items);
// Replaces `items` by `count` copies of `tmpl` under `own`, told to the list object's set-up
// components; `place` (when given) positions copy i before it is switched on.
void MakeCopies(engine::Component* list, engine::RectTransform* tmpl, engine::RectTransform* own, int32_t count,
                ItemCopies& items, const std::function<void(engine::RectTransform*, int32_t)>& place = nullptr);

template <class List>
class ScrollListControl : public engine::ui::UIBehaviour, public IInfiniteScrollSetup {
 public:
  void init() {
    engine::RectTransform* own = rectTransform();
    if (own == nullptr) own = gameObject()->template AddComponent<engine::RectTransform>();
    _mrectTransform = own;
    _minfiniteScroll = GetComponent<List>();
    _mScrollRect = ParentScrollRect(this);
    if (engine::ui::ScrollRect* sr = _mScrollRect.get()) {
      sr->movementType(engine::ui::ScrollRect::MovementType::Elastic);
      if (List* s = _minfiniteScroll.get()) {
        s->direction = sr->vertical() ? List::Direction::Vertical : List::Direction::Horizontal;
      }
    }
    AnchorTopLeft(own);
  }

  void OnPostSetupItems() override {
    List* s = _minfiniteScroll.get();
    if (s == nullptr) return;
    engine::Handle<ScrollListControl> self(this);
    s->onUpdateItem.Add(this, [self](int32_t wrap, int32_t real, engine::GameObject* obj) {
      if (ScrollListControl* c = self.get()) c->OnUpdateItem(wrap, real, obj);
    });
  }
  void OnInitItem(engine::GameObject* obj) override {
    if (engine::IsAlive(obj) && onInitItemHandler) onInitItemHandler(obj);
  }
  void OnUpdateItem(int32_t wrapIndex, int32_t realIndex, engine::GameObject* obj) override {
    if (onUpdateItem) onUpdateItem(wrapIndex + 1, realIndex + 1, obj);
  }

  List* scroll() const { return _minfiniteScroll.get(); }
  engine::ui::ScrollRect* scrollRect() const { return _mScrollRect.get(); }

  int32_t max = 0;
  int32_t defaultMax = 0;

 protected:
  // The object's control of kind `Control`, with its list, both added when missing.
  template <class Control>
  static Control* CreateOn(engine::GameObject* go) {
    if (!engine::IsAlive(go)) return nullptr;
    if (go->GetComponent<List>() == nullptr) go->AddComponent<List>();
    auto* c = go->GetComponent<Control>();
    if (c == nullptr) c = go->AddComponent<Control>();
    c->init();
    return c;
  }
  // Destroys the object's control of kind `Control` and its list.
  template <class Control>
  static void DestroyOn(engine::GameObject* go) {
    if (!engine::IsAlive(go)) return;
    auto* c = go->GetComponent<Control>();
    if (c == nullptr) return;
    auto* base = static_cast<ScrollListControl*>(c);
    if (List* s = base->_minfiniteScroll.get()) engine::Object::Destroy(s);
    base->Forget();
    engine::Object::Destroy(c);
  }
  // The first part of the set-up: keeps the callbacks, gives the list its template and copy
  // count; null when there is no list or no item.
  List* Prepare(engine::GameObject* item, int32_t count, OnItemInit initCall, OnItemPositionChange onItemUpdate) {
    onInitItemHandler = std::move(initCall);
    onUpdateItem = std::move(onItemUpdate);
    List* s = _minfiniteScroll.get();
    if (s == nullptr || !engine::IsAlive(item)) return nullptr;
    s->m_instantateItemCount = count;
    auto* itemRt = dynamic_cast<engine::RectTransform*>(item->transform());
    if (itemRt == nullptr) itemRt = item->AddComponent<engine::RectTransform>();
    AnchorTopLeft(_mrectTransform.get());
    AnchorTopLeft(itemRt);
    s->m_ItemBase = itemRt;
    return s;
  }
  virtual void Forget() {
    onUpdateItem = nullptr;
    onInitItemHandler = nullptr;
    _minfiniteScroll = nullptr;
    _mScrollRect = nullptr;
    _mrectTransform = nullptr;
  }

  engine::Handle<List> _minfiniteScroll;
  engine::Handle<engine::ui::ScrollRect> _mScrollRect;
  engine::Handle<engine::RectTransform> _mrectTransform;
  OnItemPositionChange onUpdateItem;
  OnItemInit onInitItemHandler;
};

}  // namespace KivUI
