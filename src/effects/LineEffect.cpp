/*
 * Shows a beam between two actors by stretching and turning one mesh. onRoleSpawned puts the mesh
 * on the arrived object; after that Update places the holder at the caster's anchor, then scales
 * the object and aims it. _dist carries the length from one frame to the next and _linked latches
 * when growth ends, so resetRun clears both before another run.
 */
#include "effects/LineEffect.h"

#include "core/LayerHelper.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

using engine::Vector2;
using engine::Vector3;

std::shared_ptr<engine::Mesh> LineEffect::BuildMesh(float thickness) {
  // The default thickness of 4 gives w = 0.25, so each quad is 0.5 wide; a larger value gives a
  // thinner beam.
  const float w = 1.0f / thickness;
  auto mesh = std::make_shared<engine::Mesh>();
  mesh->vertices({{-w, 0, 1}, {-w, 0, 0}, {w, 0, 0}, {w, 0, 1}, {0, -w, 1}, {0, -w, 0}, {0, w, 0}, {0, w, 1}});
  mesh->uv({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}});
  mesh->triangles({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7});
  mesh->normals(std::vector<Vector3>(8, Vector3(0, 0, 1)));
  mesh->RecalculateBounds();
  return mesh;
}

void LineEffect::onRoleSpawned(const std::string& url, bool /*ok*/, engine::GameObject* obj) {
  if (!acceptArrival(url, obj)) return;
  _scaler = 1.0f;
  attachSelf();
  playEffect();
  // If the effect is destroyed by this point, the sound, the mesh and onBegin are skipped.
  if (isDestroy) return;
  playAudio();
  auto* filter = obj->GetComponent<engine::MeshFilter>();
  if (filter == nullptr) filter = obj->AddComponent<engine::MeshFilter>();
  filter->mesh(BuildMesh(_thickness));
  _scale = Vector3(1.0f, 1.0f, 1.0f);
  if (isCG) SetLayerRecursively(obj, LayerHelper::Default);
  if (onBegin) onBegin(id);
}

void LineEffect::resetRun() {
  SimpleEffect::resetRun();
  _scale = Vector3(1.0f, 1.0f, 1.0f);
  _dist = 0.0f;
  _thickness = 4.0f;
  _linked = false;
}

Vector3 LineEffect::CasterPosiiton() {
  IEffectActor* a = _caster.get();
  engine::Transform* t = a != nullptr ? a->Transform() : nullptr;
  if (t == nullptr) return Vector3::zero();
  return t->position() + Vector3::up() * a->BeamLift();
}

Vector3 LineEffect::TargetPosition() {
  IEffectActor* a = _target.get();
  engine::Transform* t = a != nullptr ? a->Transform() : nullptr;
  if (t == nullptr) return Vector3::zero();
  return t->position() + Vector3::up() * a->BeamLift();
}

void LineEffect::Update() {
  engine::GameObject* e = _effectGameObj.get();
  IEffectActor* caster = _caster.get();
  IEffectActor* target = _target.get();
  if (e == nullptr || caster == nullptr || target == nullptr) return;
  if (caster->Transform() == nullptr || target->Transform() == nullptr) return;
  const Vector3 from = CasterPosiiton();
  const Vector3 to = TargetPosition();
  const float d = Vector3::Distance(from, to);
  transform()->position(from);
  float length = d;
  // At distance 10 and a 0.02 s frame the beam gains 0.2, so it needs about 50 frames. Once _dist
  // is no longer below d, _linked stays set and the length is d itself, even if the actors move
  // apart.
  if (d > _dist && !_linked) {
    length = _dist + d * engine::Time::deltaTime();
  } else {
    _linked = true;
  }
  _scale.z = length;
  _dist = length;
  e->transform()->localScale(_scale);
  e->transform()->LookAt(to);
}
