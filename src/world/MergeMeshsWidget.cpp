/*
 * Builds one mesh from the mesh filters below the widget's object, in the widget's own space, and
 * draws it with one renderer on that object. Merge either runs MergeNow at once or raises a flag
 * that Tick picks up in Start or Update; Tick then disables the component, so it costs nothing per
 * frame while idle. MergeNow first undoes the previous merge through Clear, counts what the parts
 * hold, then copies them and hides or destroys each one. The handles recorded on the way are what
 * Clear and Release later work from.
 */
#include "world/MergeMeshsWidget.h"

#include <utility>

#include "platform/engine/Application.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Matrix4x4.h"

namespace {

// Element counts summed over the parts; they size the buffers and decide which optional streams
// survive.
struct Totals {
  size_t vertices = 0, triangles = 0, normals = 0, tangents = 0, colors = 0, uv = 0, uv2 = 0;
};

// The part object itself, or the nearest ancestor below `root` that carries a rigid body.
engine::GameObject* BodyOf(engine::GameObject* part, engine::Transform* root) {
  // Stops before root, so the widget's own object is not returned for a part below it, even when
  // it carries a body. With a body on "crate" and the mesh on its child "lid", the result for
  // "lid" is "crate".
  for (engine::Transform* t = part->transform(); t != nullptr && t != root; t = t->parent()) {
    if (t->gameObject()->GetComponent<engine::Rigidbody>() != nullptr) return t->gameObject();
  }
  return part;
}

// Copies a stream whole or not at all, so a kept stream stays aligned with the vertex list.
template <class T>
void Append(std::vector<T>& into, const std::vector<T>& from, bool keep) {
  if (keep) into.insert(into.end(), from.begin(), from.end());
}

}  // namespace

void MergeMeshsWidget::Merge(bool immediate) {
  if (!immediate) {
    mMerge = true;
    enabled(true);
    return;
  }
  MergeNow();
}

// The flag starts as true, so the first Start merges without a call to Merge.
void MergeMeshsWidget::Tick() {
  if (mMerge) MergeNow();
  enabled(false);
}

// Keeps mMesh and the component handles, so the next merge can fill the same mesh and switch the
// same renderer on again. Handles whose object has gone give null and are skipped.
void MergeMeshsWidget::Clear() {
  for (auto& h : mDisabledGO) {
    if (engine::GameObject* go = h.get()) go->SetActive(true);
  }
  for (auto& h : mDisabledRen) {
    if (engine::Renderer* r = h.get()) r->enabled(true);
  }
  mDisabledGO.clear();
  mDisabledRen.clear();
  if (engine::MeshRenderer* r = mRen.get()) r->enabled(false);
}

// Clear has to come first, because it reads the handles that are reset at the end.
void MergeMeshsWidget::Release() {
  Clear();
  // Outside play mode nothing runs the end of the frame, so they go at once.
  auto destroy = [](engine::Object* o) {
    if (engine::Application::isPlaying())
      engine::Object::Destroy(o);
    else
      engine::Object::DestroyImmediate(o);
  };
  if (engine::MeshRenderer* r = mRen.get()) destroy(r);
  if (engine::MeshFilter* f = mFilter.get()) destroy(f);
  if (mMesh && !mMesh->destroyed()) engine::Object::DestroyImmediate(mMesh.get());
  mRen.reset();
  mFilter.reset();
  mMesh.reset();
}

