#pragma once
// The sorted list: a fixed number of item copies of differing sizes stacked one after another
// along one axis inside an engine scroll rectangle (the list's object is the scroll
// rectangle's content). A copy parked far to the side (x >= 1000000 on a vertical list, y on
// a horizontal one) takes no space. Nothing is recycled; the scripts decide per copy what it
// shows, whether it is parked and how large it is. SortScrollControl is the scripts' facade.
#include <cstdint>
#include <vector>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Vector2.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/UIBehaviour.h"
#include "ui/ScrollListControl.h"

namespace KivUI {

class SortScroll : public engine::ui::UIBehaviour {
 public:
  enum class Direction : int32_t { Vertical = 0, Horizontal = 1 };
  static constexpr float OutRange = 1000000.0f;
  static engine::Vector2 OutVerticalPos() { return engine::Vector2(OutRange, 0); }
  static engine::Vector2 OutHorizontalPos() { return engine::Vector2(0, OutRange); }

  engine::Handle<engine::RectTransform> m_ItemBase;
  int32_t m_instantateItemCount = 9;
  Direction direction = Direction::Vertical;
  ItemUpdateEvent onUpdateItem;
  std::vector<engine::Handle<engine::RectTransform>> m_itemList;
  engine::Vector2 m_viewSize;
  float m_itemScale = -1;
  int32_t spacing = 0;

  void Initilize();
  // Stacks the copies that are not parked and sizes the content to them.
  void refreshLayout();
  // Reports every copy (wrapIndex, its creation position, copy).
  void refresh();
  engine::Vector2 getOutPosition() const {
    return direction == Direction::Vertical ? OutVerticalPos() : OutHorizontalPos();
  }
  void OnDestroy() override;

 private:
  engine::Handle<engine::RectTransform> m_rectTransform;
};

class SortScrollControl : public ScrollListControl<SortScroll> {
 public:
  static SortScrollControl* Create(engine::GameObject* go) { return CreateOn<SortScrollControl>(go); }
  static void Destory(engine::GameObject* go) { DestroyOn<SortScrollControl>(go); }

  // Also remembers the parent's rectangle (the view) and its anchored position.
  void init();
  void Initilize(engine::GameObject* item, int32_t count, OnItemInit initCall, OnItemPositionChange onItemUpdate);
  // A normalised position (0 to 1), set one frame later while the control is active.
  void MoveByStep(float value);
  void refresh();
  // Parks the view for one frame while the copies are reported and the list goes to 0.
  void refreshAll();
  engine::Vector2 getOutPosition() const;

 protected:
  void Forget() override;

 private:
  engine::Handle<engine::RectTransform> _mParentTransform;
  engine::Vector2 _mpos;
};

ENGINE_COMPONENT(SortScroll)
ENGINE_COMPONENT(SortScrollControl)

}  // namespace KivUI
