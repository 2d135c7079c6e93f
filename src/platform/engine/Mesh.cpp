/*
 * Holds mesh data setters with their checks, generates the built-in shapes, and gives each
 * MeshFilter a private copy on request. Shapes are built by filling local arrays and passing them
 * to a new Mesh, vertices first, because triangles() checks indices against the vertex count.
 * Builtin caches one shared mesh per name. MeshFilter saves a mesh by name and finds it again
 * through Builtin.
 */
#include "platform/engine/Mesh.h"

#include <cmath>
#include <map>

#include "platform/engine/Debug.h"
#include "platform/engine/Mathf.h"

namespace engine {

void Mesh::vertices(std::vector<Vector3> v) {
  vertices_ = std::move(v);
  RecalculateBounds();
}

void Mesh::triangles(std::vector<int32_t> t) {
  if (t.size() % 3 != 0) {
    Debug::LogError("Mesh.triangles: the index count " + std::to_string(t.size()) + " is not a multiple of 3");
    return;
  }
  // Everything is checked before the move, so a rejected list leaves the previous triangles in
  // place.
  for (int32_t i : t) {
    if (i < 0 || i >= vertexCount()) {
      Debug::LogError("Mesh.triangles: index " + std::to_string(i) + " is outside the " +
                      std::to_string(vertexCount()) + " vertices");
      return;
    }
  }
  triangles_ = std::move(t);
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = Bounds();
    return;
  }
  // Starting from a real vertex keeps the origin out of the box when the mesh lies away from it.
  Vector3 mn = vertices_[0], mx = vertices_[0];
  for (const Vector3& v : vertices_) {
    mn = Vector3::Min(mn, v);
    mx = Vector3::Max(mx, v);
  }
  bounds_.SetMinMax(mn, mx);
}

void Mesh::RecalculateNormals() {
  std::vector<Vector3> n(vertices_.size(), Vector3::zero());
  for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
    const auto a = static_cast<size_t>(triangles_[i]), b = static_cast<size_t>(triangles_[i + 1]),
               c = static_cast<size_t>(triangles_[i + 2]);
    // The cross product is left unnormalized: its length is twice the triangle's area, so larger
    // triangles weigh more in the shared normals. The indices are used unchecked and must fit the
    // current vertices.
    const Vector3 f = Vector3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
    n[a] += f;
    n[b] += f;
    n[c] += f;
  }
  for (Vector3& v : n) v = v.normalized();
  normals_ = std::move(n);
}

void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  tangents_.clear();
  colors_.clear();
  uv_.clear();
  uv2_.clear();
  triangles_.clear();
  bounds_ = Bounds();
}

