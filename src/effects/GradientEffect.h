#pragma once
// GradientEffect: a mesh modifier for UI graphics. It colours the graphic with a vertical
// two-colour gradient (bottomColor at the lowest vertex, topColor at the highest, shifted by
// m_offset) and can draw a four-way outline under it: four shadow copies of every vertex offset
// by (±dx, ±dy) in the outline colour, drawn first, with the gradient-coloured vertices last on
// top. The result is written back as a plain triangle list (three vertices per triangle).
//
// A graphic whose vertices all lie at one height takes the colour at t = m_offset.
#include <cstdint>

#include "platform/engine/Color.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Vector2.h"
#include "platform/ui/VertexHelper.h"

class GradientEffect : public engine::ui::BaseMeshEffect {
 public:
  // The largest offset of the outline along either axis.
  static constexpr float kMaxDistance = 600.0f;

  engine::Color effectColor() const { return m_EffectColor; }
  void effectColor(const engine::Color& c);
  engine::Vector2 effectDistance() const { return m_EffectDistance; }
  // Each axis clamped to [-600, 600]; an unchanged value does not rebuild the graphic.
  void effectDistance(const engine::Vector2& v);

  float offset() const { return m_offset; }
  void offset(float v);
  engine::Color32 top() const { return topColor; }
  void top(const engine::Color32& c);
  engine::Color32 bottom() const { return bottomColor; }
  void bottom(const engine::Color32& c);
  bool useOutline() const { return m_useOutline; }
  void useOutline(bool v);
  bool useGraphicAlpha() const { return m_UseGraphicAlpha; }
  void useGraphicAlpha(bool v);

  void ModifyMesh(engine::ui::VertexHelper& vh) override;

  void OnSerialize(engine::FieldWriter& out) const override;
  void OnDeserialize(const engine::FieldReader& in) override;

 private:
  void Shadow(std::vector<engine::ui::UIVertex>& verts, size_t start, size_t end, float x, float y) const;

  float m_offset = 0.0f;
  engine::Color32 topColor{255, 255, 255, 255};
  engine::Color32 bottomColor{0, 0, 0, 255};
  bool m_useOutline = true;
  engine::Color m_EffectColor{0, 0, 0, 0.5f};
  engine::Vector2 m_EffectDistance{1, -1};
  bool m_UseGraphicAlpha = true;
};
ENGINE_COMPONENT(GradientEffect)
