/*
 * Declares the contracts and components of automatic layout, along with the state that carries
 * results from the gathering pass to the setting pass. A group is both an ILayoutElement and an
 * ILayoutController, so a nested group answers its parent's size queries from stored totals and
 * later places its own children. Those getters compute nothing, so the CalculateLayoutInput calls
 * have to run before anyone reads them. Axis arguments and array indices share one convention, 0
 * for horizontal and 1 for vertical. LayoutUtility is the reading side, merging what several
 * components on one object report, and LayoutRebuilder ties a marked root to the canvas update.
 */
#pragma once
// Auto layout. Elements report minimum, preferred and flexible sizes (ILayoutElement); groups
// place their children from those sizes (horizontal, vertical, grid); ContentSizeFitter sizes
// its own rectangle to its content; LayoutElement overrides what an object reports.
//
// A change marks the topmost layout group above it (LayoutRebuilder::MarkLayoutForRebuild);
// the frame's UI rebuild then lays out each marked root once: sizes are gathered from the
// leaves up and set from the root down, widths first, then heights.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Vector2.h"
#include "platform/ui/CanvasUpdateRegistry.h"
#include "platform/ui/UIBehaviour.h"

namespace engine::ui {

// The values run row by row, three to a row, so value % 3 is the column and value / 3 the row.
// LowerCenter is 7, giving column 1 (center) and row 2 (lower). Reordering or inserting an entry
// breaks that relation.
enum class TextAnchor {
  UpperLeft = 0,
  UpperCenter = 1,
  UpperRight = 2,
  MiddleLeft = 3,
  MiddleCenter = 4,
  MiddleRight = 5,
  LowerLeft = 6,
  LowerCenter = 7,
  LowerRight = 8,
};

// The calculate hooks default to doing nothing, so an element whose answers are plain fields, such
// as LayoutElement, only has to supply the getters. A negative answer means "no opinion" and is
// passed over by LayoutUtility::GetLayoutProperty, whereas 0 is a real answer.
class ILayoutElement {
 public:
  virtual ~ILayoutElement() = default;
  virtual void CalculateLayoutInputHorizontal() {}
  virtual void CalculateLayoutInputVertical() {}
  virtual float minWidth() const = 0;
  virtual float preferredWidth() const = 0;
  virtual float flexibleWidth() const = 0;
  virtual float minHeight() const = 0;
  virtual float preferredHeight() const = 0;
  virtual float flexibleHeight() const = 0;
  // Matters only when several elements sit on the same object. The groups declared here keep this
  // 0, which puts them below a LayoutElement at its default of 1.
  virtual int32_t layoutPriority() const { return 0; }
};

// One call per axis, so that work on heights can rely on widths that have already been set.
class ILayoutController {
 public:
  virtual ~ILayoutController() = default;
  virtual void SetLayoutHorizontal() = 0;
  virtual void SetLayoutVertical() = 0;
};
// Adds no members. The separate type tells a controller that arranges its children apart from an
// ILayoutSelfController, which sizes its own rectangle.
class ILayoutGroup : public ILayoutController {};
class ILayoutSelfController : public ILayoutController {};
// Kept apart from ILayoutElement, so leaving the layout is independent of the sizes an object
// reports. LayoutElement implements both.
class ILayoutIgnorer {
 public:
  virtual ~ILayoutIgnorer() = default;
  virtual bool ignoreLayout() const = 0;
};

// Whole-unit insets for the four sides. The sums are plain additions without clamping: left 10 and
// right 5 give horizontal() 15, and a negative inset reduces the sum.
struct RectOffset {
  int32_t left = 0;
  int32_t right = 0;
  int32_t top = 0;
  int32_t bottom = 0;
  int32_t horizontal() const { return left + right; }
  int32_t vertical() const { return top + bottom; }
};

// Base of the concrete groups, still abstract because the SetLayout calls are left to them. It
// holds what they share: padding, alignment, the participating children and the reported totals.
class LayoutGroup : public UIBehaviour, public ILayoutElement, public ILayoutGroup {
 public:
  const RectOffset& padding() const { return padding_; }
  void padding(const RectOffset& p);
  TextAnchor childAlignment() const { return childAlignment_; }
  void childAlignment(TextAnchor a);