namespace {

// A surface of revolution about y from a profile of (radius, y) points, top to bottom.
std::shared_ptr<Mesh> Lathe(const std::string& name, const std::vector<Vector2>& profile) {
  constexpr int kSegments = 24;
  std::vector<Vector3> v;
  std::vector<Vector3> n;
  std::vector<Vector2> uv;
  std::vector<int32_t> tri;
  const int rows = static_cast<int>(profile.size());
  for (int r = 0; r < rows; ++r) {
    // The inclusive bound repeats the first column at the end, 25 vertices per row, so that the
    // texture coordinate can run from 0 to 1 without jumping back across the seam.
    for (int s = 0; s <= kSegments; ++s) {
      const float a = Mathf::PI * 2.0f * static_cast<float>(s) / kSegments;
      const float rad = profile[static_cast<size_t>(r)].x;
      v.emplace_back(std::cos(a) * rad, profile[static_cast<size_t>(r)].y, std::sin(a) * rad);
      // Divides by rows - 1, so a profile needs at least two points.
      uv.emplace_back(static_cast<float>(s) / kSegments, 1.0f - static_cast<float>(r) / static_cast<float>(rows - 1));
    }
  }
  for (int r = 0; r + 1 < rows; ++r) {
    for (int s = 0; s < kSegments; ++s) {
      // i is the upper row and j the one below, 25 further on: the first cell uses 0, 1, 25 and
      // 26. This winding faces outwards only if the profile runs from top to bottom.
      const int32_t i0 = r * (kSegments + 1) + s, i1 = i0 + 1, j0 = i0 + kSegments + 1, j1 = j0 + 1;
      tri.insert(tri.end(), {i0, i1, j0, i1, j1, j0});
    }
  }
  auto m = std::make_shared<Mesh>(name);
  m->vertices(std::move(v));
  m->uv(std::move(uv));
  m->triangles(std::move(tri));
  m->RecalculateNormals();
  return m;
}

std::vector<Vector2> Arc(float cy, float from, float to, int steps) {
  std::vector<Vector2> out;
  for (int i = 0; i <= steps; ++i) {
    // Gives steps + 1 points on a circle of radius 0.5, so steps must be above zero. Going from a
    // larger to a smaller angle yields the top-to-bottom order Lathe expects.
    const float a = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
    out.emplace_back(0.5f * std::cos(a), cy + 0.5f * std::sin(a));
  }
  return out;
}

std::shared_ptr<Mesh> Grid(const std::string& name, float size, int cells, bool upright) {
  std::vector<Vector3> v;
  std::vector<Vector3> n;
  std::vector<Vector2> uv;
  std::vector<int32_t> tri;
  for (int j = 0; j <= cells; ++j) {
    for (int i = 0; i <= cells; ++i) {
      // Centres the grid on the origin: size 10 with 10 cells gives 11 points per side, from -5 to
      // 5.
      const float x = (static_cast<float>(i) / cells - 0.5f) * size;
      const float y = (static_cast<float>(j) / cells - 0.5f) * size;
      v.push_back(upright ? Vector3(x, y, 0) : Vector3(x, 0, y));
      n.push_back(upright ? Vector3(0, 0, -1) : Vector3(0, 1, 0));
      uv.emplace_back(static_cast<float>(i) / cells, static_cast<float>(j) / cells);
    }
  }
  for (int j = 0; j < cells; ++j) {
    for (int i = 0; i < cells; ++i) {
      const int32_t a = j * (cells + 1) + i, b = a + 1, c = a + cells + 1, d = c + 1;
      // The order a, c, b makes the winding agree with the normals above, +y when flat and -z when
      // upright.
      tri.insert(tri.end(), {a, c, b, b, c, d});
    }
  }
  auto m = std::make_shared<Mesh>(name);
  m->vertices(std::move(v));
  m->normals(std::move(n));
  m->uv(std::move(uv));
  m->triangles(std::move(tri));
  return m;
}

std::shared_ptr<Mesh> Cube() {
  std::vector<Vector3> v, n;
  std::vector<Vector2> uv;
  std::vector<int32_t> tri;
  const Vector3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vector3& f : axes) {
    // u must not be parallel to the face normal, or the cross product would be zero; the y faces
    // therefore use x.
    const Vector3 u = std::fabs(f.y) > 0.5f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
    const Vector3 w = Vector3::Cross(f, u);
    const auto base = static_cast<int32_t>(v.size());
    for (int k = 0; k < 4; ++k) {
      // The corners go round the face in (u, w) as (-,-), (+,-), (+,+), (-,+). Each face has its
      // own four vertices, 24 in all, so normals stay flat across the edges.
      const float su = (k == 1 || k == 2) ? 0.5f : -0.5f, sw = (k >= 2) ? 0.5f : -0.5f;
      v.push_back(f * 0.5f + u * su + w * sw);
      n.push_back(f);
      uv.emplace_back(su + 0.5f, sw + 0.5f);
    }
    tri.insert(tri.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  auto m = std::make_shared<Mesh>("Cube");
  m->vertices(std::move(v));
  m->normals(std::move(n));
  m->uv(std::move(uv));
  m->triangles(std::move(tri));
  return m;
}

}  // namespace

std::shared_ptr<Mesh> Mesh::Builtin(const std::string& name) {
  // Every request for a name gets the same object, so a change made through one pointer shows in
  // all of them; MeshFilter::mesh avoids that by copying. Unknown names return null and are not
  // stored.
  static std::map<std::string, std::shared_ptr<Mesh>> cache;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  std::shared_ptr<Mesh> m;
  const float half = Mathf::PI * 0.5f;
  if (name == "Cube") {
    m = Cube();
  } else if (name == "Sphere") {
    m = Lathe(name, Arc(0.0f, half, -half, 16));
  } else if (name == "Capsule") {
    auto top = Arc(0.5f, half, 0.0f, 8);
    auto bottom = Arc(-0.5f, 0.0f, -half, 8);
    // Both arcs meet the wall at radius 0.5, at y = 0.5 and y = -0.5, so joining the lists makes
    // Lathe span the gap with a straight side. The total height is 2.
    top.insert(top.end(), bottom.begin(), bottom.end());
    m = Lathe(name, top);
  } else if (name == "Cylinder") {
    m = Lathe(name, {{0.0f, 1.0f}, {0.5f, 1.0f}, {0.5f, -1.0f}, {0.0f, -1.0f}});
  } else if (name == "Plane") {
    m = Grid(name, 10.0f, 10, false);
  } else if (name == "Quad") {
    m = Grid(name, 1.0f, 1, true);
  } else {
    return nullptr;
  }
  cache.emplace(name, m);
  return m;
}

std::shared_ptr<Mesh> MeshFilter::mesh() {
  if (!shared_) return nullptr;
  // own_ remembers which mesh is this filter's copy. Later calls return that copy, and a replaced
  // shared_ no longer matches, so it is cloned anew.
  if (own_.lock() != shared_) {
    auto copy = std::make_shared<Mesh>(*shared_);
    copy->name(shared_->name() + " Instance");
    // Must come before the move, which empties copy. own_ holds no ownership; shared_ keeps the
    // mesh alive.
    own_ = copy;
    shared_ = std::move(copy);
  }
  return shared_;
}

void MeshFilter::OnSerialize(FieldWriter& out) const {
  if (shared_) out.Write("mesh", shared_->name());
}
void MeshFilter::OnDeserialize(const FieldReader& in) {
  std::string name;
  if (in.Read("mesh", name)) {
    // A missing field or a name Builtin does not know leaves the current mesh as it was.
    if (auto m = Mesh::Builtin(name)) shared_ = std::move(m);
  }
}

}  // namespace engine
