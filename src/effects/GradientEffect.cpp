/*
 * Recolours a graphic's mesh with a vertical gradient and can put four shifted copies behind it as
 * an outline. ModifyMesh flattens the indexed mesh into a triangle list, colours each vertex by
 * its height, lets Shadow build the outline and writes the list back. The setters store a value
 * and then call DirtyGraphic; effectDistance does so only when the clamped value differs.
 */
#include "effects/GradientEffect.h"

#include <algorithm>
#include <vector>

#include "platform/engine/Mathf.h"
#include "platform/ui/Graphic.h"

void GradientEffect::effectColor(const engine::Color& c) {
  m_EffectColor = c;
  DirtyGraphic();
}

void GradientEffect::effectDistance(const engine::Vector2& v) {
  engine::Vector2 clamped(std::clamp(v.x, -kMaxDistance, kMaxDistance), std::clamp(v.y, -kMaxDistance, kMaxDistance));
  if (clamped == m_EffectDistance) return;
  m_EffectDistance = clamped;
  DirtyGraphic();
}

void GradientEffect::offset(float v) {
  m_offset = v;
  DirtyGraphic();
}
void GradientEffect::top(const engine::Color32& c) {
  topColor = c;
  DirtyGraphic();
}
void GradientEffect::bottom(const engine::Color32& c) {
  bottomColor = c;
  DirtyGraphic();
}
void GradientEffect::useOutline(bool v) {
  m_useOutline = v;
  DirtyGraphic();
}
void GradientEffect::useGraphicAlpha(bool v) {
  m_UseGraphicAlpha = v;
  DirtyGraphic();
}

void GradientEffect::Shadow(std::vector<engine::ui::UIVertex>& verts, size_t start, size_t end, float x,
                            float y) const {
  const engine::Color32 outline(m_EffectColor);
  // Room for the at most size() copies appended below, so the loop never reallocates.
  verts.reserve(verts.size() * 2);
  for (size_t i = start; i < end; ++i) {
    engine::ui::UIVertex copy = verts[i];
    verts.push_back(copy);
    engine::ui::UIVertex& v = verts[i];
    v.position.x += x;
    v.position.y += y;
    // Vertex alpha 128 with outline alpha 128 gives 128 * 128 / 255 = 64. The vertex alpha is the
    // gradient's, since ModifyMesh has already overwritten the original colour.
    const uint8_t alpha =
        m_UseGraphicAlpha ? static_cast<uint8_t>(static_cast<int>(v.color.a) * outline.a / 255) : outline.a;
    v.color = engine::Color32(outline.r, outline.g, outline.b, alpha);
  }
}

void GradientEffect::ModifyMesh(engine::ui::VertexHelper& vh) {
  if (!IsActive()) return;
  // The stream as a triangle list: one vertex per index.
  std::vector<engine::ui::UIVertex> verts;
  // Five times the vertices is the final size with an outline: 6 grow to 30 in four passes that
  // each append 6.
  verts.reserve(vh.indices().size() * 5);
  for (int32_t idx : vh.indices()) {
    if (idx >= 0 && idx < vh.currentVertCount()) verts.push_back(vh.vertices()[static_cast<size_t>(idx)]);
  }
  if (verts.empty()) {
    vh.Clear();
    return;
  }
  // The bounds span the whole mesh, so several lines of text share one gradient.
  float bottom = verts[0].position.y;
  float top = bottom;
  for (const auto& v : verts) {
    bottom = std::min(bottom, v.position.y);
    top = std::max(top, v.position.y);
  }
  const float height = top - bottom;
  for (auto& v : verts) {
    // For y from 10 to 30, a vertex at 20 gives 0.5, and an offset of 0.2 makes it 0.7. A flat
    // mesh would divide by zero and so uses the offset alone.
    const float t = (height > 0.0f ? (v.position.y - bottom) / height : 0.0f) + m_offset;
    v.color = engine::Color32::Lerp(bottomColor, topColor, engine::Mathf::Clamp01(t));
  }
  if (m_useOutline) {
    const float dx = m_EffectDistance.x;
    const float dy = m_EffectDistance.y;
    const size_t n = verts.size();
    const float offsets[4][2] = {{dx, dy}, {dx, -dy}, {-dx, dy}, {-dx, -dy}};
    for (size_t pass = 0; pass < 4; ++pass) {
      // Each pass turns the vertices the previous pass appended into its shadow and appends
      // fresh copies of them, so the gradient-coloured copies end up last.
      Shadow(verts, pass * n, (pass + 1) * n, offsets[pass][0], offsets[pass][1]);
    }
  }
  vh.Clear();
  for (size_t i = 0; i < verts.size(); ++i) vh.AddVert(verts[i]);
  // Three consecutive vertices form a triangle, as in the flattened list; one or two left over get
  // none.
  for (int32_t i = 0; i + 2 < vh.currentVertCount(); i += 3) vh.AddTriangle(i, i + 1, i + 2);
}

void GradientEffect::OnSerialize(engine::FieldWriter& out) const {
  out.Write("m_offset", m_offset);
  engine::fields::IO<engine::Color>::Write(out, "topColor", engine::Color(topColor));
  engine::fields::IO<engine::Color>::Write(out, "bottomColor", engine::Color(bottomColor));
  out.Write("m_useOutline", m_useOutline);
  engine::fields::IO<engine::Color>::Write(out, "m_EffectColor", m_EffectColor);
  engine::fields::IO<engine::Vector2>::Write(out, "m_EffectDistance", m_EffectDistance);
  out.Write("m_UseGraphicAlpha", m_UseGraphicAlpha);
}

void GradientEffect::OnDeserialize(const engine::FieldReader& in) {
  in.Read("m_offset", m_offset);
  engine::Color c;
  if (in.Has("topColor")) {
    // Stored as a float Color but held as bytes; testing the key first leaves the current bytes
    // unchanged when it is absent.
    c = engine::Color(topColor);
    engine::fields::IO<engine::Color>::Read(in, "topColor", c);
    topColor = engine::Color32(c);
  }
  if (in.Has("bottomColor")) {
    c = engine::Color(bottomColor);
    engine::fields::IO<engine::Color>::Read(in, "bottomColor", c);
    bottomColor = engine::Color32(c);
  }
  in.Read("m_useOutline", m_useOutline);
  engine::fields::IO<engine::Color>::Read(in, "m_EffectColor", m_EffectColor);
  engine::Vector2 d = m_EffectDistance;
  engine::fields::IO<engine::Vector2>::Read(in, "m_EffectDistance", d);
  // Loading bypasses the setter, so its limit is applied again here.
  m_EffectDistance =
      engine::Vector2(std::clamp(d.x, -kMaxDistance, kMaxDistance), std::clamp(d.y, -kMaxDistance, kMaxDistance));
  in.Read("m_UseGraphicAlpha", m_UseGraphicAlpha);
}
