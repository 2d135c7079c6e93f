#pragma once
// MergeMeshsWidget: combines the meshes under its object into one mesh drawn by one renderer,
// so that static scenery draws in one call, then hides, disables or destroys the parts.
//
// Parts are the mesh filters of active objects under the widget's object (its own filter is
// not a part). Parts on objects marked static are skipped with an error. Vertices, normals and
// tangents are brought into the widget's space; an attribute stream is kept only when every
// part has it. The object is renamed "<name> (<triangles> tri)".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Material.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Transform.h"

enum class PostMerge : int32_t {
  DisableRenderers = 0,
  DestroyRenderers = 1,
  DisableGameObjects = 2,
  DestroyGameObjects = 3
};

class MergeMeshsWidget : public engine::Behaviour {
 public:
  // Material of the merged mesh; the first part's renderer's when none is set.
  std::shared_ptr<engine::Material> material;
  PostMerge AfterMerging = PostMerge::DestroyGameObjects;

  // false: marks a merge as due and enables the component (it merges in its next frame);
  // true: merges now.
  void Merge(bool immediate);
  // Reactivates the objects and re-enables the renderers the last merge switched off (those
  // still alive), forgets them and switches the merged renderer off.
  void Clear();
  // Clear, then destroys the merged renderer, the mesh filter and the merged mesh.
  void Release();

  const std::shared_ptr<engine::Mesh>& mergedMesh() const { return mMesh; }
  engine::MeshRenderer* mergedRenderer() const { return mRen.get(); }
  bool mergeDue() const { return mMerge; }

  void Start() override { Tick(); }
  void Update() override { Tick(); }

  void OnSerialize(engine::FieldWriter& out) const override;
  void OnDeserialize(const engine::FieldReader& in) override;

 private:
  void Tick();
  void MergeNow();

  std::string mName;
  engine::Handle<engine::Transform> mTrans;
  std::shared_ptr<engine::Mesh> mMesh;
  engine::Handle<engine::MeshFilter> mFilter;
  engine::Handle<engine::MeshRenderer> mRen;
  std::vector<engine::Handle<engine::GameObject>> mDisabledGO;
  std::vector<engine::Handle<engine::Renderer>> mDisabledRen;
  bool mMerge = true;
};

ENGINE_COMPONENT(MergeMeshsWidget)
