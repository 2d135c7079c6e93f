/*
 * Measures and places UI rectangles: rows, columns, grids and objects fitted to their content. A
 * change calls SetDirty, and MarkLayoutForRebuild climbs to the topmost connected group and queues
 * one pooled rebuilder for it. When the canvas registry runs that rebuilder, Lay gathers sizes
 * from the leaves up and then sets them from the root down, first for widths and then for heights.
 * Groups collect rectChildren_ in the horizontal measuring step and reuse it in the three later
 * steps, so that order must hold. LayoutUtility settles which component's size counts when an
 * object has several.
 */
#include "platform/ui/Layout.h"

#include "platform/engine/Mathf.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::ui {

namespace {
float Axis(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
// A layout component may sit on an object without a rect transform: it then has no size.
Rect RectOf(const RectTransform* r) { return r != nullptr ? r->rect() : Rect(); }
float RectSize(const RectTransform* r, int axis) { return axis == 0 ? RectOf(r).width : RectOf(r).height; }

// Yields null for a null transform or one that is not a RectTransform; callers use that to skip
// the child or to stop climbing.
RectTransform* AsRect(Transform* t) { return t != nullptr ? detail::ComponentAs<RectTransform>(t) : nullptr; }

template <class I>
bool HasActive(const GameObject* go) {
  return go != nullptr && go->HasActiveComponent<I>();
}

// One active component that asks to be ignored is enough: its callback returns false, and the
// negated result of the walk becomes true. Inactive ignorers do not count.
bool Ignored(const GameObject* go) {
  return !go->ForEachComponent<ILayoutIgnorer>(
      [](ILayoutIgnorer* i, Component* c) { return !(GameObject::IsActiveComponent(c) && i->ignoreLayout()); });
}
}  // namespace

// ---------------------------------------------------------------- layout group

void LayoutGroup::padding(const RectOffset& p) {
  // There is no comparison with the old padding, so each call marks the layout.
  padding_ = p;
  SetDirty();
}
void LayoutGroup::childAlignment(TextAnchor a) {
  if (SetIfChanged(childAlignment_, a)) SetDirty();
}

// Collects the children that take part: rect transforms on active objects that are not ignored.
// Derived groups must call this before they read rectChildren_; the list is cleared first so that
// a rebuild does not repeat children.
void LayoutGroup::CalculateLayoutInputHorizontal() {
  rectChildren_.clear();
  Transform* t = transform();
  if (t == nullptr) return;
  for (int32_t i = 0, n = t->childCount(); i < n; ++i) {
    RectTransform* rc = AsRect(t->GetChild(i));
    if (rc == nullptr || !rc->gameObject()->activeInHierarchy() || Ignored(rc->gameObject())) continue;
    rectChildren_.push_back(rc);
  }
}

void LayoutGroup::SetDirty() {
  if (!isActiveAndEnabled()) return;
  if (RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void LayoutGroup::OnDisable() {
  // Marks directly and not through SetDirty, whose active check could drop the request while the
  // group is being turned off.
  if (RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void LayoutGroup::OnRectTransformDimensionsChange() {
  // Its own rectangle changing while it lays itself out is expected; anything else re-lays.
  if (!CanvasUpdateRegistry::IsRebuildingLayout()) SetDirty();
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const {
  // Relies on the anchors being numbered row by row, three to a row. Value 5 gives 5 % 3 = 2, so
  // 1.0 across (right), and 5 / 3 = 1, so 0.5 down (middle).
  int a = static_cast<int>(childAlignment_);
  return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

// Returns where content starts, measured from the left or top edge. In a width of 300 with padding
// 10 and 20, content of 150 leaves 120; centred, it starts at 10 + 60 = 70. If the content is too
// large the surplus is negative, so centred or far alignment moves the start before the padding.
float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
  float required = requiredSpaceWithoutPadding + (axis == 0 ? padding_.horizontal() : padding_.vertical());
  float available = RectSize(rectTransform(), axis);
  float surplus = available - required;
  float alignment = GetAlignmentOnAxis(axis);
  return (axis == 0 ? padding_.left : padding_.top) + surplus * alignment;
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis) {
  totalMin_[axis] = totalMin;
  totalPreferred_[axis] = totalPreferred;
  totalFlexible_[axis] = totalFlexible;
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos) const {
  if (rect == nullptr) return;
  // The child's present sizeDelta is passed as its size, for children the group only positions.
  SetChildAlongAxis(rect, axis, pos, Axis(rect->sizeDelta(), axis));
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size) const {
  if (rect == nullptr) return;
  // Vertical positions are distances down from the top edge, so larger values lie lower.
  rect->SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
}

// ---------------------------------------------------------------- horizontal / vertical

#define MJ_LAYOUT_SETTER(Class, name, member) \
  void Class::name(bool v) {                  \
    if (SetIfChanged(member, v)) SetDirty();  \
  }
// The control and expand switches change what GetChildSizes reports. The reverse switch changes
// only the order in which SetChildrenAlongAxis visits the children, so the totals stay the same.
MJ_LAYOUT_SETTER(HorizontalOrVerticalLayoutGroup, childForceExpandWidth, childForceExpandWidth_)
MJ_LAYOUT_SETTER(HorizontalOrVerticalLayoutGroup, childForceExpandHeight, childForceExpandHeight_)
MJ_LAYOUT_SETTER(HorizontalOrVerticalLayoutGroup, childControlWidth, childControlWidth_)
MJ_LAYOUT_SETTER(HorizontalOrVerticalLayoutGroup, childControlHeight, childControlHeight_)
MJ_LAYOUT_SETTER(HorizontalOrVerticalLayoutGroup, reverseArrangement, reverseArrangement_)
#undef MJ_LAYOUT_SETTER

void HorizontalOrVerticalLayoutGroup::spacing(float v) {
  if (SetIfChanged(spacing_, v)) SetDirty();
}

// Both the measuring and the placing step call this, so a child is placed with the same figures
// that went into the totals. A child whose size is not controlled reports its present size as
// minimum and preferred. Force expand still gives it a flexible share of at least 1: its cell
// grows while the child keeps its size.
void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform* child, int axis, bool controlSize, bool forceExpand,
                                                    float& min, float& pref, float& flex) const {
  if (!controlSize) {
    min = Axis(child->sizeDelta(), axis);
    pref = min;
    flex = 0;
  } else {
    LayoutUtility::GetSizes(child, axis, min, pref, flex);
  }
  if (forceExpand) flex = std::max(flex, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
  float combinedPadding = axis == 0 ? padding_.horizontal() : padding_.vertical();
  bool controlSize = axis == 0 ? childControlWidth_ : childControlHeight_;
  bool forceExpand = axis == 0 ? childForceExpandWidth_ : childForceExpandHeight_;
  float totalMin = combinedPadding, totalPref = combinedPadding, totalFlex = 0;
  // True when the axis is not the one the children are lined up on: widths in a vertical group,
  // heights in a horizontal one. There the largest child decides the total, while on the main axis
  // the children add up.
  bool alongOtherAxis = isVertical != (axis == 1);
  for (RectTransform* child : rectChildren_) {
    float min, pref, flex;
    GetChildSizes(child, axis, controlSize, forceExpand, min, pref, flex);
    if (alongOtherAxis) {
      totalMin = std::max(min + combinedPadding, totalMin);
      totalPref = std::max(pref + combinedPadding, totalPref);
      totalFlex = std::max(flex, totalFlex);
    } else {
      totalMin += min + spacing_;
      totalPref += pref + spacing_;
      totalFlex += flex;
    }
  }
  // The loop adds a gap after each child, so the last one is taken off; an empty group has none to
  // remove. Preferred sizes 50 and 80 with spacing 10 and padding 20 give 20 + 60 + 90 - 10 = 160.
  if (!alongOtherAxis && !rectChildren_.empty()) {
    totalMin -= spacing_;
    totalPref -= spacing_;
  }
  totalPref = std::max(totalMin, totalPref);
  SetLayoutInputForAxis(totalMin, totalPref, totalFlex, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
  float size = RectSize(rectTransform(), axis);
  bool controlSize = axis == 0 ? childControlWidth_ : childControlHeight_;
  bool forceExpand = axis == 0 ? childForceExpandWidth_ : childForceExpandHeight_;
  float alignmentOnAxis = GetAlignmentOnAxis(axis);
  bool alongOtherAxis = isVertical != (axis == 1);
  size_t n = rectChildren_.size();
  auto childAt = [&](size_t i) { return rectChildren_[reverseArrangement_ ? n - 1 - i : i]; };
  if (alongOtherAxis) {
    // Across the line each child is handled alone. In a size of 200 with 20 of padding, a child of
    // minimum 20 and preferred 100 gets 100, while a flexible one fills the inner 180.
    float innerSize = size - (axis == 0 ? padding_.horizontal() : padding_.vertical());
    for (size_t i = 0; i < n; ++i) {
      RectTransform* child = childAt(i);
      float min, pref, flex;
      GetChildSizes(child, axis, controlSize, forceExpand, min, pref, flex);
      float required = std::clamp(innerSize, min, flex > 0 ? size : pref);
      if (min > (flex > 0 ? size : pref)) required = min;
      float start = GetStartOffset(axis, required);
      if (controlSize) {
        SetChildAlongAxis(child, axis, start, required);
      } else {
        // The child keeps its size, and the alignment decides where it sits inside a larger cell.
        float offsetInCell = (required - Axis(child->sizeDelta(), axis)) * alignmentOnAxis;
        SetChildAlongAxis(child, axis, start + offsetInCell);
      }
    }
    return;
  }
  float pos = axis == 0 ? padding_.left : padding_.top;
  float itemFlexibleMultiplier = 0;
  // Space beyond the preferred total goes to one of two uses. Without flexible children the whole
  // block shifts by the alignment; the padding is subtracted because GetStartOffset adds it again.
  // Otherwise it is shared by flexible weight: 90 spare units over weights 1 and 2 give 30 and 60.
  float surplus = size - TotalPreferred(axis);
  if (surplus > 0) {
    if (TotalFlexible(axis) == 0) {
      pos = GetStartOffset(axis, TotalPreferred(axis) - (axis == 0 ? padding_.horizontal() : padding_.vertical()));
    } else if (TotalFlexible(axis) > 0) {
      itemFlexibleMultiplier = surplus / TotalFlexible(axis);
    }
  }
  float minMaxLerp = 0;
  // Below the preferred total all children shrink towards their minimum by the same fraction.
  // Totals of 100 and 200 in a size of 150 give 0.5, so a child with minimum 20 and preferred 60
  // gets 40. Equal totals would divide by zero; each child's two sizes then agree, so 0 is right.
  if (TotalMin(axis) != TotalPreferred(axis)) {
    minMaxLerp = std::clamp((size - TotalMin(axis)) / (TotalPreferred(axis) - TotalMin(axis)), 0.0f, 1.0f);
  }
  for (size_t i = 0; i < n; ++i) {
    RectTransform* child = childAt(i);
    float min, pref, flex;
    GetChildSizes(child, axis, controlSize, forceExpand, min, pref, flex);
    float childSize = min + (pref - min) * minMaxLerp;
    childSize += flex * itemFlexibleMultiplier;
    if (controlSize) {
      SetChildAlongAxis(child, axis, pos, childSize);
    } else {
      float offsetInCell = (childSize - Axis(child->sizeDelta(), axis)) * alignmentOnAxis;
      SetChildAlongAxis(child, axis, pos + offsetInCell);
    }
    // Advances by the cell and not by the child, so a child smaller than its cell does not pull
    // the next one closer.
    pos += childSize + spacing_;
  }
}

// The padding and alignment every layout group reads and writes.
template <class G>
FieldTable<G> LayoutGroup::GroupFields() {
  // Accessor pairs are used because the padding values sit inside padding_ and are stored as four
  // separate integers. They write the members directly and do not mark the layout.
  return FieldTable<G>()
      .template Prop<int32_t>(
          "paddingLeft", [](const G& g) { return g.padding_.left; }, [](G& g, int32_t v) { g.padding_.left = v; })
      .template Prop<int32_t>(
          "paddingRight", [](const G& g) { return g.padding_.right; }, [](G& g, int32_t v) { g.padding_.right = v; })
      .template Prop<int32_t>(
          "paddingTop", [](const G& g) { return g.padding_.top; }, [](G& g, int32_t v) { g.padding_.top = v; })
      .template Prop<int32_t>(
          "paddingBottom", [](const G& g) { return g.padding_.bottom; }, [](G& g, int32_t v) { g.padding_.bottom = v; })
      .template Prop<TextAnchor>(
          "childAlignment", [](const G& g) { return g.childAlignment_; },
          [](G& g, TextAnchor v) { g.childAlignment_ = v; });
}

const FieldTable<HorizontalOrVerticalLayoutGroup>& HorizontalOrVerticalLayoutGroup::Fields() {
  using G = HorizontalOrVerticalLayoutGroup;
  static const FieldTable<G> t = GroupFields<G>()
                                     .Add("spacing", &G::spacing_)
                                     .Add("childForceExpandWidth", &G::childForceExpandWidth_)
                                     .Add("childForceExpandHeight", &G::childForceExpandHeight_)
                                     .Add("childControlWidth", &G::childControlWidth_)
                                     .Add("childControlHeight", &G::childControlHeight_)
                                     .Add("reverseArrangement", &G::reverseArrangement_);
  return t;
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
  // The base call fills rectChildren_, which CalcAlongAxis reads; the vertical step works on the
  // same list without collecting it again.
  LayoutGroup::CalculateLayoutInputHorizontal();
  CalcAlongAxis(0, false);
}
void HorizontalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, false); }
void HorizontalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, false); }
void HorizontalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, false); }
void HorizontalLayoutGroup::OnSerialize(FieldWriter& out) const { Fields().Write(*this, out); }
void HorizontalLayoutGroup::OnDeserialize(const FieldReader& in) { Fields().Read(*this, in); }

void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
  // As in the horizontal group, the children must be collected before they are measured. The true
  // argument makes axis 1 the one they are lined up on.
  LayoutGroup::CalculateLayoutInputHorizontal();
  CalcAlongAxis(0, true);
}
void VerticalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, true); }
void VerticalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, true); }
void VerticalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, true); }
void VerticalLayoutGroup::OnSerialize(FieldWriter& out) const { Fields().Write(*this, out); }
void VerticalLayoutGroup::OnDeserialize(const FieldReader& in) { Fields().Read(*this, in); }

