// Declares InfiniteScroll and LimitScrollControl, the scripts' facade over it.
#pragma once
// The infinite list: a fixed number of equal-sized item copies (9 unless the scripts say
// otherwise) laid out along one axis inside an engine scroll rectangle (the list's object is
// the scroll rectangle's content, a child of the object that carries it). As the content
// scrolls, the copy that has gone out at one end moves to the other end and is reported
// through onUpdateItem (wrapIndex: the copy's number, its name; realIndex: its list position).
// With a data count set, recycling stays within the data: no copy is moved to a position
// before 0 or past the last entry.
//
// LimitScrollControl is the scripts' facade: it sizes the content from the number of entries,
// forwards the item callbacks with 1-based indices and offers jumps, refreshes and the
// off-screen parking position for copies without data.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Rect.h"
#include "platform/engine/Vector2.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/UIBehaviour.h"
#include "ui/ScrollListControl.h"

namespace KivUI {

// A rectangle's box in world units, sized by the canvas scale.
engine::Rect WorldRectOf(const engine::RectTransform* rt, float scaleFactor);

class InfiniteScroll : public engine::ui::UIBehaviour {
 public:
  enum class Direction : int32_t { Vertical = 0, Horizontal = 1 };
  static constexpr int32_t OutRange = 100000000;
  static constexpr float kOut = 100000000.0f;
  static engine::Vector2 OutVerticalPos() { return engine::Vector2(kOut, kOut); }
  static engine::Vector2 OutHorizontalPos() { return engine::Vector2(kOut, kOut); }

  engine::Handle<engine::RectTransform> m_ItemBase;
  int32_t m_instantateItemCount = 9;
  int32_t spacing = 0;
  Direction direction = Direction::Vertical;
  ItemUpdateEvent onUpdateItem;
  std::vector<engine::Handle<engine::RectTransform>> m_itemList;
  float m_diffPreFramePosition = 0;
  int32_t m_currentItemNo = 0;
  engine::Vector2 m_viewSize;
  float scaleFactor = 1;
  bool isInit = false;
  engine::Rect parentRect;
  // Number of data entries recycling keeps within; negative: not bounded.
  int32_t dataCount = -1;

  // The item pitch (template length plus spacing), fixed at first use.
  float ItemScale();
  // Distance scrolled along the axis (decreases as the list advances).
  float AnchoredPosition();
  engine::RectTransform* rectTransformOfList();

  void Initilize();
  void refresh();
  void moveByIndex(int32_t index);
  engine::Vector2 getOutPosition() const {
    return direction == Direction::Vertical ? OutVerticalPos() : OutHorizontalPos();
  }
  // Visible: any corner of the target's world box inside `sourceRect` (max exclusive).
  bool check(const engine::Rect& sourceRect, engine::RectTransform* target) const;
  int32_t getStartIndex();

  void Update() override;
  void OnDestroy() override;

 private:
  void Place(engine::RectTransform* item, float listPosition);
  void Report(engine::RectTransform* item, int32_t realIndex);
  engine::Handle<engine::RectTransform> m_rectTransform;
  float m_itemScale = -1;
};

class LimitScrollControl : public ScrollListControl<InfiniteScroll> {
 public:
  static LimitScrollControl* Create(engine::GameObject* go) { return CreateOn<LimitScrollControl>(go); }
  static void Destory(engine::GameObject* go) { DestroyOn<LimitScrollControl>(go); }

  void Initilize(engine::GameObject* item, int32_t count, int32_t maxCount, OnItemInit initCall,
                 OnItemPositionChange onItemUpdate);
  int32_t Max() const { return max; }
  void Max(int32_t value);
  void MoveByStep(int32_t value);
  void setSpaceing(int32_t sp);
  void refresh();
  engine::Vector2 getOutPosition() const { return engine::Vector2(InfiniteScroll::kOut, InfiniteScroll::kOut); }
};

ENGINE_COMPONENT(InfiniteScroll)
ENGINE_COMPONENT(LimitScrollControl)

}  // namespace KivUI
