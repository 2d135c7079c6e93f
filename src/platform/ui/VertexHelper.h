#pragma once
// The vertex stream of a UI graphic: vertices (position in the graphic's local space, colour,
// texture coordinate) and triangles as index triples. Mesh modifiers on the same object change
// the stream after the graphic filled it.
#include <cstdint>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/ui/UIBehaviour.h"

namespace engine::ui {

struct UIVertex {
  Vector3 position;
  Color32 color{255, 255, 255, 255};
  Vector2 uv0;
};

class VertexHelper {
 public:
  void Clear() {
    vertices_.clear();
    indices_.clear();
  }
  int32_t currentVertCount() const { return static_cast<int32_t>(vertices_.size()); }
  int32_t currentIndexCount() const { return static_cast<int32_t>(indices_.size()); }
  void AddVert(const Vector3& position, const Color32& color, const Vector2& uv0) {
    vertices_.push_back({position, color, uv0});
  }
  void AddVert(const UIVertex& v) { vertices_.push_back(v); }
  void AddTriangle(int32_t a, int32_t b, int32_t c) {
    indices_.push_back(a);
    indices_.push_back(b);
    indices_.push_back(c);
  }
  // Four vertices, lower-left, upper-left, upper-right, lower-right, as two triangles.
  void AddUIVertexQuad(const UIVertex quad[4]) {
    int32_t start = currentVertCount();
    for (int i = 0; i < 4; ++i) AddVert(quad[i]);
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
  }
  void PopulateUIVertex(UIVertex& v, int32_t i) const { v = vertices_[i]; }
  void SetUIVertex(const UIVertex& v, int32_t i) { vertices_[i] = v; }

  std::vector<UIVertex>& vertices() { return vertices_; }
  const std::vector<UIVertex>& vertices() const { return vertices_; }
  std::vector<int32_t>& indices() { return indices_; }
  const std::vector<int32_t>& indices() const { return indices_; }

 private:
  std::vector<UIVertex> vertices_;
  std::vector<int32_t> indices_;
};

class IMeshModifier {
 public:
  virtual ~IMeshModifier() = default;
  virtual void ModifyMesh(VertexHelper& vh) = 0;
};

// A behaviour that changes its graphic's vertices; changing it makes the graphic rebuild.
class BaseMeshEffect : public UIBehaviour, public IMeshModifier {
 public:
  void OnEnable() override { DirtyGraphic(); }
  void OnDisable() override { DirtyGraphic(); }

 protected:
  void DirtyGraphic();
};

}  // namespace engine::ui