// ---------------------------------------------------------------- grid

void GridLayoutGroup::startCorner(Corner c) {
  if (SetIfChanged(startCorner_, c)) SetDirty();
}
void GridLayoutGroup::startAxis(Axis a) {
  if (SetIfChanged(startAxis_, a)) SetDirty();
}
void GridLayoutGroup::cellSize(const Vector2& v) {
  if (SetIfChanged(cellSize_, v)) SetDirty();
}
void GridLayoutGroup::spacing(const Vector2& v) {
  if (SetIfChanged(spacing_, v)) SetDirty();
}
void GridLayoutGroup::constraint(Constraint c) {
  if (SetIfChanged(constraint_, c)) SetDirty();
}
void GridLayoutGroup::constraintCount(int32_t v) {
  // The count is used as a divisor when rows or columns are worked out, so it is kept at 1 or
  // more.
  if (SetIfChanged(constraintCount_, std::max(1, v))) SetDirty();
}

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
  LayoutGroup::CalculateLayoutInputHorizontal();
  int count = static_cast<int>(rectChildren_.size());
  int minColumns = 0, preferredColumns = 0;
  if (constraint_ == Constraint::FixedColumnCount) {
    minColumns = preferredColumns = constraintCount_;
  } else if (constraint_ == Constraint::FixedRowCount) {
    // The 0.001 keeps a quotient that rounding left just above a whole number from adding a
    // column: 6 cells in 3 rows give 2 columns, 7 give 3.
    minColumns = preferredColumns =
        Mathf::SaturateToInt(std::ceil(count / static_cast<float>(constraintCount_) - 0.001f));
  } else {
    // A free grid can shrink to one column but prefers a roughly square shape: 10 cells ask for 4
    // columns.
    minColumns = 1;
    preferredColumns = Mathf::SaturateToInt(std::ceil(std::sqrt(static_cast<float>(count))));
  }
  float h = static_cast<float>(padding_.horizontal());
  // Each column brings a gap, and the surplus last one is subtracted: three 100 wide cells with
  // spacing 10 need 320 plus padding. The flexible size of -1 counts as no answer in
  // LayoutUtility.
  SetLayoutInputForAxis(h + (cellSize_.x + spacing_.x) * minColumns - spacing_.x,
                        h + (cellSize_.x + spacing_.x) * preferredColumns - spacing_.x, -1, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
  int count = static_cast<int>(rectChildren_.size());
  int minRows = 0;
  if (constraint_ == Constraint::FixedColumnCount) {
    minRows = Mathf::SaturateToInt(std::ceil(count / static_cast<float>(constraintCount_) - 0.001f));
  } else if (constraint_ == Constraint::FixedRowCount) {
    minRows = constraintCount_;
  } else {
    // The row count of a free grid depends on its width, so this must run after the horizontal
    // step has set it. One spacing is added because n cells have n - 1 gaps: 320 holds three 100
    // wide cells with spacing 10, as 330 / 110 = 3, and the 0.001 absorbs rounding.
    float width = RectOf(rectTransform()).width;
    int cellCountX = std::max(1, Mathf::SaturateToInt(std::floor((width - padding_.horizontal() + spacing_.x + 0.001f) /
                                                                 (cellSize_.x + spacing_.x))));
    minRows = Mathf::SaturateToInt(std::ceil(count / static_cast<float>(cellCountX)));
  }
  float minSpace = padding_.vertical() + (cellSize_.y + spacing_.y) * minRows - spacing_.y;
  SetLayoutInputForAxis(minSpace, minSpace, -1, 1);
}

