/*
 * Keeps a UI rectangle, its anchored position and the transform's local position consistent with
 * each other. The setters for anchors, pivot and size first read the anchored position, then store
 * the new value and call Update, because that position is derived from the very values being
 * overwritten. Update places the object and hands the new rectangle to its children, descending
 * only where a child's own rectangle changed. A parent change goes through the same walk once the
 * cached parent rectangle has been refreshed.
 */
#include "platform/ui/RectTransform.h"

#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Scratch.h"

namespace engine {

namespace {
uint64_t g_rectEpoch = 0;

// Each axis has its own factor, and nothing is clamped: a pivot outside 0..1 extrapolates beyond
// the anchors.
Vector2 Lerp2(const Vector2& a, const Vector2& b, const Vector2& t) {
  return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y};
}

// Only the parent's size matters here, not its origin. With a parent 800 wide, anchors at 0 and 1,
// sizeDelta.x = -20 and pivot.x = 0.5, w is 780 and x is -390. A sizeDelta more negative than the
// span gives a negative size.
Rect ComputeRect(const Rect& parent, const Vector2& aMin, const Vector2& aMax, const Vector2& pivot,
                 const Vector2& sizeDelta) {
  float w = parent.width * (aMax.x - aMin.x) + sizeDelta.x;
  float h = parent.height * (aMax.y - aMin.y) + sizeDelta.y;
  return {-pivot.x * w, -pivot.y * h, w, h};
}

void Notify(GameObject* go, void (IRectTransformListener::*fn)()) {
  if (go == nullptr) return;
  go->ForEachComponent<IRectTransformListener>([fn](IRectTransformListener* l) {
    (l->*fn)();
    // Returning true keeps the iteration going to the next listener.
    return true;
  });
}
}  // namespace

uint64_t RectTransform::rectEpoch() { return g_rectEpoch; }

RectTransform::RectTransform() { name("RectTransform"); }
// The version counter and lastParent_ are not copied, so the copy's first parent change notifies
// no previous parent.
RectTransform::RectTransform(const RectTransform& other)
    : Transform(other),
      anchorMin_(other.anchorMin_),
      anchorMax_(other.anchorMax_),
      pivot_(other.pivot_),
      sizeDelta_(other.sizeDelta_),
      parentRect_(other.parentRect_),
      rect_(other.rect_) {}

// The pivot selects a point between the anchors, which is then mapped into the parent's rectangle.
// For a parent from x = -400, 800 wide, anchors 0 and 0.5 with pivot 0.5 give 0.25, hence x =
// -200.
Vector2 RectTransform::AnchorReference(const Rect& parent) const {
  Vector2 a = Lerp2(anchorMin_, anchorMax_, pivot_);
  return {parent.x + parent.width * a.x, parent.y + parent.height * a.y};
}

Vector2 RectTransform::anchoredPosition() const {
  Vector3 p = localPosition();
  Vector2 ref = AnchorReference(parentRect_);
  return {p.x - ref.x, p.y - ref.y};
}

void RectTransform::PlaceAt(const Vector2& anchored) {
  Vector2 ref = AnchorReference(parentRect_);
  Vector3 p = localPosition();
  Vector3 next(ref.x + anchored.x, ref.y + anchored.y, p.z);
  // An unmoved transform skips the base setter; z is carried over either way.
  if (next != p) localPosition(next);
}

// A move needs no Update: rect_ is relative to the pivot, so neither it nor the children's
// parentRect_ changes.
void RectTransform::anchoredPosition(const Vector2& v) {
  if (destroyed()) return;
  PlaceAt(v);
}

Vector3 RectTransform::anchoredPosition3D() const {
  Vector2 a = anchoredPosition();
  return {a.x, a.y, localPosition().z};
}

// z is taken as the local z directly, since anchors act on x and y only.
void RectTransform::anchoredPosition3D(const Vector3& v) {
  if (destroyed()) return;
  Vector2 ref = AnchorReference(parentRect_);
  localPosition(Vector3(ref.x + v.x, ref.y + v.y, v.z));
}

// The result speaks of the rectangle alone. A change that only shifts the object returns false and
// leaves rectVersion_ and the epoch as they were, because children placed relative to it need no
// new layout.
bool RectTransform::Place(const Vector2& keepAnchored) {
  PlaceAt(keepAnchored);
  Rect next = ComputeRect(parentRect_, anchorMin_, anchorMax_, pivot_, sizeDelta_);
  if (next == rect_) return false;
  rect_ = next;
  ++rectVersion_;
  ++g_rectEpoch;
  return true;
}

