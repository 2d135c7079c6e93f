/*
 * Keeps one shared list of enabled 2D colliders and answers area and point queries by scanning it.
 * Enabling and disabling keep the list in step with each collider's own flag, and destruction goes
 * through the same removal. The Physics2D queries end in one scan that filters by state and layer,
 * then compares world boxes worked out on the spot, so a moved collider needs no notice.
 */
#include "platform/engine/Physics2D.h"

#include <algorithm>

#include "platform/engine/GameObject.h"

namespace engine {

namespace {
std::vector<Collider2D*>& List() {
  static std::vector<Collider2D*> list;
  return list;
}
// A collider without an object counts as layer 0. Layer 5 is bit 32, so mask 32 accepts it and
// mask 1 does not.
bool InMask(const Collider2D* c, int32_t mask) {
  int32_t layer = c->gameObject() != nullptr ? c->gameObject()->layer() : 0;
  return (mask & (1 << layer)) != 0;
}
}  // namespace

void Collider2D::OnEnable() {
  if (listed_) return;
  List().push_back(this);
  listed_ = true;
}

void Collider2D::OnDisable() {
  if (!listed_) return;
  auto& l = List();
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
  listed_ = false;
}

const std::vector<Collider2D*>& Collider2D::all() { return List(); }

bool Collider2D::OverlapPoint(const Vector2& p) const {
  Rect b = bounds();
  return p.x >= b.xMin() && p.x <= b.xMax() && p.y >= b.yMin() && p.y <= b.yMax();
}

Rect BoxCollider2D::bounds() const {
  Transform* t = transform();
  if (t == nullptr) return Rect();
  float hx = size_.x / 2, hy = size_.y / 2;
  const Vector3 corners[4] = {{offset_.x - hx, offset_.y - hy, 0},
                              {offset_.x - hx, offset_.y + hy, 0},
                              {offset_.x + hx, offset_.y + hy, 0},
                              {offset_.x + hx, offset_.y - hy, 0}};
  // Starts inside out so the first corner sets the limits. A rotation can make any corner the
  // extreme: a unit square turned 45 degrees reaches about 0.707 from its centre.
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (const Vector3& c : corners) {
    Vector3 w = t->TransformPoint(c);
    x0 = std::min(x0, w.x);
    y0 = std::min(y0, w.y);
    x1 = std::max(x1, w.x);
    y1 = std::max(y1, w.y);
  }
  return Rect::MinMaxRect(x0, y0, x1, y1);
}

void BoxCollider2D::OnSerialize(FieldWriter& out) const {
  out.Write("isTrigger", isTrigger_);
  out.Write("offset", std::vector<double>{offset_.x, offset_.y});
  out.Write("size", std::vector<double>{size_.x, size_.y});
}

void BoxCollider2D::OnDeserialize(const FieldReader& in) {
  in.Read("isTrigger", isTrigger_);
  std::vector<double> v;
  // A failed read or a list that is not two numbers long leaves the old value in place.
  if (in.Read("offset", v) && v.size() == 2) offset_ = Vector2(static_cast<float>(v[0]), static_cast<float>(v[1]));
  if (in.Read("size", v) && v.size() == 2) size_ = Vector2(static_cast<float>(v[0]), static_cast<float>(v[1]));
}

std::vector<Collider2D*> Physics2D::OverlapAreaAll(const Vector2& a, const Vector2& b, int32_t mask) {
  Rect area = Rect::MinMaxRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
  std::vector<Collider2D*> out;
  for (Collider2D* c : List()) {
    if (!IsAlive(c) || !c->isActiveAndEnabled() || !InMask(c, mask)) continue;
    Rect r = c->bounds();
    // Inclusive at both ends, so touching boxes count and a point, passed as an area of zero size,
    // can match.
    if (r.xMax() >= area.xMin() && r.xMin() <= area.xMax() && r.yMax() >= area.yMin() && r.yMin() <= area.yMax()) {
      out.push_back(c);
    }
  }
  return out;
}

Collider2D* Physics2D::OverlapArea(const Vector2& a, const Vector2& b, int32_t mask) {
  auto all = OverlapAreaAll(a, b, mask);
  return all.empty() ? nullptr : all.front();
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(const Vector2& p, int32_t mask) {
  return OverlapAreaAll(p, p, mask);
}

}  // namespace engine
