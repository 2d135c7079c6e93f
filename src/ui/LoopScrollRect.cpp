#include "ui/LoopScrollRect.h"

#include <algorithm>
#include <any>
#include <cmath>

#include "platform/engine/Debug.h"
#include "platform/engine/Mathf.h"
#include "platform/engine/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasUpdateRegistry.h"
#include "platform/ui/RectTransformUtility.h"

namespace Ext::UI::LoopGrid {

using engine::Bounds;
using engine::GameObject;
using engine::RectTransform;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;
using engine::ui::PointerEventData;

namespace {
bool SameBounds(const Bounds& a, const Bounds& b) { return a.center == b.center && a.extents == b.extents; }
bool Seen(const PointerEventData& e, int64_t& last) {
  if (e.eventId == 0) return false;
  if (e.eventId == last) return true;
  last = e.eventId;
  return false;
}
}  // namespace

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
      m_ViewRect(other.m_ViewRect) {}

// ---------------------------------------------------------------- set-up and measures

void LoopScrollRect::init() {
  if (!resouceManager) resouceManager = std::make_unique<ResourceManager>();
}

RectTransform* LoopScrollRect::viewRect() {
  if (m_ViewRect.get() == nullptr) m_ViewRect = rectTransform();
  return m_ViewRect.get();
}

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
  return index - (((index % k) + k) % k);
}

float LoopScrollRect::AxisPadding() const {
  RectTransform* c = m_Content.get();
  if (c == nullptr) return 0.0f;
  auto* lg = c->GetComponent<engine::ui::LayoutGroup>();
  if (lg == nullptr) return 0.0f;
  return static_cast<float>(directionSign < 0 ? lg->padding().vertical() : lg->padding().horizontal());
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

void LoopScrollRect::GiveIndex(Transform* item, int32_t index) {
  GameObject* go = item->gameObject();
  go->SendMessage("ScrollCellIndex", std::any(index), engine::SendMessageOptions::DontRequireReceiver);
  OnRender(go, index);
}

RectTransform* LoopScrollRect::InstantiateNextItem(int32_t itemIdx) {
  RectTransform* c = m_Content.get();
  if (!resouceManager) init();
  Transform* cache = m_cachePool.get();
  if (c == nullptr || cache == nullptr || itemTemplate.get() == nullptr) return nullptr;
  GameObject* go = resouceManager->GetObjectFromPool(
      cache->gameObject(), itemTemplate.get(), [this](GameObject* o) { OnInstance(o); }, true, poolSize);
  if (go == nullptr) return nullptr;
  auto* rt = dynamic_cast<RectTransform*>(go->transform());
  go->transform()->SetParent(c, false);
  go->SetActive(true);
  GiveIndex(go->transform(), itemIdx);
  return rt;
}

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
  for (int32_t i = c->childCount() - 1; i >= 0; --i) {
    if (Transform* child = c->GetChild(i)) ReturnItem(child);
  }
}

void LoopScrollRect::ShiftPositions(const Vector2& offset) {
  RectTransform* c = m_Content.get();
  c->anchoredPosition(c->anchoredPosition() + offset);
  m_PrevPosition += offset;
  m_ContentStartPosition += offset;
}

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
  if (directionSign < 0) {
    pos.y = 0;
  } else {
    pos.x = 0;
  }
  c->anchoredPosition(pos);
  m_PrevPosition = pos;
}