// Trees may be as deep as data makes them: the walk keeps its own stack rather than recursing.
// Each changed rectangle passes itself to its children in order, each child's subtree is done
// before the next child, and an object's components hear of its change once its subtree is done.
void RectTransform::Update(const Vector2& keepAnchored) {
  if (!Place(keepAnchored)) return;
  struct Visit {
    RectTransform* rect;
    size_t next;  // the next child to pass the rectangle to
  };
  detail::Scratch<Visit> scratch;
  std::vector<Visit>& stack = scratch.v;
  stack.push_back({this, 0});
  while (!stack.empty()) {
    RectTransform* t = stack.back().rect;
    // Fetched again on each pass and checked against its current size, since a listener called for
    // a finished child may have altered the list.
    const std::vector<Transform*>& kids = t->children();
    size_t i = stack.back().next;
    if (i < kids.size()) {
      // Advanced before the push below, which may reallocate the stack and invalidate references
      // into it.
      stack.back().next = i + 1;
      Transform* c = kids[i];
      if (c->destroyed()) continue;
      auto* rc = detail::ComponentAs<RectTransform>(c);
      if (rc == nullptr) continue;
      // Must be read before parentRect_ is replaced, or the child would not follow its anchors.
      // Say the parent grows from 800 to 1000 wide around its centre and a child anchored to the
      // right edge sits at x = 380: keep is 380 - 400 = -20, and the new place is 500 - 20 = 480.
      Vector2 keep = rc->anchoredPosition();
      rc->parentRect_ = t->rect_;
      // A child of unchanged size has already been moved by Place, but its subtree and listeners
      // are left alone.
      if (rc->Place(keep)) stack.push_back({rc, 0});
      continue;
    }
    stack.pop_back();
    Notify(t->gameObject(), &IRectTransformListener::OnRectTransformDimensionsChange);
  }
}

void RectTransform::anchorMin(const Vector2& v) {
  if (destroyed()) return;
  Vector2 keep = anchoredPosition();
  anchorMin_ = v;
  Update(keep);
}

void RectTransform::anchorMax(const Vector2& v) {
  if (destroyed()) return;
  Vector2 keep = anchoredPosition();
  anchorMax_ = v;
  Update(keep);
}

// When both anchors coincide, the new pivot lands where the old one was, so the rectangle shifts
// around it: at width 100, going from pivot.x 0.5 to 0 turns a span of -50..50 about that point
// into 0..100.
void RectTransform::pivot(const Vector2& v) {
  if (destroyed()) return;
  Vector2 keep = anchoredPosition();
  pivot_ = v;
  Update(keep);
}

void RectTransform::sizeDelta(const Vector2& v) {
  if (destroyed()) return;
  Vector2 keep = anchoredPosition();
  sizeDelta_ = v;
  Update(keep);
}

Vector2 RectTransform::offsetMin() const {
  Vector2 a = anchoredPosition();
  return {a.x - sizeDelta_.x * pivot_.x, a.y - sizeDelta_.y * pivot_.y};
}

void RectTransform::offsetMin(const Vector2& v) {
  if (destroyed()) return;
  Vector2 cur = offsetMin();
  Vector2 d{v.x - cur.x, v.y - cur.y};
  Vector2 a = anchoredPosition();
  sizeDelta_ = {sizeDelta_.x - d.x, sizeDelta_.y - d.y};
  Update({a.x + d.x * (1.0f - pivot_.x), a.y + d.y * (1.0f - pivot_.y)});
}

Vector2 RectTransform::offsetMax() const {
  Vector2 a = anchoredPosition();
  return {a.x + sizeDelta_.x * (1.0f - pivot_.x), a.y + sizeDelta_.y * (1.0f - pivot_.y)};
}

// The mirror case: growth d shifts the pivot by d * pivot, which leaves offsetMin where it was.
void RectTransform::offsetMax(const Vector2& v) {
  if (destroyed()) return;
  Vector2 cur = offsetMax();
  Vector2 d{v.x - cur.x, v.y - cur.y};
  Vector2 a = anchoredPosition();
  sizeDelta_ = {sizeDelta_.x + d.x, sizeDelta_.y + d.y};
  Update({a.x + d.x * pivot_.x, a.y + d.y * pivot_.y});
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
  Rect r = rect_;
  return {Vector3(r.xMin(), r.yMin(), 0), Vector3(r.xMin(), r.yMax(), 0), Vector3(r.xMax(), r.yMax(), 0),
          Vector3(r.xMax(), r.yMin(), 0)};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  auto c = GetLocalCorners();
  // For a destroyed transform the corners come back in local space.
  if (destroyed()) return c;
  const Matrix4x4& m = localToWorldMatrix();
  for (auto& p : c) p = m.MultiplyPoint3x4(p);
  return c;
}

