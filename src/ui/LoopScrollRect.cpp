/*
 * Shows a long or endless list with just enough pooled items to cover the view, along the axis
 * given by axis_. The content's children stand, in order, for the entries from itemTypeStart up to
 * but not including itemTypeEnd, so the indices must move whenever children are added or dropped.
 * UpdateItems changes single rows at the ends, while Scroll, RefillCells, ScrollToBottom and
 * doRefreshCells rebuild or renumber the whole range. Items come in through InstantiateNextItem
 * and leave through ReturnItem. A negative totalCount means an endless list.
 */
#include "ui/LoopScrollRect.h"

#include <algorithm>
#include <any>
#include <cmath>

#include "platform/engine/Debug.h"

namespace Ext::UI::LoopGrid {

using engine::Bounds;
using engine::GameObject;
using engine::RectTransform;
using engine::Transform;
using engine::Vector2;

// Copies settings only. The range shown, the pools and the callbacks are left out; poolInstance_
// in particular captures this, so a copied one would report to the source list.
LoopScrollRect::LoopScrollRect(const LoopScrollRect& other)
    : engine::ui::UIBehaviour(other),
      itemTemplate(other.itemTemplate),
      totalCount(other.totalCount),
      poolSize(other.poolSize),
      threshold(other.threshold),
      reverseDirection(other.reverseDirection),
      rubberScale(other.rubberScale),
      m_cachePool(other.m_cachePool),
      m_Content(other.m_Content),
      m_Horizontal(other.m_Horizontal),
      m_Vertical(other.m_Vertical),
      m_MovementType(other.m_MovementType),
      m_Elasticity(other.m_Elasticity),
      m_Inertia(other.m_Inertia),
      m_DecelerationRate(other.m_DecelerationRate),
      m_ScrollSensitivity(other.m_ScrollSensitivity),
      m_HorizontalScrollbar(other.m_HorizontalScrollbar),
      m_VerticalScrollbar(other.m_VerticalScrollbar),
      m_ViewRect(other.m_ViewRect),
      axis_(other.axis_) {}
// ---------------------------------------------------------------- set-up and measures

void LoopScrollRect::init() {
  directionSign = axis_ == kVerticalAxis ? -1 : 1;
  if (!resouceManager) resouceManager = std::make_unique<ResourceManager>();
}

void LoopScrollRect::RequireGridConstraint(engine::ui::GridLayoutGroup::Constraint required, const char* message) {
  RectTransform* c = m_Content.get();
  if (c == nullptr) return;
  auto* g = c->GetComponent<engine::ui::GridLayoutGroup>();
  if (g != nullptr && g->constraint() != required) engine::Debug::LogError(message);
}

RectTransform* LoopScrollRect::viewRect() {
  if (m_ViewRect.get() == nullptr) m_ViewRect = rectTransform();
  return m_ViewRect.get();
}

// A value of zero or more counts as already measured. The measuring pass also fills m_GridLayout,
// which GetSize reads, and a grid's spacing overrides that of a line layout.
float LoopScrollRect::contentSpacing() {
  if (m_ContentSpacing >= 0) return m_ContentSpacing;
  m_ContentSpacing = 0;
  RectTransform* c = m_Content.get();
  if (c == nullptr) return m_ContentSpacing;
  if (auto* lg = c->GetComponent<engine::ui::HorizontalOrVerticalLayoutGroup>()) m_ContentSpacing = lg->spacing();
  m_GridLayout = c->GetComponent<engine::ui::GridLayoutGroup>();
  if (engine::ui::GridLayoutGroup* g = m_GridLayout.get()) m_ContentSpacing = GetDimension(g->spacing());
  return m_ContentSpacing;
}

// Gives the number of items per row, a row being a column on a horizontal list. The result is at
// least 1, so divisions and remainders by it are defined.
int32_t LoopScrollRect::contentConstraintCount() {
  if (m_ContentConstraintCount > 0) return m_ContentConstraintCount;
  m_ContentConstraintCount = 1;
  RectTransform* c = m_Content.get();
  if (c == nullptr) return m_ContentConstraintCount;
  if (auto* g = c->GetComponent<engine::ui::GridLayoutGroup>()) {
    if (g->constraint() == engine::ui::GridLayoutGroup::Constraint::Flexible) {
      engine::Debug::LogWarning("[LoopScrollRect] Flexible not supported yet");
    }
    m_ContentConstraintCount = std::max(1, g->constraintCount());
  }
  return m_ContentConstraintCount;
}

int32_t LoopScrollRect::RowStart(int32_t index) {
  int32_t k = contentConstraintCount();
  // The double remainder rounds down for negative indices too, which endless lists can have: with
  // 3 per row, 7 gives 6 and -1 gives -3.
  return index - (((index % k) + k) % k);
}

float LoopScrollRect::AxisPadding() const {
  RectTransform* c = m_Content.get();
  if (c == nullptr) return 0.0f;
  auto* lg = c->GetComponent<engine::ui::LayoutGroup>();
  if (lg == nullptr) return 0.0f;
  return static_cast<float>(axis_ == kVerticalAxis ? lg->padding().vertical() : lg->padding().horizontal());
}

// ---------------------------------------------------------------- items

void LoopScrollRect::OnInstance(GameObject* obj) {
  if (onInstanceFunc) onInstanceFunc(obj, obj->GetInstanceID());
}

void LoopScrollRect::OnRender(GameObject* obj, int32_t index) {
  if (!onRenderFunc) return;
  // The scripts only ever see indices within the data.
  if (totalCount >= 0) index = std::clamp(index, 0, std::max(totalCount - 1, 0));
  onRenderFunc(obj->GetInstanceID(), index);
}

// The message carries the index as it is, while the script callback gets the clamped one.
void LoopScrollRect::GiveIndex(Transform* item, int32_t index) {
  GameObject* go = item->gameObject();
  go->SendMessage("ScrollCellIndex", std::any(index), engine::SendMessageOptions::DontRequireReceiver);
  OnRender(go, index);
}

// The item lands as the content's last child, so callers filling the start must move it to the
// front. On null, callers stop adding and do not count the item in their indices.
RectTransform* LoopScrollRect::InstantiateNextItem(int32_t itemIdx) {
  RectTransform* c = m_Content.get();
  if (!resouceManager) init();
  Transform* cache = m_cachePool.get();
  if (c == nullptr || cache == nullptr || itemTemplate.get() == nullptr) return nullptr;
  // One callback for the list's life: taking an item builds no function object.
  if (!poolInstance_) poolInstance_ = [this](GameObject* o) { OnInstance(o); };
  GameObject* go =
      resouceManager->GetObjectFromPool(cache->gameObject(), itemTemplate.get(), poolInstance_, true, poolSize);
  if (go == nullptr) return nullptr;
  auto* rt = dynamic_cast<RectTransform*>(go->transform());
  go->transform()->SetParent(c, false);
  go->SetActive(true);
  GiveIndex(go->transform(), itemIdx);
  return rt;
}

// The item hears of its return while it still sits in the content. The pool then parks it under
// the cache's object, which takes it out of the child list at once; the loops over children rely
// on that.
void LoopScrollRect::ReturnItem(Transform* item) {
  GameObject* go = item->gameObject();
  go->SendMessage("ScrollCellReturn", std::any(), engine::SendMessageOptions::DontRequireReceiver);
  OnDisRender(go);
  if (resouceManager) {
    resouceManager->ReturnObjectToPool(go);
  }
  // An item no pool takes back still leaves the content.
  if (item->parent() == m_Content.get()) item->SetParent(m_cachePool.get(), false);
}

void LoopScrollRect::ReturnAllItems() {
  RectTransform* c = m_Content.get();
  if (c == nullptr) return;
  // Runs backwards because each return removes a child and shifts those after it.
  for (int32_t i = c->childCount() - 1; i >= 0; --i) {
    if (Transform* child = c->GetChild(i)) ReturnItem(child);
  }
}

// The saved positions move with the content, so their differences from its position stay as they
// were. Callers must have checked the content for null.
void LoopScrollRect::ShiftPositions(const Vector2& offset) {
  RectTransform* c = m_Content.get();
  c->anchoredPosition(c->anchoredPosition() + offset);
  m_PrevPosition += offset;
  m_ContentStartPosition += offset;
}

// Needs room for a whole row before the start. With 3 per row and a start of 6 it makes 5, 4 and
// 3, each put in front, so the children read 3, 4, 5. Returns the largest size, or 0 if nothing
// was added.
float LoopScrollRect::NewItemAtStart() {
  int32_t k = contentConstraintCount();
  RectTransform* c = m_Content.get();
  if (c == nullptr || (totalCount >= 0 && itemTypeStart - k < 0)) return 0;
  float size = 0;
  for (int32_t i = 0; i < k; ++i) {
    --itemTypeStart;
    RectTransform* item = InstantiateNextItem(itemTypeStart);
    if (item == nullptr) {
      ++itemTypeStart;
      break;
    }
    item->SetAsFirstSibling();
    size = std::max(GetSize(item), size);
  }
  if (!reverseDirection && size > 0) ShiftPositions(GetVector(size));
  return size;
}

float LoopScrollRect::DeleteItemAtStart() {
  int32_t k = contentConstraintCount();
  RectTransform* c = m_Content.get();
  // Nothing while the list's end is showing.
  if (c == nullptr || (totalCount >= 0 && itemTypeEnd >= totalCount) || c->childCount() == 0) return 0;
  float size = 0;
  for (int32_t i = 0; i < k; ++i) {
    // ReturnItem takes the first child out, so index 0 names the next one on each pass.
    auto* old = dynamic_cast<RectTransform*>(c->GetChild(0));
    if (old == nullptr) break;
    size = std::max(GetSize(old), size);
    ReturnItem(old);
    ++itemTypeStart;
    if (c->childCount() == 0) break;
  }
  if (!reverseDirection && size > 0) ShiftPositions(GetVector(-size));
  return size;
}

float LoopScrollRect::NewItemAtEnd() {
  int32_t k = contentConstraintCount();
  RectTransform* c = m_Content.get();
  if (c == nullptr || (totalCount >= 0 && itemTypeEnd >= totalCount)) return 0;
  float size = 0;
  // Completes a short row before starting another: with 3 per row, 7 children ask for 2 more items
  // and 6 ask for 3.
  int32_t count = k - (c->childCount() % k);
  for (int32_t i = 0; i < count; ++i) {
    RectTransform* item = InstantiateNextItem(itemTypeEnd);
    if (item == nullptr) break;
    size = std::max(GetSize(item), size);
    ++itemTypeEnd;
    if (totalCount >= 0 && itemTypeEnd >= totalCount) break;
  }
  if (reverseDirection && size > 0) ShiftPositions(GetVector(-size));
  return size;
}

// Drops nothing while the first row of a counted list is showing. The last row may be short: with
// 3 per row and an end of 8, two items go and the end stops at 6.
float LoopScrollRect::DeleteItemAtEnd() {
  int32_t k = contentConstraintCount();
  RectTransform* c = m_Content.get();
  if (c == nullptr || (totalCount >= 0 && itemTypeStart < k) || c->childCount() == 0) return 0;
  float size = 0;
  for (int32_t i = 0; i < k; ++i) {
    auto* old = dynamic_cast<RectTransform*>(c->GetChild(c->childCount() - 1));
    if (old == nullptr) break;
    size = std::max(GetSize(old), size);
    ReturnItem(old);
    --itemTypeEnd;
    if (itemTypeEnd % k == 0 || c->childCount() == 0) break;
  }
  if (reverseDirection && size > 0) ShiftPositions(GetVector(size));
  return size;
}

// ---------------------------------------------------------------- whole-list operations

void LoopScrollRect::ResetAxisPosition() {
  RectTransform* c = m_Content.get();
  if (c == nullptr) return;
  Vector2 pos = c->anchoredPosition();
  pos[axis_] = 0;
  c->anchoredPosition(pos);
  m_PrevPosition = pos;
}

// Numbers the children from itemTypeEnd on, so callers first set it to the start. With 10 entries,
// a start of 6 and 6 children, four get 6 to 9 and two go back. A returned child leaves the
// content, so i stays put.
void LoopScrollRect::ReindexChildren() {
  RectTransform* c = m_Content.get();
  for (int32_t i = 0; i < c->childCount();) {
    Transform* child = c->GetChild(i);
    if (totalCount < 0 || itemTypeEnd < totalCount) {
      GiveIndex(child, itemTypeEnd);
      ++itemTypeEnd;
      ++i;
    } else {
      ReturnItem(child);
    }
  }
}

// Reuses the children at hand and makes no new ones; UpdateItems can add what the view still
// lacks. The start is rounded down to its row: index 8 with 3 per row begins at 6.
void LoopScrollRect::RefillCells(int32_t startIndex) {
  StopMovement();
  RectTransform* c = m_Content.get();
  if (c == nullptr) return;
  if (reverseDirection) startIndex = totalCount - startIndex;
  if (totalCount >= 0) startIndex = std::clamp(startIndex, 0, std::max(totalCount - 1, 0));
  startIndex = RowStart(startIndex);
  if (totalCount >= 0 && startIndex < 0) startIndex = 0;
  itemTypeStart = itemTypeEnd = startIndex;
  ReindexChildren();
  ResetAxisPosition();
  m_ContentChanged = true;
}

// Rebuilds the list from one entry, first forwards and then, if the data ends too soon, backwards.
// A view of no size or an empty list gets no items.
void LoopScrollRect::Scroll(int32_t index) {
  StopMovement();
  RectTransform* c = m_Content.get();
  if (c == nullptr) return;
  ReturnAllItems();
  if (reverseDirection) index = totalCount - index;
  if (totalCount >= 0) index = std::clamp(index, 0, std::max(totalCount - 1, 0));
  // A jump lands on the row holding the entry, so that row's earlier entries stay reachable.
  index = RowStart(index);
  if (totalCount >= 0 && index < 0) index = 0;
  itemTypeStart = itemTypeEnd = index;
  int32_t k = contentConstraintCount();
  float viewSize = getViewRectSize();
  if (viewSize > 0 && totalCount != 0) {
    float filled = 0;
    // Whole rows: a row once begun is completed.
    while ((filled < viewSize || (itemTypeEnd - itemTypeStart) % k != 0) &&
           (totalCount < 0 || itemTypeEnd < totalCount)) {
      RectTransform* item = InstantiateNextItem(itemTypeEnd);
      if (item == nullptr) break;
      // Sizes count once per row.
      if ((itemTypeEnd - itemTypeStart) % k == 0) filled += GetSize(item);
      ++itemTypeEnd;
    }
    // With 20 entries of size 100, one per row, and a view of 300, a jump to 18 makes 18 and 19
    // above, and this loop then puts 17 in front.
    while (filled < viewSize && itemTypeStart > 0) {
      float rowSize = 0;
      for (int32_t i = 0; i < k && itemTypeStart > 0; ++i) {
        RectTransform* item = InstantiateNextItem(itemTypeStart - 1);
        if (item == nullptr) break;
        --itemTypeStart;
        item->SetAsFirstSibling();
        rowSize = std::max(rowSize, GetSize(item));
      }
      // When no item can be made the start does not move, so without this exit the loop would not
      // end.
      if (rowSize <= 0) break;
      filled += rowSize;
    }
  }
  ResetAxisPosition();
  m_ElasticLast[0] = m_ElasticLast[1] = false;
  m_ContentChanged = true;
}

// Forcing skips the check that the list is active and enabled.
void LoopScrollRect::RefreshLoopRect(bool isForce) {
  if (isForce) {
    doRefreshCells();
  } else {
    RefreshCells();
  }
}

void LoopScrollRect::RefreshCells() {
  if (isActiveAndEnabled()) doRefreshCells();
}

void LoopScrollRect::doRefreshCells() {
  RectTransform* c = m_Content.get();
  if (c == nullptr) return;
  if (totalCount >= 0) {
    // A count that shrank below what the items show pulls the start back into the data.
    if (itemTypeStart > 0 && itemTypeStart + c->childCount() > totalCount) {
      // With 6 children, 2 per row and a count cut to 12, a start of 10 goes back to 6, so all six
      // children still show data.
      itemTypeStart = std::min(itemTypeStart, std::max(0, RowStart(std::max(0, totalCount - c->childCount()))));
    }
  }
  itemTypeEnd = itemTypeStart;
  ReindexChildren();
}

// Sets the count to 0 as well, so it must be given again before the list can show entries. The
// range is emptied first, so callbacks run by the returns see an empty one.
void LoopScrollRect::ClearCells() {
  itemTypeStart = itemTypeEnd = totalCount = 0;
  ReturnAllItems();
}

// The items go back first because a pool destroys only its free objects. The next item asked for
// builds a new manager.
void LoopScrollRect::ReleaseLoopRect() {
  ClearCells();
  if (resouceManager) {
    resouceManager->Release();
    resouceManager.reset();
  }
}

void LoopScrollRect::SetMovementType(int32_t newMoveType) {
  if (newMoveType >= 0 && newMoveType <= 2) m_MovementType = static_cast<MovementType>(newMoveType);
}

// ---------------------------------------------------------------- measures along the axis

float LoopScrollRect::GetSize(RectTransform* item) {
  // Comes before the grid test because contentSpacing looks up m_GridLayout. The result holds one
  // spacing: a cell of 100 with a spacing of 10 counts as 110.
  float size = contentSpacing();
  if (engine::ui::GridLayoutGroup* g = m_GridLayout.get()) {
    size += g->cellSize()[axis_];
  } else {
    float preferred = engine::ui::LayoutUtility::GetPreferredSize(item, axis_);
    engine::Rect r = item->rect();
    size += preferred != 0 ? preferred : (axis_ == kVerticalAxis ? r.height : r.width);
  }
  return size;
}

namespace {
// Positions along the list, growing toward its end: -y on a vertical list, x on a horizontal one.
float StartAlong(const Bounds& b, int axis) { return axis == 1 ? -b.max().y : b.min().x; }
float EndAlong(const Bounds& b, int axis) { return axis == 1 ? -b.min().y : b.max().x; }
}  // namespace

// Adds or drops at most one row at each end per call, judging both ends by the bounds passed in.
// After a true result those bounds no longer match the content.
bool LoopScrollRect::UpdateItems(const Bounds& viewBounds, const Bounds& contentBounds) {
  bool changed = false;
  const float viewEnd = EndAlong(viewBounds, axis_), contentEnd = EndAlong(contentBounds, axis_);
  // A one-unit tolerance at both ends, so a fill near the end covers the whole view.
  if (viewEnd > contentEnd - 1) {
    float size = NewItemAtEnd();
    if (size > 0) {
      // Keeps the threshold above the row size, so that a dropped row is not wanted again at once:
      // at size 100 it becomes 110, a drop needs a surplus over 110, and more than 10 remains,
      // beyond the one-unit tolerance.
      if (threshold < size) threshold = size * 1.1f;
      changed = true;
    }
  } else if (viewEnd < contentEnd - threshold) {
    if (DeleteItemAtEnd() > 0) changed = true;
  }
  const float viewStart = StartAlong(viewBounds, axis_), contentStart = StartAlong(contentBounds, axis_);
  if (viewStart < contentStart + 1) {
    float size = NewItemAtStart();
    if (size > 0) {
      if (threshold < size) threshold = size * 1.1f;
      changed = true;
    }
  } else if (viewStart > contentStart + threshold) {
    if (DeleteItemAtStart() > 0) changed = true;
  }
  return changed;
}

float LoopScrollRect::getViewRectSize() {
  RectTransform* v = viewRect();
  if (v == nullptr) return 0.0f;
  return axis_ == kVerticalAxis ? v->rect().height : v->rect().width;
}

// A content exactly as long as the view does not count as full.
bool LoopScrollRect::IsFullFill() {
  RectTransform* c = m_Content.get();
  RectTransform* v = viewRect();
  if (c == nullptr || v == nullptr) return false;
  return axis_ == kVerticalAxis ? c->rect().height > v->rect().height : c->rect().width > v->rect().width;
}

// Builds backwards from the last entry, row by row. With 8 entries and 3 per row, the first row
// built holds 7 and 6, the next 5, 4 and 3. An endless list has no last entry and ends up empty.
void LoopScrollRect::ScrollToBottom() {
  StopMovement();
  RectTransform* c = m_Content.get();
  if (c == nullptr) return;
  ReturnAllItems();
  m_lock = true;
  itemTypeEnd = itemTypeStart = std::max(totalCount, 0);
  float viewLen = getViewRectSize();
  float filled = 0;
  int32_t i = totalCount - 1;
  while (i >= 0 && filled < viewLen) {
    int32_t rowStart = RowStart(i);
    float rowSize = 0;
    for (; i >= rowStart && i >= 0; --i) {
      RectTransform* item = InstantiateNextItem(i);
      if (item == nullptr) break;
      itemTypeStart = i;
      item->SetAsFirstSibling();
      rowSize = std::max(rowSize, GetSize(item));
    }
    // The counter i stands still when an item cannot be made, so a row without size has to end the
    // loop.
    if (rowSize <= 0) break;
    filled += rowSize;
  }
  m_lock = false;
  // The content's length: the rows, less one spacing, plus the layout's padding.
  float length = filled > 0 ? filled - contentSpacing() + AxisPadding() : 0;
  Vector2 pos = c->anchoredPosition();
  // Three rows of 110 with a spacing of 10 and padding of 20 give 340; in a view of 300 the excess
  // is 40. A content shorter than the view stays at 0.
  pos[axis_] = length < viewLen ? 0 : GetVector(length - viewLen)[axis_];
  c->anchoredPosition(pos);
  m_PrevPosition = pos;
  m_ElasticLast[0] = m_ElasticLast[1] = false;
}

// ---------------------------------------------------------------- the kinds

LoopVerticalScrollRect* LoopVerticalScrollRect::Create(GameObject* obj) {
  return engine::IsAlive(obj) ? obj->GetComponent<LoopVerticalScrollRect>() : nullptr;
}

// Items per row are read from the grid's constraint count, so a vertical list needs that count to
// mean columns. A mismatch is logged and the list still runs.
void LoopVerticalScrollRect::init() {
  LoopScrollRect::init();
  RequireGridConstraint(engine::ui::GridLayoutGroup::Constraint::FixedColumnCount,
                        "[LoopVerticalScrollRect] unsupported GridLayoutGroup constraint");
}

// Here the count must mean rows, as a horizontal list adds and drops whole columns.
void LoopHorizontalScrollRect::init() {
  LoopScrollRect::init();
  RequireGridConstraint(engine::ui::GridLayoutGroup::Constraint::FixedRowCount,
                        "[LoopHorizontalScrollRect] unsupported GridLayoutGroup constraint");
}

// ---------------------------------------------------------------- plug-in accessors

namespace {
// Takes either a game object or a component on one; a dead object or one of another kind gives
// null.
GameObject* ObjectOf(engine::Object* obj) {
  if (!engine::IsAlive(obj)) return nullptr;
  if (auto* go = dynamic_cast<GameObject*>(obj)) return go;
  if (auto* c = dynamic_cast<engine::Component*>(obj)) return c->gameObject();
  return nullptr;
}
}  // namespace

KivUI::ILoopScrollRect* MurLoopGridPlugin::GetVSLoopScrollRect(engine::Object* obj) {
  GameObject* go = ObjectOf(obj);
  return go != nullptr ? go->GetComponent<LoopVerticalScrollRect>() : nullptr;
}

KivUI::ILoopScrollRect* MurLoopGridPlugin::GetHSLoopScrollRect(engine::Object* obj) {
  GameObject* go = ObjectOf(obj);
  return go != nullptr ? go->GetComponent<LoopHorizontalScrollRect>() : nullptr;
}

}  // namespace Ext::UI::LoopGrid
