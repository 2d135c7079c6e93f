/*
 * Keeps what renderers share (materials, sorting and bounds) and adds the mesh, skinned mesh and
 * sprite kinds. A renderer starts with materials as assigned; asking for its own goes through
 * Instance, which swaps a copy into the slot and remembers it weakly so that the next read finds
 * it. World bounds come from the virtual localBounds, which the derived kinds answer from their
 * mesh or sprite. Sorting layers live in one process-wide name list where a layer's id is its
 * index, and the two layer setters keep id and name in step. Saving and loading run through one
 * table of fields, extended by the derived kinds.
 */
#include "platform/engine/Renderer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"

namespace engine {

// Since the copy does not count the original's instances as its own, asking it for a material
// copies again: "Wood (Instance)" becomes "Wood (Instance) (Instance)".
Renderer::Renderer(const Renderer& other)
    : Component(other),
      enabled_(other.enabled_),
      receiveShadows_(other.receiveShadows_),
      castShadows_(other.castShadows_),
      sortingOrder_(other.sortingOrder_),
      sortingLayerID_(other.sortingLayerID_),
      sortingLayerName_(other.sortingLayerName_),
      materials_(other.materials_) {}
// A copied renderer shares the original's materials, copies included, and makes its own copies
// when asked: `instances_` starts empty.

bool Renderer::isVisible() const {
  const GameObject* go = gameObject();
  return enabled_ && go != nullptr && go->activeInHierarchy();
}

Material* Renderer::sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0].get(); }
std::shared_ptr<Material> Renderer::sharedMaterialRef() const { return materials_.empty() ? nullptr : materials_[0]; }
// Touches slot 0 alone and leaves later slots as they are. On an empty list it adds the slot, even
// for null, so the list then has one empty slot.
void Renderer::sharedMaterial(std::shared_ptr<Material> m) {
  if (materials_.empty()) {
    materials_.push_back(std::move(m));
  } else {
    materials_[0] = std::move(m);
  }
}

bool Renderer::IsInstance(size_t slot) const {
  // The null test matters for the search below: an expired entry locks to null and would otherwise
  // match an empty slot.
  if (slot >= materials_.size() || !materials_[slot]) return false;
  const Material* m = materials_[slot].get();
  return std::any_of(instances_.begin(), instances_.end(),
                     [m](const std::weak_ptr<Material>& w) { return w.lock().get() == m; });
}

// `slot` must be below materials_.size(); both callers check that first. A material that sits in
// two slots ends up as two separate copies, one per slot.
std::shared_ptr<Material> Renderer::Instance(size_t slot) {
  // A reference to the slot itself, so the assignment further down replaces the material in the
  // list.
  std::shared_ptr<Material>& m = materials_[slot];
  if (!m || IsInstance(slot)) return m;
  auto copy = std::make_shared<Material>(*m);
  copy->name(m->name() + " (Instance)");
  // Forgets copies that nobody holds any more, so replacing materials over and over does not make
  // the list grow.
  instances_.erase(std::remove_if(instances_.begin(), instances_.end(),
                                  [](const std::weak_ptr<Material>& w) { return w.expired(); }),
                   instances_.end());
  // Must come before the move below, which leaves `copy` empty.
  instances_.push_back(copy);
  m = std::move(copy);
  return m;
}

std::shared_ptr<Material> Renderer::material() { return materials_.empty() ? nullptr : Instance(0); }

// The returned vector is a copy of the list but points to the renderer's own materials: editing a
// material shows, adding or removing elements does not.
std::vector<std::shared_ptr<Material>> Renderer::materials() {
  for (size_t i = 0; i < materials_.size(); ++i) Instance(i);
  return materials_;
}

namespace {
struct SortingLayers {
  std::vector<std::string> names{"Default"};
};
SortingLayers& Layers() {
  static SortingLayers s;
  return s;
}
}  // namespace

// Looking up an unknown name registers it. With just "Default" present, "UI" gets id 1, and asking
// again gives 1. Names are not removed or reordered here, so an id stays valid for the life of the
// process.
int32_t SortingLayer::NameToID(const std::string& name) {
  auto& names = Layers().names;
  auto it = std::find(names.begin(), names.end(), name);
  if (it != names.end()) return static_cast<int32_t>(it - names.begin());
  names.push_back(name);
  return static_cast<int32_t>(names.size() - 1);
}
std::string SortingLayer::IDToName(int32_t id) {
  auto& names = Layers().names;
  return id >= 0 && static_cast<size_t>(id) < names.size() ? names[static_cast<size_t>(id)] : std::string();
}

void Renderer::sortingLayerName(std::string v) {
  if (v.empty()) v = "Default";
  // Takes the id while `v` still holds the name; the next line moves it away.
  sortingLayerID_ = SortingLayer::NameToID(v);
  sortingLayerName_ = std::move(v);
}
void Renderer::sortingLayerID(int32_t v) {
  std::string name = SortingLayer::IDToName(v);
  if (name.empty()) return;  // no such layer: keep the current one
  sortingLayerID_ = v;
  sortingLayerName_ = std::move(name);
}