void LoopScrollRect::RefillCells(int32_t startIndex) {
  StopMovement();
  RectTransform* c = m_Content.get();
  if (c == nullptr) return;
  if (reverseDirection) startIndex = totalCount - startIndex;
  if (totalCount >= 0) startIndex = std::clamp(startIndex, 0, std::max(totalCount - 1, 0));
  startIndex = RowStart(startIndex);
  if (totalCount >= 0 && startIndex < 0) startIndex = 0;
  itemTypeStart = itemTypeEnd = startIndex;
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
  ResetAxisPosition();
  m_ContentChanged = true;
}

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
    while (filled < viewSize && itemTypeStart > 0) {
      float rowSize = 0;
      for (int32_t i = 0; i < k && itemTypeStart > 0; ++i) {
        RectTransform* item = InstantiateNextItem(itemTypeStart - 1);
        if (item == nullptr) break;
        --itemTypeStart;
        item->SetAsFirstSibling();
        rowSize = std::max(rowSize, GetSize(item));
      }
      if (rowSize <= 0) break;
      filled += rowSize;
    }
  }
  ResetAxisPosition();
  m_ElasticLast[0] = m_ElasticLast[1] = false;
  m_ContentChanged = true;
}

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
      itemTypeStart = std::min(itemTypeStart, std::max(0, RowStart(std::max(0, totalCount - c->childCount()))));
    }
  }
  itemTypeEnd = itemTypeStart;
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

void LoopScrollRect::ClearCells() {
  itemTypeStart = itemTypeEnd = totalCount = 0;
  ReturnAllItems();
}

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

// ---------------------------------------------------------------- bounds and movement

Bounds LoopScrollRect::GetBounds() {
  RectTransform* c = m_Content.get();
  RectTransform* view = viewRect();
  if (c == nullptr || view == nullptr) return Bounds();
  c->GetWorldCorners(m_Corners.data());
  engine::Matrix4x4 toLocal = view->worldToLocalMatrix();
  Vector3 mn(INFINITY, INFINITY, INFINITY), mx(-INFINITY, -INFINITY, -INFINITY);
  for (const Vector3& w : m_Corners) {
    Vector3 p = toLocal.MultiplyPoint3x4(w);
    mn = Vector3::Min(mn, p);
    mx = Vector3::Max(mx, p);
  }
  Bounds b(mn, Vector3(0, 0, 0));
  b.Encapsulate(mx);
  return b;
}

void LoopScrollRect::UpdateBounds(bool updateItems) {
  RectTransform* view = viewRect();
  if (view != nullptr) {
    engine::Rect r = view->rect();
    m_ViewBounds = Bounds(Vector3(r.center().x, r.center().y, 0), Vector3(r.width, r.height, 0));
  }
  m_ContentBounds = GetBounds();
  RectTransform* c = m_Content.get();
  if (c == nullptr) return;
  if (updateItems && UpdateItems(m_ViewBounds, m_ContentBounds)) {
    engine::Canvas::ForceUpdateCanvases();
    m_ContentBounds = GetBounds();
  }
  Vector3 size = m_ContentBounds.size();
  Vector3 center = m_ContentBounds.center;
  Vector2 pivot = c->pivot();
  Vector3 excess = m_ViewBounds.size() - size;
  if (excess.x > 0) {
    center.x -= excess.x * (pivot.x - 0.5f);
    size.x = m_ViewBounds.size().x;
  }
  if (excess.y > 0) {
    center.y -= excess.y * (pivot.y - 0.5f);
    size.y = m_ViewBounds.size().y;
  }
  m_ContentBounds.size(size);
  m_ContentBounds.center = center;
}

Vector2 LoopScrollRect::CalculateOffset(const Vector2& delta) const {
  Vector2 offset(0, 0);
  if (m_MovementType == MovementType::Unrestricted) return offset;
  Vector3 mn = m_ContentBounds.min(), mx = m_ContentBounds.max();
  if (m_Horizontal) {
    mn.x += delta.x;
    mx.x += delta.x;
    if (mn.x > m_ViewBounds.min().x) {
      offset.x = m_ViewBounds.min().x - mn.x;
    } else if (mx.x < m_ViewBounds.max().x) {
      offset.x = m_ViewBounds.max().x - mx.x;
    }
  }
  if (m_Vertical) {
    mn.y += delta.y;
    mx.y += delta.y;
    if (mx.y < m_ViewBounds.max().y) {
      offset.y = m_ViewBounds.max().y - mx.y;
    } else if (mn.y > m_ViewBounds.min().y) {
      offset.y = m_ViewBounds.min().y - mn.y;
    }
  }
  return offset;
}

