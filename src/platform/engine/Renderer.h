#pragma once
// Renderers: what draws an object, with its materials, sorting and world bounds.
//
// `sharedMaterials` are the materials as assigned, possibly shared with other renderers and
// assets. Reading `material` or `materials` first gives this renderer copies of its shared
// materials ("<name> (Instance)"), made once: later reads answer the same copies, and changing
// them changes this renderer only. Assigning materials replaces the list as given.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Bounds.h"
#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Material.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/Texture.h"

namespace engine {

class Renderer : public Component {
 public:
  Renderer() = default;
  Renderer(const Renderer& other);

  bool enabled() const { return enabled_; }
  void enabled(bool v) { enabled_ = v; }
  // Enabled, on an object active in the hierarchy.
  bool isVisible() const;

  Material* sharedMaterial() const;
  std::shared_ptr<Material> sharedMaterialRef() const;
  void sharedMaterial(std::shared_ptr<Material> m);
  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
  void sharedMaterials(std::vector<std::shared_ptr<Material>> list) { materials_ = std::move(list); }

  // This renderer's copy of its first material (null when it has none).
  std::shared_ptr<Material> material();
  void material(std::shared_ptr<Material> m) { sharedMaterial(std::move(m)); }
  // This renderer's copies of all its materials.
  std::vector<std::shared_ptr<Material>> materials();
  void materials(std::vector<std::shared_ptr<Material>> list) { sharedMaterials(std::move(list)); }
  // Whether slot i holds a copy this renderer made.
  bool IsInstance(size_t slot) const;

  int32_t sortingOrder() const { return sortingOrder_; }
  void sortingOrder(int32_t v) { sortingOrder_ = v; }
  const std::string& sortingLayerName() const { return sortingLayerName_; }
  void sortingLayerName(std::string v);
  int32_t sortingLayerID() const { return sortingLayerID_; }
  void sortingLayerID(int32_t v);

  bool receiveShadows() const { return receiveShadows_; }
  void receiveShadows(bool v) { receiveShadows_ = v; }
  bool castShadows() const { return castShadows_; }
  void castShadows(bool v) { castShadows_ = v; }

  // The box the renderer covers in world space: its local bounds through the object's matrix
  // (an empty box at the object's position when it has nothing to draw).
  Bounds bounds() const;
  // What it draws, in its object's space; empty by default.
  virtual Bounds localBounds() const { return Bounds(); }

  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;

 private:
  std::shared_ptr<Material> Instance(size_t slot);
  bool enabled_ = true;
  bool receiveShadows_ = true;
  bool castShadows_ = true;
  int32_t sortingOrder_ = 0;
  int32_t sortingLayerID_ = 0;
  std::string sortingLayerName_ = "Default";
  std::vector<std::shared_ptr<Material>> materials_;
  std::vector<std::weak_ptr<Material>> instances_;  // copies made by this renderer
};

// The sorting layers: "Default" is id 0; other names get ids as they are first used.
namespace SortingLayer {
int32_t NameToID(const std::string& name);
std::string IDToName(int32_t id);  // "" for an id no name has
}  // namespace SortingLayer

// Draws the mesh of the MeshFilter on its object.
class MeshRenderer : public Renderer {
 public:
  Bounds localBounds() const override;
};

// Draws a mesh posed by bones. There is no skinning: the mesh keeps its bind pose.
class SkinnedMeshRenderer final : public Renderer {
 public:
  SkinnedMeshRenderer() = default;
  SkinnedMeshRenderer(const SkinnedMeshRenderer& other) = default;

  const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
  void sharedMesh(std::shared_ptr<Mesh> m) { mesh_ = std::move(m); }
  // Writes the posed mesh into `into` (vertices, normals, tangents, colours, uvs, triangles and
  // bounds). Nothing happens without a shared mesh or target.
  void BakeMesh(Mesh* into) const;
  bool updateWhenOffscreen() const { return updateWhenOffscreen_; }
  void updateWhenOffscreen(bool v) { updateWhenOffscreen_ = v; }
  Bounds localBounds() const override;

  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;

 private:
  std::shared_ptr<Mesh> mesh_;
  bool updateWhenOffscreen_ = false;
};

// Draws a sprite, tinted, at its pixels-per-unit size (100 pixels a unit).
class SpriteRenderer final : public Renderer {
 public:
  SpriteRenderer();
  SpriteRenderer(const SpriteRenderer& other) = default;

  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void sprite(std::shared_ptr<Sprite> s) { sprite_ = std::move(s); }
  Color color() const { return color_; }
  void color(const Color& c) { color_ = c; }
  bool flipX() const { return flipX_; }
  void flipX(bool v) { flipX_ = v; }
  bool flipY() const { return flipY_; }
  void flipY(bool v) { flipY_ = v; }
  Bounds localBounds() const override;

  static constexpr float kPixelsPerUnit = 100.0f;

  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;

 private:
  std::shared_ptr<Sprite> sprite_;
  Color color_ = Color::white();
  bool flipX_ = false;
  bool flipY_ = false;
};

ENGINE_COMPONENT(MeshRenderer)
ENGINE_COMPONENT(SkinnedMeshRenderer)
ENGINE_COMPONENT(SpriteRenderer)

}  // namespace engine
