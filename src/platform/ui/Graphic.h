#pragma once
// A UI graphic: something a canvas draws from a vertex stream. Changing what it shows marks it
// dirty (vertices, material, layout); the frame's UI rebuild (CanvasUpdateRegistry) fills the
// stream once, passes it through the object's mesh modifiers and keeps the result for drawing.
#include <cstdint>
#include <memory>

#include "platform/engine/Color.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Material.h"
#include "platform/engine/Texture.h"
#include "platform/ui/CanvasUpdateRegistry.h"
#include "platform/ui/UIBehaviour.h"
#include "platform/ui/VertexHelper.h"

namespace engine {
class Canvas;
}

namespace engine::ui {

class Graphic : public UIBehaviour, public ICanvasElement {
 public:
  Graphic();
  Graphic(const Graphic& other);

  const Color& color() const { return color_; }
  void color(const Color& c);
  bool raycastTarget() const { return raycastTarget_; }
  void raycastTarget(bool v) { raycastTarget_ = v; }

  // The material drawn with: its own when set, else the shared default.
  Material* material() const;
  void material(std::shared_ptr<Material> m);
  const std::shared_ptr<Material>& ownMaterial() const { return material_; }
  static const std::shared_ptr<Material>& defaultGraphicMaterial();
  // The texture the vertices sample; null draws plain colour.
  virtual Texture2D* mainTexture() const { return nullptr; }

  Canvas* canvas() const;
  // Position in its canvas's drawing order (0 first).
  int32_t depth() const;

  void SetAllDirty();
  void SetVerticesDirty();
  void SetMaterialDirty();
  void SetLayoutDirty();
  bool verticesDirty() const { return verticesDirty_; }

  // The stream as last rebuilt.
  const VertexHelper& mesh() const { return mesh_; }
  // Rebuilds the stream now when it is dirty (or when what it was built against changed).
  void UpdateGeometryNow();
  virtual bool StaleForDrawing() const { return false; }
  // Counts stream rebuilds.
  uint64_t rebuildCount() const { return rebuildCount_; }

  // The point in local space and whether it lies in the rectangle (raycasts). The raycaster
  // asks only graphics whose rectangle can hold the point, so an override may narrow the hit
  // area but not widen it.
  virtual bool Raycast(const Vector2& screenPoint) const;

  void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
  // A tint multiplied into the drawn colour without changing `color` (control states use it).
  // The headless engine applies it at once.
  void CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale, bool useAlpha);
  const Color& tint() const { return tint_; }

  // ICanvasElement
  void Rebuild(CanvasUpdate executing) override;
  int32_t HierarchyDepth() const override;
  bool IsDestroyed() const override { return destroyed(); }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnRectTransformDimensionsChange() override { SetVerticesDirty(); }
  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;
  static const FieldTable<Graphic>& Fields();

 protected:
  virtual void OnPopulateMesh(VertexHelper& vh);
  // The rectangle rounded for drawing (local space).
  Rect GetPixelAdjustedRect() const;

  Color color_ = Color(1, 1, 1, 1);
  Color tint_ = Color(1, 1, 1, 1);
  bool raycastTarget_ = true;
  std::shared_ptr<Material> material_;

 private:
  void UpdateGeometry();
  VertexHelper mesh_;
  bool verticesDirty_ = true;
  bool materialDirty_ = true;
  uint64_t rebuildCount_ = 0;
};

}  // namespace engine::ui