// Gives an axis-aligned box around the transformed local box. The centre goes through the whole
// matrix, the extents through the absolute values of its 3x3 part, so negative scale or rotation
// cannot make them shrink or cancel. For a quarter turn about z, extents (2, 1, 0) become (1, 2,
// 0).
Bounds Renderer::bounds() const {
  const Transform* t = transform();
  if (t == nullptr) return Bounds();
  const Bounds local = localBounds();
  const Matrix4x4& m = t->localToWorldMatrix();
  const Vector3 c = m.MultiplyPoint3x4(local.center);
  Vector3 e;
  for (int i = 0; i < 3; ++i) {
    (&e.x)[i] = std::fabs(m(i, 0)) * local.extents.x + std::fabs(m(i, 1)) * local.extents.y +
                std::fabs(m(i, 2)) * local.extents.z;
  }
  Bounds out;
  out.center = c;
  out.extents = e;
  return out;
}

namespace {
// One table serves both directions, so a field is saved and loaded under the same name. The layer
// is stored by name because ids depend on the order of first use and can differ between runs.
// Materials are read through sharedMaterials, since materials() would make copies just by saving.
const FieldTable<Renderer>& RendererFields() {
  using Mats = std::vector<std::shared_ptr<Material>>;
  static const FieldTable<Renderer> t =
      FieldTable<Renderer>()
          .Prop<bool>(
              "enabled", [](const Renderer& r) { return r.enabled(); }, [](Renderer& r, bool v) { r.enabled(v); })
          .Prop<int32_t>(
              "sortingOrder", [](const Renderer& r) { return r.sortingOrder(); },
              [](Renderer& r, int32_t v) { r.sortingOrder(v); })
          .Prop<std::string>(
              "sortingLayerName", [](const Renderer& r) { return r.sortingLayerName(); },
              [](Renderer& r, std::string v) { r.sortingLayerName(std::move(v)); })
          .Prop<bool>(
              "receiveShadows", [](const Renderer& r) { return r.receiveShadows(); },
              [](Renderer& r, bool v) { r.receiveShadows(v); })
          .Prop<bool>(
              "castShadows", [](const Renderer& r) { return r.castShadows(); },
              [](Renderer& r, bool v) { r.castShadows(v); })
          // The shared materials by asset name, in slot order.
          .Prop<Mats>(
              "materials", [](const Renderer& r) { return r.sharedMaterials(); },
              [](Renderer& r, Mats v) { r.sharedMaterials(std::move(v)); });
  return t;
}
}  // namespace

void Renderer::OnSerialize(FieldWriter& out) const { RendererFields().Write(*this, out); }
void Renderer::OnDeserialize(const FieldReader& in) { RendererFields().Read(*this, in); }

Bounds MeshRenderer::localBounds() const {
  const GameObject* go = gameObject();
  const MeshFilter* f = go != nullptr ? go->GetComponent<MeshFilter>() : nullptr;
  return f != nullptr && f->sharedMesh() ? f->sharedMesh()->bounds() : Bounds();
}

void SkinnedMeshRenderer::BakeMesh(Mesh* into) const {
  // A target that is the source itself is left alone: clearing it would wipe the data before it is
  // copied.
  if (into == nullptr || !mesh_ || into == mesh_.get()) return;
  into->Clear();
  into->vertices(mesh_->vertices());
  into->normals(mesh_->normals());
  into->tangents(mesh_->tangents());
  into->colors(mesh_->colors());
  into->uv(mesh_->uv());
  into->uv2(mesh_->uv2());
  into->triangles(mesh_->triangles());
  into->bounds(mesh_->bounds());
}

Bounds SkinnedMeshRenderer::localBounds() const { return mesh_ ? mesh_->bounds() : Bounds(); }

void SkinnedMeshRenderer::OnSerialize(FieldWriter& out) const {
  Renderer::OnSerialize(out);
  out.Write("updateWhenOffscreen", updateWhenOffscreen_);
}
void SkinnedMeshRenderer::OnDeserialize(const FieldReader& in) {
  Renderer::OnDeserialize(in);
  in.Read("updateWhenOffscreen", updateWhenOffscreen_);
}

SpriteRenderer::SpriteRenderer() {
  // If the shader is not found the material list stays empty and material() answers null. Copies
  // do not come through here; they take their materials from the renderer they copy.
  if (auto s = Shader::Find("Sprites/Default")) sharedMaterial(std::make_shared<Material>(s, "Sprites-Default"));
}

Bounds SpriteRenderer::localBounds() const {
  if (!sprite_) return Bounds();
  const Rect& r = sprite_->rect();
  const float w = r.width / kPixelsPerUnit, h = r.height / kPixelsPerUnit;
  // The pivot is a fraction of the sprite's rect; the object's origin sits on it.
  float cx = (0.5f - sprite_->pivot().x) * w, cy = (0.5f - sprite_->pivot().y) * h;
  // Flipping mirrors about the pivot, so the centre changes sign and the size stays. A 200x100
  // rect with pivot (0, 0) is 2 by 1 units with its centre at (1, 0.5); flipX moves that to (-1,
  // 0.5).
  if (flipX_) cx = -cx;
  if (flipY_) cy = -cy;
  return Bounds(Vector3(cx, cy, 0), Vector3(w, h, 0));
}

void SpriteRenderer::OnSerialize(FieldWriter& out) const {
  Renderer::OnSerialize(out);
  out.Write("flipX", flipX_);
  out.Write("flipY", flipY_);
}
void SpriteRenderer::OnDeserialize(const FieldReader& in) {
  Renderer::OnDeserialize(in);
  in.Read("flipX", flipX_);
  in.Read("flipY", flipY_);
}

}  // namespace engine
