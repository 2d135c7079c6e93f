#pragma once
// ScrollRect: a view (the viewport, or the object's own rectangle) over a larger content
// rectangle that the pointer drags and the wheel scrolls.
//
// - Axes: horizontal and vertical movement can each be switched off.
// - Movement at the content's ends: Unrestricted (anything goes), Elastic (the content may be
//   pulled past an end, with resistance growing with the overshoot, and springs back with the
//   smoothing time `elasticity`), Clamped (the content never leaves the view).
// - Inertia: after a drag the content keeps its velocity, which falls to decelerationRate of
//   itself per second and stops below 1 unit per second.
// - The movement itself is ScrollMotion's (shared with the loop lists); here the elastic
//   return in the frame of a wheel scroll takes three times the smoothing time.
// - normalizedPosition: 0 is the left/bottom end, 1 the right/top end, per axis; scrollbars
//   follow it and move it. onValueChanged gets it whenever the view, the content or the
//   content's position changed in a frame (late update).
// Its handlers (potential drag, begin drag, drag, end drag, scroll) act on the left button and
// may be called from outside (wrappers that pass on events); an event-system event that reaches
// it twice (directly and through a wrapper) is acted on once.
#include <cstdint>

#include "platform/engine/Bounds.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Vector2.h"
#include "platform/ui/Events.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollMotion.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UIBehaviour.h"

namespace engine::ui {

class ScrollRect : public UIBehaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  using MovementType = ScrollMovementType;

  ScrollRect() = default;
  ScrollRect(const ScrollRect& other);

  RectTransform* content() const { return content_.get(); }
  void content(RectTransform* c) { content_ = c; }
  bool horizontal() const { return horizontal_; }
  void horizontal(bool v) { horizontal_ = v; }
  bool vertical() const { return vertical_; }
  void vertical(bool v) { vertical_ = v; }
  MovementType movementType() const { return movementType_; }
  void movementType(MovementType v) { movementType_ = v; }
  float elasticity() const { return elasticity_; }
  void elasticity(float v) { elasticity_ = v; }
  bool inertia() const { return inertia_; }
  void inertia(bool v) { inertia_ = v; }
  float decelerationRate() const { return decelerationRate_; }
  void decelerationRate(float v) { decelerationRate_ = v; }
  float scrollSensitivity() const { return scrollSensitivity_; }
  void scrollSensitivity(float v) { scrollSensitivity_ = v; }
  RectTransform* viewport() const { return viewport_.get(); }
  void viewport(RectTransform* v) { viewport_ = v; }
  Scrollbar* horizontalScrollbar() const { return horizontalScrollbar_.get(); }
  void horizontalScrollbar(Scrollbar* s);
  Scrollbar* verticalScrollbar() const { return verticalScrollbar_.get(); }
  void verticalScrollbar(Scrollbar* s);
  UnityEvent<Vector2>& onValueChanged() { return onValueChanged_; }
  Vector2 velocity() const { return velocity_; }
  void velocity(const Vector2& v) { velocity_ = v; }
  bool dragging() const { return dragging_; }

  // The view: the viewport, else the object's own rectangle.
  RectTransform* viewRect() const;

  Vector2 normalizedPosition();
  void normalizedPosition(const Vector2& v);
  float horizontalNormalizedPosition();
  void horizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
  float verticalNormalizedPosition();
  void verticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }

  void StopMovement() { velocity_ = Vector2(0, 0); }
  // Content and view boxes in the view's space, as last measured.
  const Bounds& contentBounds() const { return contentBounds_; }
  const Bounds& viewBounds() const { return viewBounds_; }

  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnScroll(PointerEventData& e) override;

  // Runs a frame's movement now (the late update).
  void LateUpdate() override;
  void OnEnable() override;
  void OnDisable() override;
  void RemapReferences(const CloneMap& map) override;
  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;
  static const FieldTable<ScrollRect>& Fields();

  // The elastic resistance: how far content pulled `overStretching` past an end moves.
  static float RubberDelta(float overStretching, float viewSize) {
    return ScrollMotion::RubberDelta(overStretching, viewSize);
  }

 protected:
  void UpdateBounds();
  Vector2 CalculateOffset(const Vector2& delta) const;
  void SetContentAnchoredPosition(Vector2 position);
  void SetNormalizedPosition(float value, int axis);
  void EnsureLayoutHasRebuilt();
  void UpdateScrollbars(const Vector2& offset);
  void UpdatePrevData();
  // The settings as the shared motion reads them.
  ScrollMotion Motion() const;
  void ListenScrollbar(Scrollbar* bar, int axis, bool on);

 private:
  Handle<RectTransform> content_;
  bool horizontal_ = true;
  bool vertical_ = true;
  MovementType movementType_ = MovementType::Elastic;
  float elasticity_ = 0.1f;
  bool inertia_ = true;
  float decelerationRate_ = 0.135f;
  float scrollSensitivity_ = 1.0f;
  Handle<RectTransform> viewport_;
  Handle<Scrollbar> horizontalScrollbar_;
  Handle<Scrollbar> verticalScrollbar_;
  UnityEvent<Vector2> onValueChanged_;

  Vector2 pointerStartLocalCursor_;
  Vector2 contentStartPosition_;
  Bounds contentBounds_;
  Bounds viewBounds_;
  Vector2 velocity_;
  bool dragging_ = false;
  bool scrolling_ = false;
  bool elasticLast_[2] = {false, false};
  Vector2 prevPosition_;
  Bounds prevContentBounds_;
  Bounds prevViewBounds_;
  bool hasRebuiltLayout_ = false;
  int32_t hListener_ = 0;
  int32_t vListener_ = 0;
  int64_t lastBeginEvent_ = 0;
  int64_t lastDragEvent_ = 0;
  int64_t lastEndEvent_ = 0;
};
ENGINE_COMPONENT(ScrollRect)

}  // namespace engine::ui