  void CalculateLayoutInputHorizontal() override;
  // This getter and the five below read the totals as last stored. After a change they keep giving
  // the old numbers until the next calculate pass.
  float minWidth() const override { return totalMin_[0]; }
  float preferredWidth() const override { return totalPreferred_[0]; }
  float flexibleWidth() const override { return totalFlexible_[0]; }
  float minHeight() const override { return totalMin_[1]; }
  float preferredHeight() const override { return totalPreferred_[1]; }
  float flexibleHeight() const override { return totalFlexible_[1]; }

  // Children that take part: active, with a rect transform, not ignoring layout.
  const std::vector<RectTransform*>& rectChildren() const { return rectChildren_; }

  void SetDirty();
  void OnEnable() override { SetDirty(); }
  void OnDisable() override;
  void OnRectTransformDimensionsChange() override;
  // Adding, removing or reordering children can alter both the participating set and the
  // positions, so the layout has to be marked again.
  void OnTransformChildrenChanged() override { SetDirty(); }

 protected:
  float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
  float GetAlignmentOnAxis(int axis) const;
  // The totals are private, so this is how a derived group publishes the result of its calculate
  // pass for one axis. A group has to call it for both axes, or the getters of the other one keep
  // their earlier values.
  void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
  void SetChildAlongAxis(RectTransform* rect, int axis, float pos) const;
  void SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size) const;
  float TotalPreferred(int axis) const { return totalPreferred_[axis]; }
  float TotalMin(int axis) const { return totalMin_[axis]; }
  float TotalFlexible(int axis) const { return totalFlexible_[axis]; }

  // The padding and alignment fields, for the field tables of the groups.
  template <class G>
  static FieldTable<G> GroupFields();

  RectOffset padding_;
  TextAnchor childAlignment_ = TextAnchor::UpperLeft;
  // Non-owning pointers: the list does not keep the children alive, so it should not be relied on
  // beyond the pass it was gathered for.
  std::vector<RectTransform*> rectChildren_;

 private:
  // Indexed by axis. The totals start at 0 and not at -1, so a group that has not been calculated
  // yet still counts as giving an answer.
  float totalMin_[2] = {0, 0};
  float totalPreferred_[2] = {0, 0};
  float totalFlexible_[2] = {0, 0};
};

// Shared base of the row and column groups, holding all of their settings. The subclasses add no
// fields; they differ in the direction they lay out.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing() const { return spacing_; }
  void spacing(float v);
  bool childForceExpandWidth() const { return childForceExpandWidth_; }
  void childForceExpandWidth(bool v);
  bool childForceExpandHeight() const { return childForceExpandHeight_; }
  void childForceExpandHeight(bool v);
  bool childControlWidth() const { return childControlWidth_; }
  void childControlWidth(bool v);
  bool childControlHeight() const { return childControlHeight_; }
  void childControlHeight(bool v);
  bool reverseArrangement() const { return reverseArrangement_; }
  void reverseArrangement(bool v);

  static const FieldTable<HorizontalOrVerticalLayoutGroup>& Fields();

 protected:
  // The two arguments are independent: `axis` is the dimension being worked on, `isVertical` the
  // direction in which children are stacked. A column handling widths passes axis 0 with
  // isVertical true, which is the cross axis; with axis 1 it works along the stack.
  void CalcAlongAxis(int axis, bool isVertical);
  void SetChildrenAlongAxis(int axis, bool isVertical);

  float spacing_ = 0;
  bool childForceExpandWidth_ = true;
  bool childForceExpandHeight_ = true;
  bool childControlWidth_ = true;
  bool childControlHeight_ = true;
  bool reverseArrangement_ = false;

 private:
  // `controlSize` and `forceExpand` are passed in because the fields that apply depend on the
  // axis: the width pair for 0, the height pair for 1. The results come back through the three
  // references.
  void GetChildSizes(RectTransform* child, int axis, bool controlSize, bool forceExpand, float& min, float& pref,
                     float& flex) const;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;
};
ENGINE_COMPONENT(HorizontalLayoutGroup)

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;
};
ENGINE_COMPONENT(VerticalLayoutGroup)

