// GameUtil's ground probes, the afterimage baker and the animation-event receiver.
#include <memory>

#include "platform/engine/Collider.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Material.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Shader.h"
#include "platform/engine/Transform.h"
#include "world/GameUtil.h"

namespace {

// The no-position sentinel the table pieces and the movement code share.
const engine::Vector3 kNoPosition{-10000.0f, -10000.0f, -10000.0f};

// The point a downward probe at (p.x, p.z) hits on the layer `name`, or the sentinel.
engine::Vector3 Probe(const engine::Vector3& p, const char* name) {
  const int32_t layer = engine::LayerMask::NameToLayer(name);
  if (layer < 0) return kNoPosition;
  engine::RaycastHit hit;
  const engine::Vector3 origin(p.x, GameUtil::kGroundRayHeight, p.z);
  if (!engine::Physics::Raycast(origin, engine::Vector3(0, -1, 0), hit, GameUtil::kGroundRayLength, 1 << layer)) {
    return kNoPosition;
  }
  const engine::GameObject* go = hit.collider != nullptr ? hit.collider->gameObject() : nullptr;
  return go != nullptr && go->layer() == layer ? hit.point : kNoPosition;
}

bool IsNoPosition(const engine::Vector3& v) { return v.x <= -9999.0f && v.y <= -9999.0f && v.z <= -9999.0f; }

}  // namespace

engine::Vector3 GameUtil::GetGroundMask(const engine::Vector3& p) { return Probe(p, "GroundMask"); }

engine::Vector3 GameUtil::GetGround(const engine::Vector3& p) {
  if (IsNoPosition(GetGroundMask(p))) return kNoPosition;
  return Probe(p, "Ground");
}

engine::Vector3 GameUtil::GetSamplePoint2(const engine::Vector3& origin, const engine::Vector3& dir, float len) {
  // Halving from any finite length reaches 0.01 within a few dozen steps; a length that is
  // not a number or infinite has no point to try.
  while (len >= 0.01f && len < 1e30f) {
    const engine::Vector3 g = GetGroundMask(origin + dir * len);
    if (!IsNoPosition(g)) return g;
    len *= 0.5f;
  }
  return origin;
}

engine::GameObject* GameUtil::meshBaker(engine::SkinnedMeshRenderer* render) {
  if (render == nullptr || render->destroyed()) return nullptr;
  auto* go = engine::GameObject::Create("Baker");
  if (const engine::Transform* t = render->transform()) {
    go->transform()->SetPositionAndRotation(t->position(), t->rotation());
    go->transform()->localScale(t->lossyScale());
  }
  auto* filter = go->AddComponent<engine::MeshFilter>();
  auto* renderer = go->AddComponent<engine::MeshRenderer>();
  auto mesh = std::make_shared<engine::Mesh>();
  mesh->name("Baker");
  render->BakeMesh(mesh.get());
  filter->sharedMesh(mesh);
  auto mat = std::make_shared<engine::Material>(engine::Shader::Find(kShadowShader));
  if (engine::Material* own = render->sharedMaterial()) mat->SetTexture("_MainTex", own->GetSharedTexture("_MainTex"));
  mat->SetColor("_Color1", engine::Color(1.0f, 0.0f, 0.0f, 1.0f));
  mat->SetColor("_Color2", engine::Color(1.0f, 0.92156863f, 0.015686275f, 1.0f));
  renderer->sharedMaterial(mat);
  go->AddComponent("RoleFade");
  return go;
}

void GameUtil::AddActionFrameEvent(engine::GameObject* go) {
  if (go == nullptr || go->destroyed()) return;
  if (go->GetComponent("ActionFrameEvent") == nullptr) go->AddComponent("ActionFrameEvent");
}
