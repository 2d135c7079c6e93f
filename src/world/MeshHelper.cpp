/*
 * Builds flat meshes in the XZ plane, a fan-shaped sector and a rectangle, and can put either on a
 * new object with its own material. DrawSector and DrawRect build the mesh through their Mesh
 * counterparts and hand it to MeshObject. GetYAxisMatrix supplies the turns that place the
 * sector's rim points. No state is kept between calls.
 */
#include "world/MeshHelper.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/Mathf.h"
#include "platform/engine/Renderer.h"

namespace {

engine::GameObject* MeshObject(std::shared_ptr<engine::Mesh> mesh, std::shared_ptr<engine::Shader> shader) {
  engine::GameObject* go = engine::GameObject::Create("sector");
  go->AddComponent<engine::MeshFilter>()->sharedMesh(std::move(mesh));
  auto* r = go->AddComponent<engine::MeshRenderer>();
  r->sharedMaterial(shader ? std::make_shared<engine::Material>(std::move(shader))
                           : std::make_shared<engine::Material>(std::string("Diffuse")));
  return go;
}

}  // namespace

engine::GameObject* MeshHelper::DrawSector(int32_t angle, float radius, std::shared_ptr<engine::Shader> shader) {
  return MeshObject(DrawSectorMesh(angle, radius), std::move(shader));
}

engine::GameObject* MeshHelper::DrawRect(float width, float height, std::shared_ptr<engine::Shader> shader) {
  return MeshObject(DrawRectMesh(width, height), std::move(shader));
}

// Positive angles turn forward towards right: at 90 degrees (0, 0, 1) becomes (1, 0, 0).
engine::Matrix4x4 MeshHelper::GetYAxisMatrix(float angle) {
  const float rad = angle * engine::Mathf::Deg2Rad;
  const float c = std::cos(rad);
  const float s = std::sin(rad);
  engine::Matrix4x4 m;
  m(0, 0) = c;
  m(0, 2) = s;
  m(2, 0) = -s;
  m(2, 2) = c;
  m(1, 1) = 1.0f;
  m(3, 3) = 1.0f;
  return m;
}

std::shared_ptr<engine::Mesh> MeshHelper::DrawSectorMesh(int32_t angle, float radius) {
  // The clamp comes before any size is worked out, as the vertex and index counts both follow from
  // angle.
  if (angle < 0) angle = 0;
  if (angle > kMaxSectorAngle) {
    engine::Debug::LogWarning("sector angle " + std::to_string(angle) + " drawn as " + std::to_string(kMaxSectorAngle));
    angle = kMaxSectorAngle;
  }
  // One centre and angle + 1 rim points: 90 degrees gives 92 vertices and 90 triangles.
  const int32_t n = angle + 2;
  std::vector<engine::Vector3> vertices(static_cast<size_t>(n));
  vertices[0] = engine::Vector3(0.0f, 0.0f, 0.0f);
  const engine::Matrix4x4 step = GetYAxisMatrix(1.0f);
  // The halving is done in integers and drops the fraction, so an angle of 45 starts at -22 and
  // ends at +23.
  engine::Vector3 p = GetYAxisMatrix(static_cast<float>(-angle / 2)).MultiplyPoint(engine::Vector3(0.0f, 0.0f, radius));
  for (int32_t k = 1; k < n; ++k) {
    vertices[static_cast<size_t>(k)] = p;
    // Each rim point is the previous one turned by a degree, so sine and cosine are computed just
    // for the two matrices.
    p = step.MultiplyPoint(p);
  }
  std::vector<int32_t> triangles;
  triangles.reserve(static_cast<size_t>(angle) * 3);
  // The last triangle uses index angle + 1, which is n - 1, the final rim point.
  for (int32_t k = 0; k < angle; ++k) {
    triangles.push_back(0);
    triangles.push_back(k + 1);
    triangles.push_back(k + 2);
  }
  // The rim's UVs: down the right edge for its first half, then along the bottom. With fewer
  // than two rim points between the ends there is no half to divide by, and they sit at (1, 0).
  std::vector<engine::Vector2> uv(static_cast<size_t>(n));
  // Rim points between the two ends, then half of them. For 90 degrees t is 89 and h is 44: v from
  // 0 to 43 runs down the right edge, v = 44 sits at the corner (1, 0), and v = 88 reaches (0, 0).
  const int32_t t = n - 3;
  const int32_t h = t / 2;
  uv[0] = engine::Vector2(0.0f, 1.0f);
  uv[1] = engine::Vector2(1.0f, 1.0f);
  for (int32_t j = 2; j <= n - 2; ++j) {
    const int32_t v = j - 2;
    const float hf = static_cast<float>(h);
    if (v < h)
      uv[static_cast<size_t>(j)] = engine::Vector2(1.0f, 1.0f - static_cast<float>(v) / hf);
    else
      uv[static_cast<size_t>(j)] = engine::Vector2(h > 0 ? 1.0f - static_cast<float>(v - h) / hf : 1.0f, 0.0f);
  }
  // Written last on purpose of order: at angle 0 this is the same element as uv[1] and replaces
  // it.
  uv[static_cast<size_t>(n - 1)] = engine::Vector2(0.0f, 0.0f);

  auto mesh = std::make_shared<engine::Mesh>("sector");
  mesh->vertices(std::move(vertices));
  mesh->uv(std::move(uv));
  mesh->triangles(std::move(triangles));
  mesh->RecalculateBounds();
  return mesh;
}

std::shared_ptr<engine::Mesh> MeshHelper::DrawRectMesh(float width, float height) {
  // The rectangle is centred on x but starts at z = 0 and extends forward by height.
  const float w = width / 2.0f;
  auto mesh = std::make_shared<engine::Mesh>("rect");
  mesh->vertices({{-w, 0.0f, 0.0f}, {w, 0.0f, 0.0f}, {w, 0.0f, height}, {-w, 0.0f, height}});
  mesh->uv({{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}});
  // Both triangles share the diagonal 0-2 and wind the same way as the sector's fan.
  mesh->triangles({0, 2, 1, 3, 2, 0});
  mesh->RecalculateBounds();
  return mesh;
}