void GridLayoutGroup::SetLayoutHorizontal() { SetCellsAlongAxis(0); }
void GridLayoutGroup::SetLayoutVertical() { SetCellsAlongAxis(1); }

void GridLayoutGroup::SetCellsAlongAxis(int axis) {
  int count = static_cast<int>(rectChildren_.size());
  if (axis == 0) {
    // Sizes only; the vertical pass places the cells.
    for (RectTransform* child : rectChildren_) {
      // Both anchors go to the parent's top left corner, so that sizeDelta is the cell's full
      // size.
      child->anchorMin(Vector2(0, 1));
      child->anchorMax(Vector2(0, 1));
      child->sizeDelta(cellSize_);
    }
    return;
  }
  float width = RectOf(rectTransform()).width;
  float height = RectOf(rectTransform()).height;
  int cellCountX = 1, cellCountY = 1;
  if (constraint_ == Constraint::FixedColumnCount) {
    cellCountX = constraintCount_;
    // A whole-number division rounded up: 10 cells in 4 columns give 2 full rows and one more for
    // the remaining 2.
    if (count > cellCountX) cellCountY = count / cellCountX + (count % cellCountX > 0 ? 1 : 0);
  } else if (constraint_ == Constraint::FixedRowCount) {
    cellCountY = constraintCount_;
    if (count > cellCountY) cellCountX = count / cellCountY + (count % cellCountY > 0 ? 1 : 0);
  } else {
    // A cell plus spacing of zero or less would make the division meaningless, so the number of
    // cells on that axis is then treated as unlimited.
    cellCountX =
        cellSize_.x + spacing_.x <= 0
            ? std::numeric_limits<int>::max()
            : std::max(1, Mathf::SaturateToInt(std::floor((width - padding_.horizontal() + spacing_.x + 0.001f) /
                                                          (cellSize_.x + spacing_.x))));
    cellCountY =
        cellSize_.y + spacing_.y <= 0
            ? std::numeric_limits<int>::max()
            : std::max(1, Mathf::SaturateToInt(std::floor((height - padding_.vertical() + spacing_.y + 0.001f) /
                                                          (cellSize_.y + spacing_.y))));
  }
  // The corner value packs two choices: its remainder by 2 selects the right side and its half
  // selects the lower side.
  int cornerX = static_cast<int>(startCorner_) % 2;
  int cornerY = static_cast<int>(startCorner_) / 2;
  int cellsPerMainAxis, actualX, actualY;
  if (startAxis_ == Axis::Horizontal) {
    cellsPerMainAxis = cellCountX;
    // Limits the block to the cells really occupied, so that alignment works on its visible size.
    // Two children with room for five columns form a block 2 wide and 1 high, not 5 wide.
    actualX = std::clamp(cellCountX, 1, std::max(1, count));
    actualY = std::clamp(cellCountY, 1,
                         std::max(1, Mathf::SaturateToInt(std::ceil(count / static_cast<float>(cellsPerMainAxis)))));
  } else {
    cellsPerMainAxis = cellCountY;
    actualY = std::clamp(cellCountY, 1, std::max(1, count));
    actualX = std::clamp(cellCountX, 1,
                         std::max(1, Mathf::SaturateToInt(std::ceil(count / static_cast<float>(cellsPerMainAxis)))));
  }
  Vector2 required(actualX * cellSize_.x + (actualX - 1) * spacing_.x,
                   actualY * cellSize_.y + (actualY - 1) * spacing_.y);
  // The required size leaves out the padding, because GetStartOffset adds it.
  Vector2 start(GetStartOffset(0, required.x), GetStartOffset(1, required.y));
  for (int i = 0; i < count; ++i) {
    int px, py;
    // The index becomes a column and a row, filling the start axis first. With 3 cells per row,
    // index 6 is column 0, row 2.
    if (startAxis_ == Axis::Horizontal) {
      px = i % cellsPerMainAxis;
      py = i / cellsPerMainAxis;
    } else {
      px = i / cellsPerMainAxis;
      py = i % cellsPerMainAxis;
    }
    // Starting from the right or the bottom mirrors the position inside the occupied block: column
    // 0 of 3 becomes column 2.
    if (cornerX == 1) px = actualX - 1 - px;
    if (cornerY == 1) py = actualY - 1 - py;
    SetChildAlongAxis(rectChildren_[i], 0, start.x + (cellSize_.x + spacing_.x) * px, cellSize_.x);
    SetChildAlongAxis(rectChildren_[i], 1, start.y + (cellSize_.y + spacing_.y) * py, cellSize_.y);
  }
}