void MergeMeshsWidget::MergeNow() {
  // Lowered before the early returns below, so a merge that finds nothing is not tried again until
  // Merge is called.
  mMerge = false;
  engine::GameObject* self = gameObject();
  if (self == nullptr) return;
  mName = self->name();
  mFilter = engine::Handle<engine::MeshFilter>(self->GetComponent<engine::MeshFilter>());
  mTrans = engine::Handle<engine::Transform>(transform());
  // Must run before the children are collected: the search leaves out inactive objects, so parts
  // switched off by the last merge have to be active again to be found.
  Clear();

  engine::MeshFilter* own = mFilter.get();
  std::vector<engine::MeshFilter*> filters = self->GetComponentsInChildren<engine::MeshFilter>(false);
  if (filters.empty() || (filters.size() == 1 && filters[0] == own)) return;

  // First pass: what the merged mesh holds.
  Totals sum;
  std::vector<engine::MeshFilter*> parts;
  for (engine::MeshFilter* f : filters) {
    if (f == own) continue;
    engine::GameObject* go = f->gameObject();
    if (go->isStatic()) {
      engine::Debug::LogError("the gameobject is static: " + go->name());
      continue;
    }
    auto* ren = go->GetComponent<engine::Renderer>();
    // The material found here stays in the public field, so later merges use it too and
    // OnSerialize writes it.
    if (!material && ren != nullptr) material = ren->sharedMaterialRef();
    parts.push_back(f);
    const engine::Mesh* m = f->sharedMesh().get();
    // A part without a mesh adds nothing here and is passed over again in the second pass, so it
    // is neither hidden nor destroyed.
    if (m == nullptr) continue;
    sum.vertices += m->vertices().size();
    sum.triangles += m->triangles().size();
    sum.normals += m->normals().size();
    sum.tangents += m->tangents().size();
    sum.colors += m->colors().size();
    sum.uv += m->uv().size();
    sum.uv2 += m->uv2().size();
  }
  // Returns before any part has been touched; the merged renderer stays off after Clear.
  if (sum.vertices == 0) {
    engine::Debug::LogWarning("not find non-static gameobject: " + self->name());
    return;
  }

  // A stream is kept only when every part has it.
  const bool hasNormals = sum.normals == sum.vertices;
  const bool hasTangents = sum.tangents == sum.vertices;
  const bool hasColors = sum.colors == sum.vertices;
  const bool hasUv = sum.uv == sum.vertices;
  const bool hasUv2 = sum.uv2 == sum.vertices;
  std::vector<engine::Vector3> vertices, normals;
  std::vector<engine::Vector4> tangents;
  std::vector<engine::Color> colors;
  std::vector<engine::Vector2> uv, uv2;
  std::vector<int32_t> triangles;
  vertices.reserve(sum.vertices);
  triangles.reserve(sum.triangles);
  if (hasNormals) normals.reserve(sum.vertices);
  if (hasTangents) tangents.reserve(sum.vertices);
  if (hasColors) colors.reserve(sum.vertices);
  if (hasUv) uv.reserve(sum.vertices);
  if (hasUv2) uv2.reserve(sum.vertices);

  const engine::Matrix4x4 toLocal = transform()->worldToLocalMatrix();
  for (engine::MeshFilter* f : parts) {
    const engine::Mesh* m = f->sharedMesh().get();
    if (m == nullptr || m->vertices().empty()) continue;
    engine::GameObject* go = f->gameObject();
    // Goes from part space to world and then to widget space. With no rotation or scale, a part at
    // x = 5 under a widget at x = 3 has its origin vertex land at x = 2.
    const engine::Matrix4x4 mat = toLocal * f->transform()->localToWorldMatrix();
    // Taken before this part's vertices are appended, because its indices count from its own first
    // vertex. After a part of 4 vertices, the next part's triangle 0, 1, 2 becomes 4, 5, 6.
    const int32_t offset = static_cast<int32_t>(vertices.size());
    for (const engine::Vector3& v : m->vertices()) vertices.push_back(mat.MultiplyPoint3x4(v));
    if (hasNormals) {
      // Directions go through MultiplyVector, which leaves out the translation.
      for (const engine::Vector3& n : m->normals()) normals.push_back(mat.MultiplyVector(n));
    }
    if (hasTangents) {
      for (const engine::Vector4& t : m->tangents()) {
        const engine::Vector3 d = mat.MultiplyVector(engine::Vector3(t.x, t.y, t.z));
        // Only x, y and z are a direction; w is a sign for the bitangent and is carried over
        // unchanged.
        tangents.emplace_back(d.x, d.y, d.z, t.w);
      }
    }
    Append(colors, m->colors(), hasColors);
    Append(uv, m->uv(), hasUv);
    Append(uv2, m->uv2(), hasUv2);
    for (int32_t i : m->triangles()) triangles.push_back(i + offset);

    auto* ren = go->GetComponent<engine::Renderer>();
    if (AfterMerging != PostMerge::DestroyGameObjects && ren != nullptr) {
      // Destroy takes effect at the end of the frame, so in the DestroyRenderers case this hides
      // the part straight away.
      ren->enabled(false);
      mDisabledRen.emplace_back(ren);
    }
    if (AfterMerging == PostMerge::DisableGameObjects) {
      // Switching off the body's object takes its whole subtree with it. Parts that share a body
      // record it once each, and Clear then just activates it repeatedly.
      engine::GameObject* off = BodyOf(go, transform());
      off->SetActive(false);
      mDisabledGO.emplace_back(off);
    }
    if (AfterMerging == PostMerge::DestroyRenderers && ren != nullptr) engine::Object::Destroy(ren);
    if (AfterMerging == PostMerge::DestroyGameObjects) engine::Object::Destroy(go);
  }

  if (!mMesh) {
    mMesh = std::make_shared<engine::Mesh>();
  } else {
    // Refilling the same mesh keeps it valid for whoever already holds mergedMesh().
    mMesh->Clear();
  }
  mMesh->name(mName);
  // Counted before the index list is moved away below; 36 indices make 12 triangles.
  const size_t triCount = triangles.size() / 3;
  mMesh->vertices(std::move(vertices));
  mMesh->normals(std::move(normals));
  mMesh->tangents(std::move(tangents));
  mMesh->colors(std::move(colors));
  mMesh->uv(std::move(uv));
  mMesh->uv2(std::move(uv2));
  mMesh->triangles(std::move(triangles));
  mMesh->RecalculateBounds();

  if (mFilter.get() == nullptr) {
    engine::MeshFilter* added = self->AddComponent<engine::MeshFilter>();
    added->sharedMesh(mMesh);
    mFilter = engine::Handle<engine::MeshFilter>(added);
  } else if (!mFilter->sharedMesh() || mFilter->sharedMesh() == mMesh) {
    mFilter->sharedMesh(mMesh);
  }
  if (mRen.get() == nullptr) {
    auto* r = self->GetComponent<engine::MeshRenderer>();
    if (r == nullptr) r = self->AddComponent<engine::MeshRenderer>();
    // Set only while no renderer is held; a later merge with a live renderer leaves its material
    // as it is.
    r->sharedMaterial(material);
    mRen = engine::Handle<engine::MeshRenderer>(r);
  }
  mRen->enabled(true);
  // Uses the name read at the start of this merge: "Rocks" with 12 triangles becomes "Rocks (12
  // tri)".
  self->name(mName + " (" + std::to_string(triCount) + " tri)");
  enabled(false);
}

void MergeMeshsWidget::OnSerialize(engine::FieldWriter& out) const {
  engine::fields::IO<std::shared_ptr<engine::Material>>::Write(out, "material", material);
  engine::fields::IO<PostMerge>::Write(out, "AfterMerging", AfterMerging);
}

void MergeMeshsWidget::OnDeserialize(const engine::FieldReader& in) {
  engine::fields::IO<std::shared_ptr<engine::Material>>::Read(in, "material", material);
  engine::fields::IO<PostMerge>::Read(in, "AfterMerging", AfterMerging);
}
