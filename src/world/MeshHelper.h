#pragma once
// MeshHelper: flat sector and rectangle meshes in the horizontal plane, for ranges and areas
// drawn on the ground; ChangeMainShaderHelper: two shader switches that do nothing.
#include <cstdint>
#include <memory>

#include "platform/engine/GameObject.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/Shader.h"

class MeshHelper {
 public:
  // The largest sector angle (a full turn); larger angles are drawn as this one.
  static constexpr int32_t kMaxSectorAngle = 360;

  // A new object "sector" with a mesh filter holding DrawSectorMesh(angle, radius) and a mesh
  // renderer with a new material of `shader` (of "Diffuse" without one).
  static engine::GameObject* DrawSector(int32_t angle, float radius, std::shared_ptr<engine::Shader> shader = nullptr);
  // The same with DrawRectMesh(width, height); the object is also named "sector".
  static engine::GameObject* DrawRect(float width, float height, std::shared_ptr<engine::Shader> shader = nullptr);

  // The centre, then angle + 1 rim points one degree apart from -angle/2 to +angle/2 about the
  // forward axis; a fan of `angle` triangles. The rim's UVs run down the right edge and along
  // the bottom. A negative angle reads as 0 (no triangles).
  static std::shared_ptr<engine::Mesh> DrawSectorMesh(int32_t angle, float radius);
  // (-w/2, 0, 0), (w/2, 0, 0), (w/2, 0, h), (-w/2, 0, h) with two triangles.
  static std::shared_ptr<engine::Mesh> DrawRectMesh(float width, float height);

  // The rotation about the up axis by `angle` degrees (an affine matrix: m33 is 1).
  static engine::Matrix4x4 GetYAxisMatrix(float angle);
};

class ChangeMainShaderHelper {
 public:
  static void changeToMain(engine::GameObject* obj) { (void)obj; }
  static void changeToNormal(engine::GameObject* obj) { (void)obj; }
};