const FieldTable<GridLayoutGroup>& GridLayoutGroup::Fields() {
  using G = GridLayoutGroup;
  // Reading the constraint count applies the same lower limit of 1 as its setter, which a plain
  // member entry would skip.
  static const FieldTable<G> t = GroupFields<G>()
                                     .Add("startCorner", &G::startCorner_)
                                     .Add("startAxis", &G::startAxis_)
                                     .Add("cellSize", &G::cellSize_)
                                     .Add("spacing", &G::spacing_)
                                     .Add("constraint", &G::constraint_)
                                     .Prop<int32_t>(
                                         "constraintCount", [](const G& g) { return g.constraintCount_; },
                                         [](G& g, int32_t v) { g.constraintCount_ = std::max(1, v); });
  return t;
}
void GridLayoutGroup::OnSerialize(FieldWriter& out) const { Fields().Write(*this, out); }
void GridLayoutGroup::OnDeserialize(const FieldReader& in) { Fields().Read(*this, in); }

// ---------------------------------------------------------------- layout element

#define MJ_ELEMENT_SETTER(name, member, T)   \
  void LayoutElement::name(T v) {            \
    if (SetIfChanged(member, v)) SetDirty(); \
  }
// A negative size means this component has no opinion: LayoutUtility skips it and lets another
// component answer, even one of lower priority.
MJ_ELEMENT_SETTER(ignoreLayout, ignoreLayout_, bool)
MJ_ELEMENT_SETTER(minWidth, minWidth_, float)
MJ_ELEMENT_SETTER(minHeight, minHeight_, float)
MJ_ELEMENT_SETTER(preferredWidth, preferredWidth_, float)
MJ_ELEMENT_SETTER(preferredHeight, preferredHeight_, float)
MJ_ELEMENT_SETTER(flexibleWidth, flexibleWidth_, float)
MJ_ELEMENT_SETTER(flexibleHeight, flexibleHeight_, float)
MJ_ELEMENT_SETTER(layoutPriority, layoutPriority_, int32_t)
#undef MJ_ELEMENT_SETTER