void LoopScrollRect::SetContentAnchoredPosition(Vector2 position) {
  RectTransform* c = m_Content.get();
  if (c == nullptr) return;
  Vector2 cur = c->anchoredPosition();
  if (!m_Horizontal) position.x = cur.x;
  if (!m_Vertical) position.y = cur.y;
  if (position != cur) {
    c->anchoredPosition(position);
    UpdateBounds();
  }
}

void LoopScrollRect::EnsureLayoutHasRebuilt() {
  if (engine::ui::CanvasUpdateRegistry::IsRebuildingLayout()) return;
  if (m_ContentChanged) {
    m_ContentChanged = false;
    if (RectTransform* c = m_Content.get()) engine::ui::LayoutRebuilder::ForceRebuildLayoutImmediate(c);
    if (m_HasRebuiltLayout) return;
  }
  if (m_HasRebuiltLayout) return;
  engine::Canvas::ForceUpdateCanvases();
  // What the post-layout pass does.
  UpdateBounds(false);
  UpdateScrollbars(Vector2(0, 0));
  UpdatePrevData();
  m_HasRebuiltLayout = true;
}

void LoopScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
  if (e.button != PointerEventData::Left) return;
  m_Velocity = Vector2(0, 0);
}

void LoopScrollRect::OnBeginDrag(PointerEventData& e) {
  // An empty list does not move.
  if (e.button != PointerEventData::Left || !IsListActive() || totalCount == 0) return;
  if (Seen(e, lastBeginEvent_)) return;
  UpdateBounds();
  m_PointerStartLocalCursor = Vector2(0, 0);
  if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, e.pressEventCamera,
                                                                        m_PointerStartLocalCursor)) {
    m_PointerStartLocalCursor = Vector2(0, 0);
  }
  m_ContentStartPosition = m_Content->anchoredPosition();
  m_Dragging = true;
}

void LoopScrollRect::OnEndDrag(PointerEventData& e) {
  if (e.button != PointerEventData::Left || Seen(e, lastEndEvent_)) return;
  m_Dragging = false;
}

void LoopScrollRect::OnDrag(PointerEventData& e) {
  if (e.button != PointerEventData::Left || !IsListActive() || totalCount == 0 || !m_Dragging) return;
  if (Seen(e, lastDragEvent_)) return;
  Vector2 local;
  if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, e.pressEventCamera,
                                                                        local)) {
    return;
  }
  UpdateBounds();
  Vector2 position = m_ContentStartPosition + (local - m_PointerStartLocalCursor);
  Vector2 offset = CalculateOffset(position - m_Content->anchoredPosition());
  position += offset;
  if (m_MovementType == MovementType::Elastic) {
    if (offset.x != 0) position.x -= RubberDelta(offset.x, m_ViewBounds.size().x) * rubberScale;
    if (offset.y != 0) position.y -= RubberDelta(offset.y, m_ViewBounds.size().y) * rubberScale;
  }
  SetContentAnchoredPosition(position);
}

