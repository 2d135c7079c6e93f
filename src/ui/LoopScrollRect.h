#pragma once
// The loop grid: a scroll rectangle whose content holds only the item objects that cover the
// view (plus `threshold` on either side). Items are copies of one template from the list's own
// pools (ResourceManager); when the content's edge comes near the view's edge the next item is
// added there, and an item that left the view by more than `threshold` goes back to the pool.
//
// Scripts see item objects by hash (the object's instance id): the instance callback
// (object, hash) announces every object the pool creates, the render callback (hash, index)
// says which 0-based list entry an object now shows. Items also get the messages
// "ScrollCellIndex" (int index) and "ScrollCellReturn".
//
// Items are laid out by the content's layout group (vertical/horizontal, or a grid with a fixed
// column count for the vertical kind and a fixed row count for the horizontal kind); item sizes
// are the grid's cell size, else the item's preferred size, else its rectangle, plus spacing.
// A negative totalCount is an endless list.
//
// The two kinds are one implementation over the list's axis (y for LoopVerticalScrollRect,
// x for LoopHorizontalScrollRect); they differ only in the grid constraint they take. The
// content moves as the engine's ScrollRect moves its own (ScrollMotion: drag, wheel, inertia,
// elastic ends), except that the spring after a wheel step keeps the list's own smoothing time.
// Items are kept here (LoopScrollRect.cpp), the movement in LoopScrollRectMotion.cpp.
#include <cstdint>
#include <memory>

#include "platform/engine/Bounds.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Vector2.h"
#include "platform/ui/Events.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollMotion.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UIBehaviour.h"
#include "ui/LoopGridPool.h"
#include "ui/UIPlugins.h"

namespace Ext::UI::LoopGrid {

class LoopScrollRect : public engine::ui::UIBehaviour,
                       public engine::ui::IInitializePotentialDragHandler,
                       public engine::ui::IBeginDragHandler,
                       public engine::ui::IDragHandler,
                       public engine::ui::IEndDragHandler,
                       public engine::ui::IScrollHandler,
                       public KivUI::ILoopScrollRect {
 public:
  using MovementType = engine::ui::ScrollMovementType;
  using PointerEventData = engine::ui::PointerEventData;

  // ILoopScrollRect
  void InitLoopRect() override { init(); }
  void SetInstanceFunc(InstanceFunc func) override { onInstanceFunc = std::move(func); }
  void SetRenderFunc(RenderFunc func) override { onRenderFunc = std::move(func); }
  int32_t GetItemTypeEnd() override { return itemTypeEnd; }
  bool IsFullFill() override;
  int32_t GetTotalCount() override { return totalCount; }
  void GotoTop() override { RefillCells(0); }
  void GotoBottom() override { ScrollToBottom(); }
  void GotoIndex(int32_t index) override { Scroll(index); }
  void SetItemCount(int32_t count) override { totalCount = count; }
  void RefreshLoopRect(bool isForce) override;
  void ReFill(int32_t startIndex) override { RefillCells(startIndex); }
  void ClearLoopRect() override { ClearCells(); }
  void ReleaseLoopRect() override;
  void SetMovementType(int32_t newMoveType) override;

  // Template values.
  engine::Handle<engine::GameObject> itemTemplate;
  InstanceFunc onInstanceFunc;
  RenderFunc onRenderFunc;
  int32_t totalCount = 0;
  int32_t poolSize = 1;
  float threshold = 100.0f;
  bool reverseDirection = false;
  float rubberScale = 1.0f;
  int32_t itemTypeStart = 0;
  int32_t itemTypeEnd = 0;
  engine::Handle<engine::Transform> m_cachePool;
  int32_t directionSign = 0;

  engine::RectTransform* content() const { return m_Content.get(); }
  void content(engine::RectTransform* c) { m_Content = c; }
  bool horizontal() const { return m_Horizontal; }
  void horizontal(bool v) { m_Horizontal = v; }
  bool vertical() const { return m_Vertical; }
  void vertical(bool v) { m_Vertical = v; }
  MovementType movementType() const { return m_MovementType; }
  void movementType(MovementType v) { m_MovementType = v; }
  float elasticity() const { return m_Elasticity; }
  void elasticity(float v) { m_Elasticity = v; }
  bool inertia() const { return m_Inertia; }
  void inertia(bool v) { m_Inertia = v; }
  float decelerationRate() const { return m_DecelerationRate; }
  void decelerationRate(float v) { m_DecelerationRate = v; }
  float scrollSensitivity() const { return m_ScrollSensitivity; }
  void scrollSensitivity(float v) { m_ScrollSensitivity = v; }
  engine::ui::UnityEvent<engine::Vector2>& onValueChanged() { return m_OnValueChanged; }
  engine::Vector2 velocity() const { return m_Velocity; }
  void velocity(const engine::Vector2& v) { m_Velocity = v; }
  engine::ui::Scrollbar* horizontalScrollbar() const { return m_HorizontalScrollbar.get(); }
  void horizontalScrollbar(engine::ui::Scrollbar* s);
  engine::ui::Scrollbar* verticalScrollbar() const { return m_VerticalScrollbar.get(); }
  void verticalScrollbar(engine::ui::Scrollbar* s);
  engine::RectTransform* viewRect();
  void viewRect(engine::RectTransform* v) { m_ViewRect = v; }
  float contentSpacing();
  int32_t contentConstraintCount();
  bool dragging() const { return m_Dragging; }

  engine::Vector2 normalizedPosition();
  void normalizedPosition(const engine::Vector2& v);
  float horizontalNormalizedPosition();
  void horizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
  float verticalNormalizedPosition();
  void verticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }

  // Measures along the list's axis (y for the vertical kind, x for the horizontal one).
  virtual float GetSize(engine::RectTransform* item);
  virtual float GetDimension(const engine::Vector2& v) const { return v[axis_]; }
  // A move of `value` toward the list's start: up on a vertical list, left on a horizontal one.
  virtual engine::Vector2 GetVector(float value) const {
    return axis_ == kVerticalAxis ? engine::Vector2(0, value) : engine::Vector2(-value, 0);
  }
  virtual bool UpdateItems(const engine::Bounds& viewBounds, const engine::Bounds& contentBounds);
  virtual void init();
  virtual void ScrollToBottom();
  virtual void Scroll(int32_t index);
  virtual float getViewRectSize();
  virtual void OnInstance(engine::GameObject* obj);
  virtual void OnRender(engine::GameObject* obj, int32_t index);
  virtual void OnDisRender(engine::GameObject* /*obj*/) {}

  void RefillCells(int32_t startIndex = 0);
  void RefreshCells();
  void doRefreshCells();
  void ClearCells();
  void StopMovement() { m_Velocity = engine::Vector2(0, 0); }

  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnScroll(PointerEventData& e) override;

  void LateUpdate() override;
  void OnEnable() override;
  void OnDisable() override;
  void RemapReferences(const engine::CloneMap& map) override;
  void OnSerialize(engine::FieldWriter& out) const override;
  void OnDeserialize(const engine::FieldReader& in) override;
  static const engine::FieldTable<LoopScrollRect>& Fields();

 protected:
  static constexpr int kHorizontalAxis = 0;
  static constexpr int kVerticalAxis = 1;
  explicit LoopScrollRect(int axis) : axis_(axis) {}
  LoopScrollRect(const LoopScrollRect& other);

  // Logs `message` as an error when the content's grid layout is not constrained by `required`.
  void RequireGridConstraint(engine::ui::GridLayoutGroup::Constraint required, const char* message);
  // The settings as the shared motion reads them.
  engine::ui::ScrollMotion Motion() const;