void LayoutElement::SetDirty() {
  // Asks only whether the object is active, not whether this component is enabled, so a change on
  // a disabled element still marks the layout.
  if (RectTransform* rt = rectTransform(); rt != nullptr && gameObject()->activeInHierarchy()) {
    LayoutRebuilder::MarkLayoutForRebuild(rt);
  }
}

const FieldTable<LayoutElement>& LayoutElement::Fields() {
  using E = LayoutElement;
  static const FieldTable<E> t = FieldTable<E>()
                                     .Add("ignoreLayout", &E::ignoreLayout_)
                                     .Add("minWidth", &E::minWidth_)
                                     .Add("minHeight", &E::minHeight_)
                                     .Add("preferredWidth", &E::preferredWidth_)
                                     .Add("preferredHeight", &E::preferredHeight_)
                                     .Add("flexibleWidth", &E::flexibleWidth_)
                                     .Add("flexibleHeight", &E::flexibleHeight_)
                                     .Add("layoutPriority", &E::layoutPriority_);
  return t;
}
void LayoutElement::OnSerialize(FieldWriter& out) const { Fields().Write(*this, out); }
void LayoutElement::OnDeserialize(const FieldReader& in) { Fields().Read(*this, in); }

// ---------------------------------------------------------------- content size fitter