void LoopScrollRect::OnScroll(PointerEventData& e) {
  if (!IsListActive() || totalCount == 0) return;
  EnsureLayoutHasRebuilt();
  UpdateBounds();
  Vector2 delta = e.scrollDelta;
  delta.y *= -1;
  if (m_Vertical && !m_Horizontal) {
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (m_Horizontal && !m_Vertical) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  Vector2 position = m_Content->anchoredPosition();
  position += delta * m_ScrollSensitivity;
  if (m_MovementType == MovementType::Clamped) position += CalculateOffset(position - m_Content->anchoredPosition());
  SetContentAnchoredPosition(position);
  UpdateBounds();
}

void LoopScrollRect::LateUpdate() {
  RectTransform* c = m_Content.get();
  if (totalCount == 0 || c == nullptr || m_lock) return;
  EnsureLayoutHasRebuilt();
  UpdateBounds();
  float dt = engine::Time::unscaledDeltaTime();
  Vector2 offset = CalculateOffset(Vector2(0, 0));
  if (!m_Dragging && (offset != Vector2(0, 0) || m_Velocity != Vector2(0, 0))) {
    Vector2 position = c->anchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
      if (m_MovementType == MovementType::Elastic && offset[axis] != 0) {
        float speed = m_Velocity[axis];
        position[axis] =
            engine::Mathf::SmoothDamp(c->anchoredPosition()[axis], c->anchoredPosition()[axis] + offset[axis], speed,
                                      m_Elasticity, engine::Mathf::Infinity, dt);
        m_Velocity[axis] = speed;
        m_ElasticLast[axis] = true;
      } else if (m_Inertia) {
        // A gap that closed (items filled it) leaves no spring speed behind as inertia.
        if (m_ElasticLast[axis]) m_Velocity[axis] = 0;
        m_Velocity[axis] *= std::pow(m_DecelerationRate, dt);
        if (std::fabs(m_Velocity[axis]) < 1) m_Velocity[axis] = 0;
        position[axis] += m_Velocity[axis] * dt;
        m_ElasticLast[axis] = false;
      } else {
        m_Velocity[axis] = 0;
        m_ElasticLast[axis] = false;
      }
    }
    if (m_Velocity != Vector2(0, 0)) {
      if (m_MovementType == MovementType::Clamped) {
        offset = CalculateOffset(position - c->anchoredPosition());
        position += offset;
      }
      SetContentAnchoredPosition(position);
    }
  } else if (!m_Dragging) {
    m_ElasticLast[0] = m_ElasticLast[1] = false;
  }
  if (m_Dragging && m_Inertia && dt > 0) {
    Vector2 newVelocity = (c->anchoredPosition() - m_PrevPosition) / dt;
    m_Velocity = Vector2::Lerp(m_Velocity, newVelocity, dt * 10);
    m_ElasticLast[0] = m_ElasticLast[1] = false;
  }
  if (!SameBounds(m_ViewBounds, m_PrevViewBounds) || !SameBounds(m_ContentBounds, m_PrevContentBounds) ||
      c->anchoredPosition() != m_PrevPosition) {
    UpdateScrollbars(offset);
    m_OnValueChanged.Invoke(normalizedPosition());
    UpdatePrevData();
  }
}

void LoopScrollRect::UpdatePrevData() {
  m_PrevPosition = m_Content.get() != nullptr ? m_Content->anchoredPosition() : Vector2(0, 0);
  m_PrevViewBounds = m_ViewBounds;
  m_PrevContentBounds = m_ContentBounds;
}

void LoopScrollRect::UpdateScrollbars(const Vector2& offset) {
  float share =
      totalCount > 0 ? static_cast<float>(itemTypeEnd - itemTypeStart) / static_cast<float>(totalCount) : 1.0f;
  if (engine::ui::Scrollbar* h = m_HorizontalScrollbar.get()) {
    float cs = m_ContentBounds.size().x;
    h->size(cs > 0 && totalCount > 0
                ? engine::Mathf::Clamp01((m_ViewBounds.size().x - std::fabs(offset.x)) / cs * share)
                : 1.0f);
    h->value(horizontalNormalizedPosition());
  }
  if (engine::ui::Scrollbar* v = m_VerticalScrollbar.get()) {
    float cs = m_ContentBounds.size().y;
    v->size(cs > 0 && totalCount > 0
                ? engine::Mathf::Clamp01((m_ViewBounds.size().y - std::fabs(offset.y)) / cs * share)
                : 1.0f);
    v->value(verticalNormalizedPosition());
  }
}

Vector2 LoopScrollRect::normalizedPosition() {
  return Vector2(horizontalNormalizedPosition(), verticalNormalizedPosition());
}

void LoopScrollRect::normalizedPosition(const Vector2& v) {
  SetNormalizedPosition(v.x, 0);
  SetNormalizedPosition(v.y, 1);
}