  float NewItemAtStart();
  float DeleteItemAtStart();
  float NewItemAtEnd();
  float DeleteItemAtEnd();
  engine::RectTransform* InstantiateNextItem(int32_t itemIdx);
  void ReturnItem(engine::Transform* item);
  void ReturnAllItems();
  void GiveIndex(engine::Transform* item, int32_t index);
  // Gives the content's children the indices from itemTypeEnd on, within the data; returns the
  // children beyond it.
  void ReindexChildren();
  // Moves the content and both remembered positions by `offset`.
  void ShiftPositions(const engine::Vector2& offset);
  // The padding of the content's layout group along the list axis (both ends).
  float AxisPadding() const;
  int32_t RowStart(int32_t index);
  void UpdateBounds(bool updateItems = true);
  engine::Vector2 CalculateOffset(const engine::Vector2& delta) const;
  void SetContentAnchoredPosition(engine::Vector2 position);
  void SetNormalizedPosition(float value, int axis);
  void EnsureLayoutHasRebuilt();
  void UpdateScrollbars(const engine::Vector2& offset);
  void UpdatePrevData();
  void ListenScrollbar(engine::ui::Scrollbar* bar, int axis, bool on);
  // Sets the list axis of the content's position to 0.
  void ResetAxisPosition();
  bool IsListActive() const { return IsActive() && m_Content.get() != nullptr; }

  float m_ContentSpacing = -1.0f;
  bool m_lock = false;
  engine::Handle<engine::ui::GridLayoutGroup> m_GridLayout;
  int32_t m_ContentConstraintCount = 0;
  engine::Handle<engine::RectTransform> m_Content;
  bool m_Horizontal = true;
  bool m_Vertical = true;
  MovementType m_MovementType = MovementType::Elastic;
  float m_Elasticity = 0.1f;
  bool m_Inertia = true;
  float m_DecelerationRate = 0.135f;
  float m_ScrollSensitivity = 1.0f;
  engine::Handle<engine::ui::Scrollbar> m_HorizontalScrollbar;
  engine::Handle<engine::ui::Scrollbar> m_VerticalScrollbar;
  engine::ui::UnityEvent<engine::Vector2> m_OnValueChanged;
  engine::Vector2 m_PointerStartLocalCursor;
  engine::Vector2 m_ContentStartPosition;
  engine::Handle<engine::RectTransform> m_ViewRect;
  engine::Bounds m_ContentBounds;
  engine::Bounds m_ViewBounds;
  engine::Vector2 m_Velocity;
  bool m_Dragging = false;
  engine::Vector2 m_PrevPosition;
  engine::Bounds m_PrevContentBounds;
  engine::Bounds m_PrevViewBounds;
  bool m_HasRebuiltLayout = false;
  // RefillCells or Scroll changed the content's children since the last layout: the next
  // bounds check lays the content out first, so it reads the content's new size.
  bool m_ContentChanged = false;
  std::unique_ptr<ResourceManager> resouceManager;
  // Axes whose last frame was an elastic return: their spring speed is not inertia.
  bool m_ElasticLast[2] = {false, false};

 private:
  int axis_ = kVerticalAxis;
  // The pools' instance callback, bound to this list (a copy of the list binds its own).
  Pool::OnInstance poolInstance_;
  int32_t hListener_ = 0;
  int32_t vListener_ = 0;
  int64_t lastBeginEvent_ = 0;
  int64_t lastDragEvent_ = 0;
  int64_t lastEndEvent_ = 0;
};

// The two kinds differ in the list's axis and the grid constraint they take.
class LoopVerticalScrollRect : public LoopScrollRect {
 public:
  LoopVerticalScrollRect() : LoopScrollRect(kVerticalAxis) {}
  // The object's vertical list, or null; adds none.
  static LoopVerticalScrollRect* Create(engine::GameObject* obj);

  void init() override;
  void Awake() override { init(); }
};

class LoopHorizontalScrollRect : public LoopScrollRect {
 public:
  LoopHorizontalScrollRect() : LoopScrollRect(kHorizontalAxis) {}

  void init() override;
};

ENGINE_COMPONENT(LoopVerticalScrollRect)
ENGINE_COMPONENT(LoopHorizontalScrollRect)

// The plug-in factory's way to the lists of an object.
class MurLoopGridPlugin {
 public:
  static KivUI::ILoopScrollRect* GetVSLoopScrollRect(engine::Object* obj);
  static KivUI::ILoopScrollRect* GetHSLoopScrollRect(engine::Object* obj);
};

}  // namespace Ext::UI::LoopGrid