void ContentSizeFitter::horizontalFit(FitMode m) {
  if (SetIfChanged(horizontalFit_, m)) SetDirty();
}
void ContentSizeFitter::verticalFit(FitMode m) {
  if (SetIfChanged(verticalFit_, m)) SetDirty();
}

void ContentSizeFitter::SetDirty() {
  // Resizing the object during a fit or a layout rebuild may lead back here; without this test
  // each fit could request another rebuild.
  if (fitting_ || CanvasUpdateRegistry::IsRebuildingLayout()) return;
  if (RectTransform* rt = rectTransform(); rt != nullptr && isActiveAndEnabled())
    LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void ContentSizeFitter::Fit(int axis) {
  FitMode mode = axis == 0 ? horizontalFit_ : verticalFit_;
  RectTransform* rt = rectTransform();
  if (mode == FitMode::Unconstrained || rt == nullptr) return;
  float size =
      mode == FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis) : LayoutUtility::GetPreferredSize(rt, axis);
  // The flag covers just the resize, so that SetDirty ignores changes the fitter causes itself.
  // The size must be read before, as it comes from the object's own layout components.
  fitting_ = true;
  rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
  fitting_ = false;
}

const FieldTable<ContentSizeFitter>& ContentSizeFitter::Fields() {
  using F = ContentSizeFitter;
  static const FieldTable<F> t =
      FieldTable<F>().Add("horizontalFit", &F::horizontalFit_).Add("verticalFit", &F::verticalFit_);
  return t;
}
void ContentSizeFitter::OnSerialize(FieldWriter& out) const { Fields().Write(*this, out); }
void ContentSizeFitter::OnDeserialize(const FieldReader& in) { Fields().Read(*this, in); }

// ---------------------------------------------------------------- utility