float LoopScrollRect::horizontalNormalizedPosition() {
  UpdateBounds();
  if (totalCount > 0 && itemTypeEnd > itemTypeStart) {
    float element = m_ContentBounds.size().x / static_cast<float>(itemTypeEnd - itemTypeStart);
    float total = element * static_cast<float>(totalCount);
    float offset = m_ContentBounds.min().x - element * static_cast<float>(itemTypeStart);
    float view = m_ViewBounds.size().x;
    if (total <= view) return m_ViewBounds.min().x > offset ? 1.0f : 0.0f;
    return (m_ViewBounds.min().x - offset) / (total - view);
  }
  return 0.5f;
}

float LoopScrollRect::verticalNormalizedPosition() {
  UpdateBounds();
  if (totalCount > 0 && itemTypeEnd > itemTypeStart) {
    float element = m_ContentBounds.size().y / static_cast<float>(itemTypeEnd - itemTypeStart);
    float total = element * static_cast<float>(totalCount);
    float offset = m_ContentBounds.max().y + element * static_cast<float>(itemTypeStart);
    float view = m_ViewBounds.size().y;
    if (total <= view) return offset > m_ViewBounds.max().y ? 1.0f : 0.0f;
    return (offset - m_ViewBounds.max().y) / (total - view);
  }
  return 0.5f;
}

void LoopScrollRect::SetNormalizedPosition(float value, int axis) {
  RectTransform* c = m_Content.get();
  if (c == nullptr || totalCount <= 0 || itemTypeEnd <= itemTypeStart) return;
  EnsureLayoutHasRebuilt();
  UpdateBounds();
  float count = static_cast<float>(itemTypeEnd - itemTypeStart);
  Vector3 local = c->localPosition();
  float change = 0;
  if (axis == 0) {
    float element = m_ContentBounds.size().x / count;
    float total = element * static_cast<float>(totalCount);
    float offset = m_ContentBounds.min().x - element * static_cast<float>(itemTypeStart);
    change = m_ViewBounds.min().x - value * (total - m_ViewBounds.size().x) - offset;
  } else {
    float element = m_ContentBounds.size().y / count;
    float total = element * static_cast<float>(totalCount);
    float offset = m_ContentBounds.max().y + element * static_cast<float>(itemTypeStart);
    change = -(offset - value * (total - m_ViewBounds.size().y) - m_ViewBounds.max().y);
  }
  if (std::fabs(change) > 0.01f) {
    if (axis == 0) {
      local.x += change;
    } else {
      local.y += change;
    }
    c->localPosition(local);
    m_Velocity[axis] = 0;
    UpdateBounds();
  }
}

// ---------------------------------------------------------------- scrollbars, lifecycle, fields

void LoopScrollRect::ListenScrollbar(engine::ui::Scrollbar* bar, int axis, bool on) {
  int32_t& id = axis == 0 ? hListener_ : vListener_;
  if (bar == nullptr) return;
  if (id != 0) {
    bar->onValueChanged().RemoveListener(id);
    id = 0;
  }
  if (!on) return;
  engine::Handle<LoopScrollRect> self(this);
  id = bar->onValueChanged().AddListener([self, axis](float v) {
    if (LoopScrollRect* s = self.get()) s->SetNormalizedPosition(v, axis);
  });
}

void LoopScrollRect::horizontalScrollbar(engine::ui::Scrollbar* s) {
  ListenScrollbar(m_HorizontalScrollbar.get(), 0, false);
  m_HorizontalScrollbar = s;
  ListenScrollbar(s, 0, true);
}

void LoopScrollRect::verticalScrollbar(engine::ui::Scrollbar* s) {
  ListenScrollbar(m_VerticalScrollbar.get(), 1, false);
  m_VerticalScrollbar = s;
  ListenScrollbar(s, 1, true);
}

void LoopScrollRect::OnEnable() {
  ListenScrollbar(m_HorizontalScrollbar.get(), 0, true);
  ListenScrollbar(m_VerticalScrollbar.get(), 1, true);
}

void LoopScrollRect::OnDisable() {
  ListenScrollbar(m_HorizontalScrollbar.get(), 0, false);
  ListenScrollbar(m_VerticalScrollbar.get(), 1, false);
  m_HasRebuiltLayout = false;
  m_Velocity = Vector2(0, 0);
}

