// GameObject::CreatePrimitive: the built-in shapes with their mesh, renderer and collider.
#include "platform/engine/Collider.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/Renderer.h"

namespace engine {
namespace {

// The name does double duty in CreatePrimitive: it labels the new object and is the key passed to
// Mesh::Builtin, so renaming a shape here also changes which mesh is asked for.
const char* PrimitiveName(PrimitiveType t) {
  switch (t) {
    case PrimitiveType::Sphere: return "Sphere";
    case PrimitiveType::Capsule: return "Capsule";
    case PrimitiveType::Cylinder: return "Cylinder";
    case PrimitiveType::Cube: return "Cube";
    case PrimitiveType::Plane: return "Plane";
    case PrimitiveType::Quad: return "Quad";
  }
  return "Cube";
}

std::shared_ptr<Material> DefaultMaterial() {
  // Built on the first call and kept from then on; later calls hand out the same instance.
  static std::shared_ptr<Material> m = std::make_shared<Material>("Standard", "Default-Material");
  return m;
}

}  // namespace

GameObject* GameObject::CreatePrimitive(PrimitiveType type) {
  const char* name = PrimitiveName(type);
  GameObject* go = Create(name);
  go->AddComponent<MeshFilter>()->sharedMesh(Mesh::Builtin(name));
  go->AddComponent<MeshRenderer>()->sharedMaterial(DefaultMaterial());
  // Capsule and cylinder share one collider type; plane and quad leave here with a mesh and a
  // renderer but no collider.
  switch (type) {
    case PrimitiveType::Sphere: go->AddComponent<SphereCollider>(); break;
    case PrimitiveType::Capsule:
    case PrimitiveType::Cylinder: go->AddComponent<CapsuleCollider>(); break;
    case PrimitiveType::Cube: go->AddComponent<BoxCollider>(); break;
    case PrimitiveType::Plane:
    case PrimitiveType::Quad: break;
  }
  return go;
}

}  // namespace engine
