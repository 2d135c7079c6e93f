/*
 * Turns a sprite or texture into vertices for a UI canvas and reports the size the picture asks
 * for in layout. Setters store a value and mark either the vertices alone or everything; the
 * rebuild then reaches OnPopulateMesh, which picks one of four builders by type. Those builders
 * read the effective sprite (the override, else the own one) and rely on OnPopulateMesh having
 * checked that it is not null. Sprite pixels become canvas units through pixelsPerUnit. Loading
 * writes the fields directly, past the setters.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Canvas.h"

namespace engine::ui {

namespace {
constexpr float kPi = 3.14159265358979f;

// Corners run from the minimum corner up the left side, across and down, so positions and texture
// coordinates must keep this same order or the picture twists.
void Quad(VertexHelper& vh, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Color32 c) {
  UIVertex q[4];
  q[0] = {Vector3(x0, y0, 0), c, Vector2(u0, v0)};
  q[1] = {Vector3(x0, y1, 0), c, Vector2(u0, v1)};
  q[2] = {Vector3(x1, y1, 0), c, Vector2(u1, v1)};
  q[3] = {Vector3(x1, y0, 0), c, Vector2(u1, v0)};
  vh.AddUIVertexQuad(q);
}

// The sprite's rectangle in texture coordinates: u0, v0, u1, v1.
Vector4 OuterUV(const Sprite* s) {
  // A missing or empty texture would make the divisions below divide by zero, so the full 0 to 1
  // range is returned.
  if (s == nullptr || s->texture() == nullptr || s->texture()->width() == 0 || s->texture()->height() == 0) {
    return {0, 0, 1, 1};
  }
  // The sprite's rectangle is in texels: one at x 64, 32 wide, in a 256 wide texture gives u from
  // 0.25 to 0.375.
  float w = static_cast<float>(s->texture()->width());
  float h = static_cast<float>(s->texture()->height());
  const Rect& r = s->rect();
  return {r.xMin() / w, r.yMin() / h, r.xMax() / w, r.yMax() / h};
}
}  // namespace

void Image::sprite(std::shared_ptr<Sprite> s) {
  if (SetIfChanged(sprite_, std::move(s))) SetAllDirty();
}
void Image::overrideSprite(std::shared_ptr<Sprite> s) {
  if (SetIfChanged(overrideSprite_, std::move(s))) SetAllDirty();
}
// The type decides what preferredWidth and preferredHeight return, so layout is marked along with
// the vertices.
void Image::type(Type t) {
  if (SetIfChanged(type_, t)) SetAllDirty();
}
void Image::preserveAspect(bool v) {
  if (SetIfChanged(preserveAspect_, v)) SetVerticesDirty();
}
void Image::fillCenter(bool v) {
  if (SetIfChanged(fillCenter_, v)) SetVerticesDirty();
}
// The origin index stands for a different edge or corner under each method, so a new method starts
// again from 0. Callers must therefore set the origin after the method.
void Image::fillMethod(FillMethod m) {
  if (!SetIfChanged(fillMethod_, m)) return;
  fillOrigin_ = 0;
  SetVerticesDirty();
}
void Image::fillAmount(float v) {
  v = std::clamp(v, 0.0f, 1.0f);
  if (SetIfChanged(fillAmount_, v)) SetVerticesDirty();
}
void Image::fillClockwise(bool v) {
  if (SetIfChanged(fillClockwise_, v)) SetVerticesDirty();
}
void Image::fillOrigin(int32_t v) {
  if (SetIfChanged(fillOrigin_, v)) SetVerticesDirty();
}
void Image::pixelsPerUnitMultiplier(float v) {
  // Sliced and Tiled divide by this value, so zero and negative input is raised to 0.01.
  v = std::max(0.01f, v);
  if (SetIfChanged(pixelsPerUnitMultiplier_, v)) SetAllDirty();
}

// With a sprite at 200 pixels per unit and a canvas reference of 100 the result is 2, so a 64
// pixel sprite measures 32 units. Without a sprite or canvas 100 stands in for the missing side,
// and a reference of zero or less gives 1.
float Image::pixelsPerUnit() const {
  float spritePpu = overrideSprite() != nullptr ? overrideSprite()->pixelsPerUnit() : 100.0f;
  Canvas* c = canvas();
  float ref = c != nullptr ? c->referencePixelsPerUnit() : 100.0f;
  return ref > 0.0f ? spritePpu / ref : 1.0f;
}

bool Image::hasBorder() const {
  Sprite* s = overrideSprite();
  if (s == nullptr) return false;
  // Border components are left, bottom, right and top, in the order Sliced uses them.
  const Vector4& b = s->border();
  return b.x > 0 || b.y > 0 || b.z > 0 || b.w > 0;
}

Texture2D* Image::mainTexture() const {
  Sprite* s = overrideSprite();
  return s != nullptr ? s->texture() : nullptr;
}

void Image::SetNativeSize() {
  Sprite* s = overrideSprite();
  RectTransform* rt = rectTransform();
  if (s == nullptr || rt == nullptr) return;
  float ppu = pixelsPerUnit();
  // Anchors are joined first so that sizeDelta is the rectangle's full size and not a difference
  // from the anchor span.
  rt->anchorMax(rt->anchorMin());
  rt->sizeDelta(Vector2(s->rect().width / ppu, s->rect().height / ppu));
  SetAllDirty();
}

// Sliced and tiled pictures ask only for room for their left and right borders, since the part
// between can take any width; the other types ask for the sprite's full width.
float Image::preferredWidth() const {
  Sprite* s = overrideSprite();
  if (s == nullptr) return 0;
  if (type_ == Type::Sliced || type_ == Type::Tiled) return (s->border().x + s->border().z) / pixelsPerUnit();
  return s->rect().width / pixelsPerUnit();
}

float Image::preferredHeight() const {
  Sprite* s = overrideSprite();
  if (s == nullptr) return 0;
  if (type_ == Type::Sliced || type_ == Type::Tiled) return (s->border().y + s->border().w) / pixelsPerUnit();
  return s->rect().height / pixelsPerUnit();
}

void Image::OnPopulateMesh(VertexHelper& vh) {
  Rect r = GetPixelAdjustedRect();
  // The builders below dereference the sprite without a check, so the case without one ends here
  // with the base class's plain mesh.
  if (overrideSprite() == nullptr) {
    Graphic::OnPopulateMesh(vh);
    return;
  }
  switch (type_) {
    case Type::Simple: Simple(vh, r); break;
    // Without borders there is nothing to keep at its size, and going through Simple also makes
    // preserveAspect apply.
    case Type::Sliced: hasBorder() ? Sliced(vh, r) : Simple(vh, r); break;
    case Type::Tiled: Tiled(vh, r); break;
    case Type::Filled: Filled(vh, r); break;
  }
}

void Image::Simple(VertexHelper& vh, const Rect& rect) {
  Rect r = rect;
  Sprite* s = overrideSprite();
  // The rectangle shrinks on one side to the sprite's ratio, and the pivot shares out the freed
  // space. A square sprite in a 200 by 100 rectangle has ratio 1 against 2, so the width becomes
  // 100 and, with pivot 0.5, x moves by 50.
  if (preserveAspect_ && s->rect().height > 0 && r.height != 0) {
    float spriteRatio = s->rect().width / s->rect().height;
    float rectRatio = r.width / r.height;
    RectTransform* rt = rectTransform();
    Vector2 pv = rt != nullptr ? rt->pivot() : Vector2(0.5f, 0.5f);
    if (spriteRatio > rectRatio) {
      float h = r.width / spriteRatio;
      r.y += (r.height - h) * pv.y;
      r.height = h;
    } else {
      float w = r.height * spriteRatio;
      r.x += (r.width - w) * pv.x;
      r.width = w;
    }
  }
  Vector4 uv = OuterUV(s);
  Quad(vh, r.xMin(), r.yMin(), r.xMax(), r.yMax(), uv.x, uv.y, uv.z, uv.w, Color32(color_));
}

void Image::Sliced(VertexHelper& vh, const Rect& r) {
  Sprite* s = overrideSprite();
  Vector4 outer = OuterUV(s);
  float tw = static_cast<float>(s->texture() ? s->texture()->width() : 1);
  float th = static_cast<float>(s->texture() ? s->texture()->height() : 1);
  Vector4 b = s->border();
  // The same borders are needed twice: as texture fractions here, and as canvas units in px below.
  // Only the latter shrink when space is short, so the whole border picture is squeezed, not
  // cropped.
  Vector4 inner(outer.x + b.x / tw, outer.y + b.y / th, outer.z - b.z / tw, outer.w - b.w / th);
  float ppu = pixelsPerUnit() * pixelsPerUnitMultiplier_;
  Vector4 px(b.x / ppu, b.y / ppu, b.z / ppu, b.w / ppu);
  // Borders that do not fit shrink in proportion.
  float sx = px.x + px.z, sy = px.y + px.w;
  // Borders of 30 and 30 in a width of 40 are scaled by 40/60 to 20 each, which leaves the middle
  // column no width.
  if (sx > std::fabs(r.width) && sx > 0) {
    float k = std::fabs(r.width) / sx;
    px.x *= k;
    px.z *= k;
  }
  if (sy > std::fabs(r.height) && sy > 0) {
    float k = std::fabs(r.height) / sy;
    px.y *= k;
    px.w *= k;
  }
  // Four cut lines on each axis bound a three by three grid; the us and vs entries must match the
  // xs and ys entries index by index.
  float xs[4] = {r.xMin(), r.xMin() + px.x, r.xMax() - px.z, r.xMax()};
  float ys[4] = {r.yMin(), r.yMin() + px.y, r.yMax() - px.w, r.yMax()};
  float us[4] = {outer.x, inner.x, inner.z, outer.z};
  float vs[4] = {outer.y, inner.y, inner.w, outer.w};
  Color32 c(color_);
  for (int x = 0; x < 3; ++x) {
    for (int y = 0; y < 3; ++y) {
      if (!fillCenter_ && x == 1 && y == 1) continue;
      // Columns or rows without extent, such as a side with no border, add no quads.
      if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0) continue;
      Quad(vh, xs[x], ys[y], xs[x + 1], ys[y + 1], us[x], vs[y], us[x + 1], vs[y + 1], c);
    }
  }
}

void Image::Tiled(VertexHelper& vh, const Rect& r) {
  Sprite* s = overrideSprite();
  Vector4 outer = OuterUV(s);
  float ppu = pixelsPerUnit() * pixelsPerUnitMultiplier_;
  float tileW = s->rect().width / ppu;
  float tileH = s->rect().height / ppu;
  // Besides having nothing to draw, a tile size of zero would keep the loops below from advancing.
  if (tileW <= 0 || tileH <= 0 || r.width <= 0 || r.height <= 0) return;
  // Far too many tiles would only be noise; the tile grows instead.
  constexpr int kMaxTiles = 16250;
  // The count stays a float, so a huge rectangle over tiny tiles cannot overflow an int. At 65000
  // tiles k is 2: the tile doubles both ways and about 16250 remain.
  float count = std::ceil(r.width / tileW) * std::ceil(r.height / tileH);
  if (count > kMaxTiles) {
    float k = std::sqrt(count / kMaxTiles);
    tileW *= k;
    tileH *= k;
  }
  Color32 c(color_);
  for (float y = r.yMin(); y < r.yMax(); y += tileH) {
    float y1 = std::min(y + tileH, r.yMax());
    // The last row and column are cut, not squeezed: with 100 wide tiles in a width of 250 the
    // third quad is 50 wide and samples only the first half of the sprite.
    float v1 = outer.y + (outer.w - outer.y) * (y1 - y) / tileH;
    for (float x = r.xMin(); x < r.xMax(); x += tileW) {
      float x1 = std::min(x + tileW, r.xMax());
      float u1 = outer.x + (outer.z - outer.x) * (x1 - x) / tileW;
      Quad(vh, x, y, x1, y1, outer.x, outer.y, u1, v1, c);
    }
  }
}

void Image::Filled(VertexHelper& vh, const Rect& r) {
  if (fillAmount_ <= 0.001f) return;
  Sprite* s = overrideSprite();
  Vector4 uv = OuterUV(s);
  Color32 c(color_);
  // Straight fills cut position and texture by the same fraction, so the sprite is uncovered and
  // not compressed. For a 200 wide rectangle at 0.25 with origin 1, x runs from 150 to 200 and u
  // covers the last quarter. Any origin other than 1 fills from the left or bottom.
  if (fillMethod_ == FillMethod::Horizontal || fillMethod_ == FillMethod::Vertical) {
    float x0 = r.xMin(), x1 = r.xMax(), y0 = r.yMin(), y1 = r.yMax();
    float u0 = uv.x, u1 = uv.z, v0 = uv.y, v1 = uv.w;
    if (fillMethod_ == FillMethod::Horizontal) {
      float w = (x1 - x0) * fillAmount_, du = (u1 - u0) * fillAmount_;
      if (fillOrigin_ == 1) {
        x0 = x1 - w;
        u0 = u1 - du;
      } else {
        x1 = x0 + w;
        u1 = u0 + du;
      }
    } else {
      float h = (y1 - y0) * fillAmount_, dv = (v1 - v0) * fillAmount_;
      if (fillOrigin_ == 1) {
        y0 = y1 - h;
        v0 = v1 - dv;
      } else {
        y1 = y0 + h;
        v1 = v0 + dv;
      }
    }
    Quad(vh, x0, y0, x1, y1, u0, v0, u1, v1, c);
    return;
  }
  // Radial fills: a fan from the centre (360), an edge's middle (180) or a corner (90) over the
  // filled angle, clipped to the rectangle.
  float full = fillMethod_ == FillMethod::Radial360 ? 360.0f : (fillMethod_ == FillMethod::Radial180 ? 180.0f : 90.0f);
  // The clamped origin indexes the four-entry tables below. Each start is the angle, in degrees
  // counterclockwise from the right, at which a clockwise fill begins.
  int o = std::clamp(fillOrigin_, 0, 3);
  Vector2 center;
  float start = 0;
  if (fillMethod_ == FillMethod::Radial360) {
    center = r.center();
    static const float starts[4] = {-90, 0, 90, 180};
    start = starts[o];
  } else if (fillMethod_ == FillMethod::Radial180) {
    static const float starts[4] = {180, 90, 0, -90};
    Vector2 centers[4] = {
        {r.center().x, r.yMin()}, {r.xMin(), r.center().y}, {r.center().x, r.yMax()}, {r.xMax(), r.center().y}};
    center = centers[o];
    start = starts[o];
  } else {
    static const float starts[4] = {90, 0, -90, 180};
    Vector2 centers[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
    center = centers[o];
    start = starts[o];
  }
  float sweep = full * fillAmount_;
  float a0, a1;
  // Whatever the direction, a0 is the smaller angle, which the corner search below needs.
  // Clockwise fills hang below start; the others begin at the far end of the range, which for 360
  // degrees is start itself. Bottom origin, clockwise, amount 0.25 gives -180 to -90.
  if (fillClockwise_) {
    a0 = start - sweep;
    a1 = start;
  } else {
    a0 = fillMethod_ == FillMethod::Radial360 ? start : start - full;
    a1 = a0 + sweep;
  }
  // Follows the ray from the centre and keeps the nearest edge it meets. Components under 1e-6
  // count as zero: at 180 degrees the sine comes out tiny instead of 0, and for a centre on the
  // bottom edge that could give a distance of 0 and collapse the point.
  auto pointAt = [&](float deg) {
    float rad = deg * kPi / 180.0f;
    float dx = std::cos(rad), dy = std::sin(rad);
    float t = 1e30f;
    if (dx > 1e-6f) t = std::min(t, (r.xMax() - center.x) / dx);
    if (dx < -1e-6f) t = std::min(t, (r.xMin() - center.x) / dx);
    if (dy > 1e-6f) t = std::min(t, (r.yMax() - center.y) / dy);
    if (dy < -1e-6f) t = std::min(t, (r.yMin() - center.y) / dy);
    if (t > 1e29f) t = 0;
    return Vector2(center.x + dx * t, center.y + dy * t);
  };
  // Angles: the ends and every corner in between.
  float angles[8];
  int n = 0;
  angles[n++] = a0;
  Vector2 corners[4] = {{r.xMin(), r.yMin()}, {r.xMax(), r.yMin()}, {r.xMax(), r.yMax()}, {r.xMin(), r.yMax()}};
  float cornerAngles[4];
  int nc = 0;
  for (const Vector2& k : corners) {
    Vector2 d(k.x - center.x, k.y - center.y);
    // For a 90 degree fill the centre is itself a corner, which has no direction and must be left
    // out.
    if (std::fabs(d.x) < 1e-6f && std::fabs(d.y) < 1e-6f) continue;
    float a = std::atan2(d.y, d.x) * 180.0f / kPi;
    while (a < a0) a += 360.0f;
    while (a >= a0 + 360.0f) a -= 360.0f;
    // The angle was brought into the turn starting at a0, so one comparison is enough. The ends
    // are excluded because they are added separately.
    if (a > a0 && a < a1) cornerAngles[nc++] = a;
  }
  // At most four angles: an insertion sort (std::sort here trips a false -Warray-bounds in GCC 12).
  for (int i = 1; i < nc; ++i) {
    for (int j = i; j > 0 && cornerAngles[j] < cornerAngles[j - 1]; --j)
      std::swap(cornerAngles[j], cornerAngles[j - 1]);
  }
  for (int i = 0; i < nc; ++i) angles[n++] = cornerAngles[i];
  angles[n++] = a1;
  // Texture coordinates follow the position within the whole rectangle, so the picture stays still
  // while the fill changes.
  auto uvOf = [&](const Vector2& p) {
    float fx = r.width != 0 ? (p.x - r.xMin()) / r.width : 0;
    float fy = r.height != 0 ? (p.y - r.yMin()) / r.height : 0;
    return Vector2(uv.x + (uv.z - uv.x) * fx, uv.y + (uv.w - uv.y) * fy);
  };
  // Indices are relative to what the helper already holds, so the centre's index is taken before
  // it is added.
  int32_t ci = vh.currentVertCount();
  vh.AddVert(Vector3(center.x, center.y, 0), c, uvOf(center));
  Vector2 prev = pointAt(angles[0]);
  vh.AddVert(Vector3(prev.x, prev.y, 0), c, uvOf(prev));
  for (int i = 1; i < n; ++i) {
    Vector2 p = pointAt(angles[i]);
    vh.AddVert(Vector3(p.x, p.y, 0), c, uvOf(p));
    int32_t last = vh.currentVertCount() - 1;
    // Each step joins the centre, the previous rim point and the new one. The -180 to -90 example
    // on a square has one corner between its ends, at -135, and so gives two triangles.
    vh.AddTriangle(ci, last - 1, last);
  }
}

const FieldTable<Image>& Image::Fields() {
  // Built once, on first use. The override sprite has no entry and so is not written or read.
  static const FieldTable<Image> t = FieldTable<Image>()
                                         .Base(Graphic::Fields())
                                         .Add("sprite", &Image::sprite_)
                                         .Add("type", &Image::type_)
                                         .Add("preserveAspect", &Image::preserveAspect_)
                                         .Add("fillCenter", &Image::fillCenter_)
                                         .Add("fillMethod", &Image::fillMethod_)
                                         .Add("fillAmount", &Image::fillAmount_)
                                         .Add("fillClockwise", &Image::fillClockwise_)
                                         .Add("fillOrigin", &Image::fillOrigin_)
                                         .Add("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier_);
  return t;
}
void Image::OnSerialize(FieldWriter& out) const { Fields().Write(*this, out); }
void Image::OnDeserialize(const FieldReader& in) {
  Fields().Read(*this, in);
  // Reading bypasses the fillAmount setter, so its clamp is repeated here, and everything is
  // marked because any field may have changed.
  fillAmount_ = std::clamp(fillAmount_, 0.0f, 1.0f);
  SetAllDirty();
}

// ---------------------------------------------------------------- raw image

void RawImage::texture(std::shared_ptr<Texture2D> t) {
  if (SetIfChanged(texture_, std::move(t))) SetAllDirty();
}
void RawImage::uvRect(const Rect& r) {
  if (SetIfChanged(uvRect_, r)) SetVerticesDirty();
}
// One texel counts as one unit here, with no pixelsPerUnit scaling. A 256 wide texture with a
// uvRect width of 0.5 becomes 128 wide.
void RawImage::SetNativeSize() {
  RectTransform* rt = rectTransform();
  if (!texture_ || rt == nullptr) return;
  rt->anchorMax(rt->anchorMin());
  rt->sizeDelta(Vector2(texture_->width() * uvRect_.width, texture_->height() * uvRect_.height));
}
void RawImage::OnPopulateMesh(VertexHelper& vh) {
  Rect r = GetPixelAdjustedRect();
  // The quad is added even when no texture is set.
  Quad(vh, r.xMin(), r.yMin(), r.xMax(), r.yMax(), uvRect_.xMin(), uvRect_.yMin(), uvRect_.xMax(), uvRect_.yMax(),
       Color32(color_));
}
const FieldTable<RawImage>& RawImage::Fields() {
  static const FieldTable<RawImage> t = FieldTable<RawImage>()
                                            .Base(Graphic::Fields())
                                            .Add("texture", &RawImage::texture_)
                                            .Add("uvRect", &RawImage::uvRect_);
  return t;
}
void RawImage::OnSerialize(FieldWriter& out) const { Fields().Write(*this, out); }
void RawImage::OnDeserialize(const FieldReader& in) { Fields().Read(*this, in); }

}  // namespace engine::ui