void LoopScrollRect::RemapReferences(const engine::CloneMap& map) {
  itemTemplate = map.Find(itemTemplate.get());
  m_cachePool = map.Find(m_cachePool.get());
  m_Content = map.Find(m_Content.get());
  m_ViewRect = map.Find(m_ViewRect.get());
  m_HorizontalScrollbar = map.Find(m_HorizontalScrollbar.get());
  m_VerticalScrollbar = map.Find(m_VerticalScrollbar.get());
}

const engine::FieldTable<LoopScrollRect>& LoopScrollRect::Fields() {
  using L = LoopScrollRect;
  static const engine::FieldTable<L> t = engine::FieldTable<L>()
                                             .Add("itemTemplate", &L::itemTemplate)
                                             .Add("totalCount", &L::totalCount)
                                             .Add("poolSize", &L::poolSize)
                                             .Add("threshold", &L::threshold)
                                             .Add("reverseDirection", &L::reverseDirection)
                                             .Add("rubberScale", &L::rubberScale)
                                             .Add("cachePool", &L::m_cachePool)
                                             .Add("content", &L::m_Content)
                                             .Add("horizontal", &L::m_Horizontal)
                                             .Add("vertical", &L::m_Vertical)
                                             .Add("movementType", &L::m_MovementType)
                                             .Add("elasticity", &L::m_Elasticity)
                                             .Add("inertia", &L::m_Inertia)
                                             .Add("decelerationRate", &L::m_DecelerationRate)
                                             .Add("scrollSensitivity", &L::m_ScrollSensitivity)
                                             .Add("viewRect", &L::m_ViewRect)
                                             .Add("horizontalScrollbar", &L::m_HorizontalScrollbar)
                                             .Add("verticalScrollbar", &L::m_VerticalScrollbar);
  return t;
}

void LoopScrollRect::OnSerialize(engine::FieldWriter& out) const { Fields().Write(*this, out); }
void LoopScrollRect::OnDeserialize(const engine::FieldReader& in) { Fields().Read(*this, in); }

// ---------------------------------------------------------------- vertical kind

LoopVerticalScrollRect* LoopVerticalScrollRect::Create(GameObject* obj) {
  return engine::IsAlive(obj) ? obj->GetComponent<LoopVerticalScrollRect>() : nullptr;
}

void LoopVerticalScrollRect::init() {
  directionSign = -1;
  LoopScrollRect::init();
  if (RectTransform* c = m_Content.get()) {
    auto* g = c->GetComponent<engine::ui::GridLayoutGroup>();
    if (g != nullptr && g->constraint() != engine::ui::GridLayoutGroup::Constraint::FixedColumnCount) {
      engine::Debug::LogError("[LoopVerticalScrollRect] unsupported GridLayoutGroup constraint");
    }
  }
}

float LoopVerticalScrollRect::GetSize(RectTransform* item) {
  float size = contentSpacing();
  if (engine::ui::GridLayoutGroup* g = m_GridLayout.get()) {
    size += g->cellSize().y;
  } else {
    float preferred = engine::ui::LayoutUtility::GetPreferredHeight(item);
    size += preferred != 0 ? preferred : item->rect().height;
  }
  return size;
}

bool LoopVerticalScrollRect::UpdateItems(const Bounds& viewBounds, const Bounds& contentBounds) {
  bool changed = false;
  if (viewBounds.min().y < contentBounds.min().y + 1) {
    float size = NewItemAtEnd();
    if (size > 0) {
      if (threshold < size) threshold = size * 1.1f;
      changed = true;
    }
  } else if (viewBounds.min().y > contentBounds.min().y + threshold) {
    if (DeleteItemAtEnd() > 0) changed = true;
  }
  if (viewBounds.max().y > contentBounds.max().y - 1) {
    float size = NewItemAtStart();
    if (size > 0) {
      if (threshold < size) threshold = size * 1.1f;
      changed = true;
    }
  } else if (viewBounds.max().y < contentBounds.max().y - threshold) {
    if (DeleteItemAtStart() > 0) changed = true;
  }
  return changed;
}