float LayoutUtility::GetLayoutProperty(const RectTransform* rect, float (ILayoutElement::*property)() const,
                                       float defaultValue) {
  // A rectangle that is no longer alive gives 0 and not defaultValue; the default is for a living
  // object on which no component answers.
  if (!IsAlive(rect)) return 0;
  GameObject* go = rect->gameObject();
  float value = defaultValue;
  int32_t maxPriority = std::numeric_limits<int32_t>::min();
  go->ForEachComponent<ILayoutElement>([&](ILayoutElement* e, Component* c) {
    if (!GameObject::IsActiveComponent(c)) return true;
    int32_t priority = e->layoutPriority();
    if (priority < maxPriority) return true;
    float v = (e->*property)();
    // A negative value is dropped before the priority is raised. If priority 2 returns -1 and
    // priority 0 returns 80, the result is 80.
    if (v < 0) return true;
    if (priority > maxPriority) {
      value = v;
      maxPriority = priority;
    } else if (v > value) {
      value = v;
    }
    return true;
  });
  return value;
}

namespace {
// One property's answer while an object's layout elements are walked: the value of the
// highest-priority elements (the largest among equal priorities; negative values do not count).
struct Best {
  float value = 0;
  int32_t priority = std::numeric_limits<int32_t>::min();
  // Whether an element of that priority may still change the answer (only then is its value read).
  bool Wants(int32_t p) const { return p >= priority; }
  void Offer(int32_t p, float v) {
    // Leaves the priority untouched, so a component without an opinion does not shut out lower
    // ones.
    if (v < 0) return;
    if (p > priority) {
      value = v;
      priority = p;
    } else if (v > value) {
      value = v;
    }
  }
};
}  // namespace

// Answers all three sizes in one walk, by the same rules as GetLayoutProperty. Each property has
// its own Best because different components may win: one can supply the minimum and another the
// preferred size.
void LayoutUtility::GetSizes(const RectTransform* rect, int axis, float& min, float& preferred, float& flexible) {
  min = preferred = flexible = 0;
  if (!IsAlive(rect)) return;
  auto minOf = axis == 0 ? &ILayoutElement::minWidth : &ILayoutElement::minHeight;
  auto preferredOf = axis == 0 ? &ILayoutElement::preferredWidth : &ILayoutElement::preferredHeight;
  auto flexibleOf = axis == 0 ? &ILayoutElement::flexibleWidth : &ILayoutElement::flexibleHeight;
  Best bmin, bpref, bflex;
  rect->gameObject()->ForEachComponent<ILayoutElement>([&](ILayoutElement* e, Component* c) {
    if (!GameObject::IsActiveComponent(c)) return true;
    int32_t p = e->layoutPriority();
    if (bmin.Wants(p)) bmin.Offer(p, (e->*minOf)());
    if (bpref.Wants(p)) bpref.Offer(p, (e->*preferredOf)());
    if (bflex.Wants(p)) bflex.Offer(p, (e->*flexibleOf)());
    return true;
  });
  min = bmin.value;
  // Preferred is never below the minimum, which the interpolation in SetChildrenAlongAxis depends
  // on.
  preferred = std::max(bmin.value, bpref.value);
  flexible = bflex.value;
}

float LayoutUtility::GetMinSize(const RectTransform* rect, int axis) {
  return GetLayoutProperty(rect, axis == 0 ? &ILayoutElement::minWidth : &ILayoutElement::minHeight, 0);
}

float LayoutUtility::GetPreferredSize(const RectTransform* rect, int axis) {
  float min = GetMinSize(rect, axis);
  float pref =
      GetLayoutProperty(rect, axis == 0 ? &ILayoutElement::preferredWidth : &ILayoutElement::preferredHeight, 0);
  // A minimum of 50 with a preferred size of 30 gives 50, matching GetSizes.
  return std::max(min, pref);
}

float LayoutUtility::GetFlexibleSize(const RectTransform* rect, int axis) {
  return GetLayoutProperty(rect, axis == 0 ? &ILayoutElement::flexibleWidth : &ILayoutElement::flexibleHeight, 0);
}

// ---------------------------------------------------------------- rebuilder

