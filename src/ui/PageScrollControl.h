#pragma once
// The paged list: a horizontal carousel of pages of equal width. One copy of a page template
// per page is laid out in a row; the parent object's drag listener drags the row sideways (at
// most 0.3 page past either end), and on release the row snaps to a page with a half-second
// linear tween and reports it to the page bar. Copies recycle like the infinite list's, with
// 1-based page indices, and stay within the pages.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Rect.h"
#include "platform/engine/Vector2.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Events.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIBehaviour.h"

namespace KivUI {

using OnInitCall = std::function<void(engine::GameObject* item, int32_t index)>;
using OnRenderData = std::function<void(int32_t wrapIndex, int32_t pageIndex)>;
using ShowPageBar = std::function<void(int32_t pageMax, int32_t pageIndex)>;

class PageScrollControl : public engine::ui::UIBehaviour {
 public:
  static constexpr int32_t OutRange = 100000000;
  static PageScrollControl* Create(engine::GameObject* go);
  static void Destory(engine::GameObject* go);

  void Initilize(engine::GameObject* item, int32_t _pageCount, OnInitCall initCall, OnRenderData onRenderData,
                 ShowPageBar showPageBar);
  void refresh(int32_t _pageMax, int32_t _pageIndex);
  void changPageNum(int32_t _pageIndex);
  bool CanMove() const;
  // No copies, or no pages since the last refresh (or none yet): drags and snaps are ignored,
  // though the page bar counts one page.
  bool Empty() const;
  void setSpaceing(float sp) { spacing = sp; }
  float ItemScale() const { return _itemScale + spacing; }

  // The drag steps the parent's listener hands over.
  void OnBeginDrag(engine::ui::PointerEventData& e);
  void OnDrag(engine::ui::PointerEventData& e);
  void OnEndDrag(engine::ui::PointerEventData& e);
  // Recycles the copies for the row's position.
  void Check();

  OnRenderData onUpdateItem;
  ShowPageBar showPageBar;
  std::vector<engine::Handle<engine::RectTransform>> m_itemList;
  float _itemScale = 0;
  float spacing = 0;
  float childPosY = 0;
  float posY = 0;
  int32_t m_instantateItemCount = 0;
  int32_t pageIndex = 1;
  int32_t pageMax = 0;
  int32_t _pageMax = 0;
  float m_diffPreFramePosition = 0;
  int32_t m_currentItemNo = 0;
  float moveDir = 1;
  float scaleFactor = 1;
  engine::Rect parentRect;
  engine::Vector2 orgPosition;

 private:
  engine::RectTransform* row();
  void Place(engine::RectTransform* item, int32_t page);
  void LayoutRefresh();
  void ListenDrags(bool on);
  OnInitCall _initCall;
  engine::Handle<engine::RectTransform> m_rectTransform;
  engine::Handle<engine::GameObject> root;
  tween::TweenPtr snap_;
};

ENGINE_COMPONENT(PageScrollControl)

}  // namespace KivUI