float LoopVerticalScrollRect::getViewRectSize() {
  RectTransform* v = viewRect();
  return v != nullptr ? v->rect().height : 0.0f;
}

bool LoopVerticalScrollRect::IsFullFill() {
  RectTransform* c = m_Content.get();
  RectTransform* v = viewRect();
  return c != nullptr && v != nullptr && c->rect().height > v->rect().height;
}

void LoopVerticalScrollRect::ScrollToBottom() {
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
    if (rowSize <= 0) break;
    filled += rowSize;
  }
  m_lock = false;
  // The content's length: the rows, less one spacing, plus the layout's padding.
  float length = filled > 0 ? filled - contentSpacing() + AxisPadding() : 0;
  Vector2 pos = c->anchoredPosition();
  pos.y = length < viewLen ? 0 : length - viewLen;
  c->anchoredPosition(pos);
  m_PrevPosition = pos;
  m_ElasticLast[0] = m_ElasticLast[1] = false;
}

// ---------------------------------------------------------------- horizontal kind

void LoopHorizontalScrollRect::init() {
  directionSign = 1;
  LoopScrollRect::init();
  if (RectTransform* c = m_Content.get()) {
    auto* g = c->GetComponent<engine::ui::GridLayoutGroup>();
    if (g != nullptr && g->constraint() != engine::ui::GridLayoutGroup::Constraint::FixedRowCount) {
      engine::Debug::LogError("[LoopHorizontalScrollRect] unsupported GridLayoutGroup constraint");
    }
  }
}

float LoopHorizontalScrollRect::GetSize(RectTransform* item) {
  float size = contentSpacing();
  if (engine::ui::GridLayoutGroup* g = m_GridLayout.get()) {
    size += g->cellSize().x;
  } else {
    float preferred = engine::ui::LayoutUtility::GetPreferredWidth(item);
    size += preferred != 0 ? preferred : item->rect().width;
  }
  return size;
}

bool LoopHorizontalScrollRect::UpdateItems(const Bounds& viewBounds, const Bounds& contentBounds) {
  bool changed = false;
  // The same one-unit tolerance as the vertical kind, so a fill near the end covers the view.
  if (viewBounds.max().x > contentBounds.max().x - 1) {
    float size = NewItemAtEnd();
    if (size > 0) {
      if (threshold < size) threshold = size * 1.1f;
      changed = true;
    }
  } else if (viewBounds.max().x < contentBounds.max().x - threshold) {
    if (DeleteItemAtEnd() > 0) changed = true;
  }
  if (viewBounds.min().x < contentBounds.min().x + 1) {
    float size = NewItemAtStart();
    if (size > 0) {
      if (threshold < size) threshold = size * 1.1f;
      changed = true;
    }
  } else if (viewBounds.min().x > contentBounds.min().x + threshold) {
    if (DeleteItemAtStart() > 0) changed = true;
  }
  return changed;
}

float LoopHorizontalScrollRect::getViewRectSize() {
  RectTransform* v = viewRect();
  return v != nullptr ? v->rect().width : 0.0f;
}

bool LoopHorizontalScrollRect::IsFullFill() {
  RectTransform* c = m_Content.get();
  RectTransform* v = viewRect();
  return c != nullptr && v != nullptr && c->rect().width > v->rect().width;
}

void LoopHorizontalScrollRect::ScrollToBottom() {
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
    if (rowSize <= 0) break;
    filled += rowSize;
  }
  m_lock = false;
  float length = filled > 0 ? filled - contentSpacing() + AxisPadding() : 0;
  Vector2 pos = c->anchoredPosition();
  pos.x = length < viewLen ? 0 : -(length - viewLen);
  c->anchoredPosition(pos);
  m_PrevPosition = pos;
  m_ElasticLast[0] = m_ElasticLast[1] = false;
}

// ---------------------------------------------------------------- plug-in accessors

namespace {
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