namespace {
// Rebuilders are reused instead of allocated for each request. The first list owns them, and its
// unique_ptr elements keep their addresses valid as it grows; the other two hold plain pointers to
// those waiting for reuse and those registered for a rebuild.
struct Pool {
  std::vector<std::unique_ptr<LayoutRebuilder>> all;
  std::vector<LayoutRebuilder*> free;
  std::vector<LayoutRebuilder*> queued;
};
Pool& P() {
  static Pool p;
  return p;
}

// Children go first because a group's totals are built from what its children report. An object
// with neither an active layout element nor an active group ends the descent, so nothing below it
// is measured.
void CalculateInputs(RectTransform* rect, bool horizontal) {
  GameObject* go = rect->gameObject();
  if (!go->activeInHierarchy()) return;
  // Sizes are gathered from the leaves up, through objects that take part in layout.
  if (rect->childCount() > 0 && (HasActive<ILayoutElement>(go) || HasActive<ILayoutGroup>(go))) {
    for (int32_t i = 0, n = rect->childCount(); i < n; ++i) {
      if (RectTransform* c = AsRect(rect->GetChild(i))) CalculateInputs(c, horizontal);
    }
  }
  go->ForEachComponent<ILayoutElement>([horizontal](ILayoutElement* e, Component* c) {
    if (!GameObject::IsActiveComponent(c)) return true;
    if (horizontal) {
      e->CalculateLayoutInputHorizontal();
    } else {
      e->CalculateLayoutInputVertical();
    }
    return true;
  });
}

// Parents go before children, since a nested group needs its own final size before it can divide
// it. The descent stops at an object without an active controller.
void ControlLayout(RectTransform* rect, bool horizontal) {
  GameObject* go = rect->gameObject();
  if (!go->activeInHierarchy() || !HasActive<ILayoutController>(go)) return;
  // Self controllers (fitters) size the object before its groups place the children.
  for (int pass = 0; pass < 2; ++pass) {
    go->ForEachComponent<ILayoutController>([&](ILayoutController* ctl, Component* c) {
      if (!GameObject::IsActiveComponent(c)) return true;
      bool self = detail::ComponentAs<ILayoutSelfController>(c) != nullptr;
      // The first pass takes only self controllers, the second only the others, so each active
      // controller runs exactly once.
      if ((pass == 0) != self) return true;
      if (horizontal) {
        ctl->SetLayoutHorizontal();
      } else {
        ctl->SetLayoutVertical();
      }
      return true;
    });
  }
  for (int32_t i = 0, n = rect->childCount(); i < n; ++i) {
    if (RectTransform* c = AsRect(rect->GetChild(i))) ControlLayout(c, horizontal);
  }
}

// Widths are finished before heights are measured, because a height can depend on a width, as the
// row count of a free grid does. Swapping the steps would measure heights against old widths.
void Lay(RectTransform* root) {
  CalculateInputs(root, true);
  ControlLayout(root, true);
  CalculateInputs(root, false);
  ControlLayout(root, false);
}
}  // namespace

// Finds the topmost group in the unbroken chain of groups above the object, because a child's size
// can change each of them. For a grid in a vertical group in a plain panel, the vertical group is
// the root.
void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
  if (!IsAlive(rect) || !rect->gameObject()->activeInHierarchy()) return;
  RectTransform* layoutRoot = rect;
  for (RectTransform* parent = AsRect(rect->parent()); parent != nullptr; parent = AsRect(parent->parent())) {
    if (!HasActive<ILayoutGroup>(parent->gameObject())) break;
    layoutRoot = parent;
  }
  // With no group above and no controller on the object itself, a rebuild would have nothing to
  // place.
  if (layoutRoot == rect && !HasActive<ILayoutController>(rect->gameObject())) return;
  Pool& p = P();
  // One pending rebuild per root is enough, however many changes arrive before it runs.
  for (LayoutRebuilder* q : p.queued) {
    if (q->root() == layoutRoot) return;
  }
  LayoutRebuilder* rb;
  if (!p.free.empty()) {
    rb = p.free.back();
    p.free.pop_back();
    rb->root(layoutRoot);
  } else {
    p.all.push_back(std::make_unique<LayoutRebuilder>(layoutRoot));
    rb = p.all.back().get();
  }
  // Only a rebuilder the registry accepted is listed as queued. Listing a refused one would make
  // the check above block later requests for that root, since entries leave the list only in
  // PostLayout.
  if (CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(rb)) {
    p.queued.push_back(rb);
  } else {
    p.free.push_back(rb);
  }
}

// Lays out at once, bypassing the queue. A rebuild already queued for the same root stays there
// and still runs later.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* layoutRoot) {
  if (IsAlive(layoutRoot)) Lay(layoutRoot);
}

void LayoutRebuilder::Rebuild(CanvasUpdate executing) {
  if (executing == CanvasUpdate::Layout) {
    // The root may be gone by the time the rebuild runs; there is then nothing to lay out.
    if (RectTransform* r = root_.get()) Lay(r);
  } else if (executing == CanvasUpdate::PostLayout) {
    Pool& p = P();
    // Returning to the pool waits for this later stage. The rebuilder leaves the queue and drops
    // its root before it is offered for reuse, so a new request for the same root can be queued
    // again.
    p.queued.erase(std::remove(p.queued.begin(), p.queued.end(), this), p.queued.end());
    root_.reset();
    p.free.push_back(this);
  }
}

// Counts the root and all its ancestors: a root with two ancestors gives 3, and a missing root
// gives 0.
int32_t LayoutRebuilder::HierarchyDepth() const {
  int32_t d = 0;
  for (Transform* t = root_.get(); t != nullptr; t = t->parent()) ++d;
  return d;
}

}  // namespace engine::ui