class GridLayoutGroup : public LayoutGroup {
 public:
  // The low bit is the horizontal side and the next bit the vertical one, so value % 2 is 1 for
  // right and value / 2 is 1 for lower. LowerLeft is 2, giving 0 and 1.
  enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
  enum class Axis { Horizontal = 0, Vertical = 1 };
  enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

  Corner startCorner() const { return startCorner_; }
  void startCorner(Corner c);
  Axis startAxis() const { return startAxis_; }
  void startAxis(Axis a);
  Vector2 cellSize() const { return cellSize_; }
  void cellSize(const Vector2& v);
  Vector2 spacing() const { return spacing_; }
  void spacing(const Vector2& v);
  Constraint constraint() const { return constraint_; }
  void constraint(Constraint c);
  int32_t constraintCount() const { return constraintCount_; }
  // At least 1.
  void constraintCount(int32_t v);

  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;
  static const FieldTable<GridLayoutGroup>& Fields();

 private:
  void SetCellsAlongAxis(int axis);

  Corner startCorner_ = Corner::UpperLeft;
  Axis startAxis_ = Axis::Horizontal;
  Vector2 cellSize_{100, 100};
  Vector2 spacing_{0, 0};
  Constraint constraint_ = Constraint::Flexible;
  // The default already meets the minimum of 1 stated for the setter. Code that writes the field
  // directly has to keep to that minimum itself.
  int32_t constraintCount_ = 2;
};
ENGINE_COMPONENT(GridLayoutGroup)

class LayoutElement : public UIBehaviour, public ILayoutElement, public ILayoutIgnorer {
 public:
  bool ignoreLayout() const override { return ignoreLayout_; }
  void ignoreLayout(bool v);
  float minWidth() const override { return minWidth_; }
  void minWidth(float v);
  float minHeight() const override { return minHeight_; }
  void minHeight(float v);
  float preferredWidth() const override { return preferredWidth_; }
  void preferredWidth(float v);
  float preferredHeight() const override { return preferredHeight_; }
  void preferredHeight(float v);
  float flexibleWidth() const override { return flexibleWidth_; }
  void flexibleWidth(float v);
  float flexibleHeight() const override { return flexibleHeight_; }
  void flexibleHeight(float v);
  int32_t layoutPriority() const override { return layoutPriority_; }
  void layoutPriority(int32_t v);

  // Enabling and disabling both mark the layout, since the overrides start or stop counting and
  // the object's reported sizes may change either way.
  void OnEnable() override { SetDirty(); }
  void OnDisable() override { SetDirty(); }
  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;
  static const FieldTable<LayoutElement>& Fields();

 private:
  void SetDirty();
  bool ignoreLayout_ = false;
  // -1 means not overridden, which leaves the value to other elements on the object. Setting 0 is
  // different: a minWidth_ of 0 at priority 1 beats a group's 40 at priority 0, while -1 lets the
  // 40 through.
  float minWidth_ = -1, minHeight_ = -1, preferredWidth_ = -1, preferredHeight_ = -1;
  float flexibleWidth_ = -1, flexibleHeight_ = -1;
  // One above the interface default, so a value set here wins over a group on the same object.
  // With a group's preferred width of 300 and 120 set here, the object reports 120; at priority 0
  // the tie would go to the larger, 300.
  int32_t layoutPriority_ = 1;
};
ENGINE_COMPONENT(LayoutElement)

