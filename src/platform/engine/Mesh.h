#pragma once
// Meshes: vertex streams, triangle indices and local bounds. The headless renderer draws a
// mesh's bounds, so the streams are data that code reads and writes; `bounds` is what the
// stored vertices last gave RecalculateBounds (setting `vertices` recalculates it too).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Bounds.h"
#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Object.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/engine/Vector4.h"

namespace engine {

class Mesh : public Object {
 public:
  explicit Mesh(std::string name = std::string()) : Object(std::move(name)) {}
  Mesh(const Mesh& other) = default;

  const std::vector<Vector3>& vertices() const { return vertices_; }
  void vertices(std::vector<Vector3> v);
  int32_t vertexCount() const { return static_cast<int32_t>(vertices_.size()); }
  const std::vector<Vector3>& normals() const { return normals_; }
  void normals(std::vector<Vector3> v) { normals_ = std::move(v); }
  const std::vector<Vector4>& tangents() const { return tangents_; }
  void tangents(std::vector<Vector4> v) { tangents_ = std::move(v); }
  const std::vector<Color>& colors() const { return colors_; }
  void colors(std::vector<Color> v) { colors_ = std::move(v); }
  const std::vector<Vector2>& uv() const { return uv_; }
  void uv(std::vector<Vector2> v) { uv_ = std::move(v); }
  const std::vector<Vector2>& uv2() const { return uv2_; }
  void uv2(std::vector<Vector2> v) { uv2_ = std::move(v); }
  // Indices into the vertices, three per triangle. A list whose length is not a multiple of
  // three, or with an index outside the vertices, is refused with an error (nothing changes).
  const std::vector<int32_t>& triangles() const { return triangles_; }
  void triangles(std::vector<int32_t> t);

  const Bounds& bounds() const { return bounds_; }
  void bounds(const Bounds& b) { bounds_ = b; }
  // The smallest box holding every vertex (an empty box at the origin when there are none).
  void RecalculateBounds();
  // Smooth per-vertex normals from the triangles (area weighted).
  void RecalculateNormals();
  // Drops every stream and index.
  void Clear();

  // The built-in primitive meshes: "Cube", "Sphere", "Capsule", "Cylinder", "Plane", "Quad".
  // Shared; null for another name.
  static std::shared_ptr<Mesh> Builtin(const std::string& name);

 private:
  std::vector<Vector3> vertices_;
  std::vector<Vector3> normals_;
  std::vector<Vector4> tangents_;
  std::vector<Color> colors_;
  std::vector<Vector2> uv_;
  std::vector<Vector2> uv2_;
  std::vector<int32_t> triangles_;
  Bounds bounds_;
};

// Holds the mesh a MeshRenderer draws. `mesh` is this filter's own copy of the shared mesh, made
// on first access (as renderers do with materials); `sharedMesh` is the mesh as assigned.
class MeshFilter final : public Component {
 public:
  MeshFilter() = default;
  MeshFilter(const MeshFilter& other) : Component(other), shared_(other.shared_) {}

  const std::shared_ptr<Mesh>& sharedMesh() const { return shared_; }
  void sharedMesh(std::shared_ptr<Mesh> m) { shared_ = std::move(m); }
  std::shared_ptr<Mesh> mesh();
  void mesh(std::shared_ptr<Mesh> m) { shared_ = std::move(m); }

  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;

 private:
  std::shared_ptr<Mesh> shared_;
  std::weak_ptr<Mesh> own_;  // the copy `mesh` made, while it is the assigned mesh
};

ENGINE_COMPONENT(MeshFilter)

}  // namespace engine