void RectTransform::GetLocalCorners(Vector3 out[4]) const {
  auto c = GetLocalCorners();
  for (int i = 0; i < 4; ++i) out[i] = c[i];
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
  auto c = GetWorldCorners();
  for (int i = 0; i < 4; ++i) out[i] = c[i];
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  if (destroyed()) return;
  int i = static_cast<int>(axis);
  Vector2 sd = sizeDelta_;
  float parentSize = i == 0 ? parentRect_.width : parentRect_.height;
  // Solves ComputeRect for sizeDelta: size 500 in a parent 800 wide with a span of 0.5 needs 500 -
  // 400 = 100.
  float span = i == 0 ? anchorMax_.x - anchorMin_.x : anchorMax_.y - anchorMin_.y;
  (i == 0 ? sd.x : sd.y) = size - parentSize * span;
  sizeDelta(sd);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
  if (destroyed()) return;
  bool vertical = edge == Edge::Top || edge == Edge::Bottom;
  bool end = edge == Edge::Top || edge == Edge::Right;
  float anchor = end ? 1.0f : 0.0f;
  Vector2 a = anchoredPosition();
  Vector2 sd = sizeDelta_;
  if (vertical) {
    anchorMin_.y = anchorMax_.y = anchor;
    sd.y = size;
    a.y = end ? -inset - size * (1.0f - pivot_.y) : inset + size * pivot_.y;
  } else {
    anchorMin_.x = anchorMax_.x = anchor;
    sd.x = size;
    a.x = end ? -inset - size * (1.0f - pivot_.x) : inset + size * pivot_.x;
  }
  sizeDelta_ = sd;
  Update(a);
}

void RectTransform::OnTransformParentChanged(bool worldPositionStays) {
  // Old and new parent both hear that their children changed.
  Transform* previous = lastParent_.get();
  Transform* now = parent();
  lastParent_ = now;
  auto* pr = now != nullptr ? detail::ComponentAs<RectTransform>(now) : nullptr;
  // Keeping the world pose keeps the local position the reparenting computed; keeping the local
  // pose keeps the anchored position against the new parent's rectangle.
  Vector2 keep = anchoredPosition();
  // A parent without a rectangle counts as empty, so the size is then sizeDelta alone.
  parentRect_ = pr != nullptr ? pr->rect_ : Rect();
  // The second read is needed: measured against the new parentRect_, it yields the offset that
  // leaves the local position in place.
  Update(worldPositionStays ? anchoredPosition() : keep);
  // Sent after Update, so listeners find the new rectangles; an unchanged parent notifies nobody.
  if (previous != nullptr && previous != now)
    Notify(previous->gameObject(), &IRectTransformListener::OnTransformChildrenChanged);
  if (now != nullptr && previous != now) Notify(now->gameObject(), &IRectTransformListener::OnTransformChildrenChanged);
}

// Values are set through the setters, so loading them updates rectangles and children as well.
// Derived rectangles are not listed.
const FieldTable<RectTransform>& RectTransform::Fields() {
  static const FieldTable<RectTransform> table =
      FieldTable<RectTransform>()
          .Prop<Vector2>(
              "anchorMin", [](const RectTransform& r) { return r.anchorMin(); },
              [](RectTransform& r, const Vector2& v) { r.anchorMin(v); })
          .Prop<Vector2>(
              "anchorMax", [](const RectTransform& r) { return r.anchorMax(); },
              [](RectTransform& r, const Vector2& v) { r.anchorMax(v); })
          .Prop<Vector2>(
              "pivot", [](const RectTransform& r) { return r.pivot(); },
              [](RectTransform& r, const Vector2& v) { r.pivot(v); })
          .Prop<Vector2>(
              "sizeDelta", [](const RectTransform& r) { return r.sizeDelta(); },
              [](RectTransform& r, const Vector2& v) { r.sizeDelta(v); })
          .Prop<Vector2>(
              "anchoredPosition", [](const RectTransform& r) { return r.anchoredPosition(); },
              [](RectTransform& r, const Vector2& v) { r.anchoredPosition(v); });
  return table;
}

void RectTransform::OnSerialize(FieldWriter& out) const { Fields().Write(*this, out); }
void RectTransform::OnDeserialize(const FieldReader& in) { Fields().Read(*this, in); }

namespace RectTransformUtility {
bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, const Vector2& screenPoint, Vector2& localPoint) {
  if (!IsAlive(rect)) return false;
  // The rectangle's own world z is used, which puts the point on its plane when it is not tilted.
  Vector3 p = rect->InverseTransformPoint(Vector3(screenPoint.x, screenPoint.y, rect->position().z));
  localPoint = {p.x, p.y};
  return true;
}

bool RectangleContainsScreenPoint(const RectTransform* rect, const Vector2& screenPoint) {
  Vector2 local;
  if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, local)) return false;
  Rect r = rect->rect();
  // All four edges count as inside, so a point on a shared edge belongs to both neighbours.
  return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}
}  // namespace RectTransformUtility

}  // namespace engine