class ContentSizeFitter : public UIBehaviour, public ILayoutSelfController {
 public:
  enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
  FitMode horizontalFit() const { return horizontalFit_; }
  void horizontalFit(FitMode m);
  FitMode verticalFit() const { return verticalFit_; }
  void verticalFit(FitMode m);

  void SetLayoutHorizontal() override { Fit(0); }
  void SetLayoutVertical() override { Fit(1); }
  void OnEnable() override { SetDirty(); }
  void OnDisable() override { SetDirty(); }
  // The fitter resizes the very rectangle this callback watches, so its own write can lead back
  // here. Keep that loop in mind when changing Fit or SetDirty.
  void OnRectTransformDimensionsChange() override { SetDirty(); }
  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;
  static const FieldTable<ContentSizeFitter>& Fields();

 private:
  void SetDirty();
  void Fit(int axis);
  // Each axis has its own mode, so a width can stay free while the height follows the content.
  FitMode horizontalFit_ = FitMode::Unconstrained;
  FitMode verticalFit_ = FitMode::Unconstrained;
  bool fitting_ = false;
};
ENGINE_COMPONENT(ContentSizeFitter)

class LayoutUtility {
 public:
  static float GetMinSize(const RectTransform* rect, int axis);
  static float GetPreferredSize(const RectTransform* rect, int axis);
  static float GetFlexibleSize(const RectTransform* rect, int axis);
  static float GetMinWidth(const RectTransform* rect) { return GetMinSize(rect, 0); }
  static float GetPreferredWidth(const RectTransform* rect) { return GetPreferredSize(rect, 0); }
  static float GetFlexibleWidth(const RectTransform* rect) { return GetFlexibleSize(rect, 0); }
  static float GetMinHeight(const RectTransform* rect) { return GetMinSize(rect, 1); }
  static float GetPreferredHeight(const RectTransform* rect) { return GetPreferredSize(rect, 1); }
  static float GetFlexibleHeight(const RectTransform* rect) { return GetFlexibleSize(rect, 1); }
  // The value of the highest-priority layout elements on the object (the largest among equal
  // priorities; negative values do not count), else `defaultValue`.
  static float GetLayoutProperty(const RectTransform* rect, float (ILayoutElement::*property)() const,
                                 float defaultValue);
  // The minimum, preferred and flexible sizes along one axis (0 horizontal, 1 vertical), as
  // GetMinSize, GetPreferredSize and GetFlexibleSize answer them, from one walk of the object's
  // components.
  static void GetSizes(const RectTransform* rect, int axis, float& min, float& preferred, float& flexible);
};

// A rebuilder stands in for one layout root in the canvas update. It is not a component itself, so
// the same instance can be pointed at another root later.
class LayoutRebuilder : public ICanvasElement {
 public:
  // Marks the layout root above `rect` for the frame's rebuild.
  static void MarkLayoutForRebuild(RectTransform* rect);
  // Lays out the tree under `layoutRoot` now.
  static void ForceRebuildLayoutImmediate(RectTransform* layoutRoot);

  void Rebuild(CanvasUpdate executing) override;
  int32_t HierarchyDepth() const override;
  // The rebuilder is no scene object and does not report itself destroyed. This says nothing about
  // whether the root still exists.
  bool IsDestroyed() const override { return false; }

  // Internal: one rebuilder per marked root, reused from a pool.
  explicit LayoutRebuilder(RectTransform* root) : root_(root) {}
  RectTransform* root() const { return root_.get(); }
  void root(RectTransform* r) { root_ = r; }

 private:
  // Marking and rebuilding happen at different times, so the root can go away in between. It is
  // held through a Handle and not as a raw pointer.
  Handle<RectTransform> root_;
};

}  // namespace engine::ui
