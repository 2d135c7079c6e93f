/*
 * Copies the material lists of a model's eligible renderers and later gives each surviving
 * renderer copies of those copies. The snapshot therefore shares no material object with a
 * renderer, and one snapshot can be restored repeatedly. Renderers are held through handles, so
 * one destroyed in between is passed over.
 */
#include "effects/RenderCacheHelper.h"

#include "core/LayerHelper.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ParticleSystem.h"

namespace {
std::vector<std::shared_ptr<engine::Material>> Copies(const std::vector<std::shared_ptr<engine::Material>>& list) {
  std::vector<std::shared_ptr<engine::Material>> out;
  out.reserve(list.size());
  for (const auto& m : list) {
    // A null slot stays null so that later materials keep their index: {A, null, B} gives {copy of
    // A, null, copy of B}.
    if (!m) {
      out.push_back(nullptr);
      continue;
    }
    auto copy = std::make_shared<engine::Material>(*m);
    copy->name(m->name());
    out.push_back(std::move(copy));
  }
  return out;
}
}  // namespace

bool RenderCacheHelper::Eligible(const engine::Renderer* renderer) {
  if (renderer == nullptr || renderer->destroyed()) return false;
  const engine::GameObject* go = renderer->gameObject();
  if (go == nullptr || !go->activeInHierarchy()) return false;
  const int32_t layer = go->layer();
  if (layer == LayerHelper::TransparentFX || layer == LayerHelper::Title) return false;
  return dynamic_cast<const engine::ParticleSystemRenderer*>(renderer) == nullptr;
}

RenderCacheHelper::Cache RenderCacheHelper::getCache(engine::Transform* transform) {
  Cache cache;
  if (transform == nullptr || transform->destroyed()) return cache;
  engine::GameObject* root = transform->gameObject();
  if (root == nullptr) return cache;
  for (engine::Renderer* r : root->GetComponentsInChildren<engine::Renderer>(false)) {
    if (!Eligible(r)) continue;
    cache.push_back({engine::Handle<engine::Renderer>(r), Copies(r->materials())});
  }
  return cache;
}

void RenderCacheHelper::revertRender(const Cache& materials) {
  for (const Entry& e : materials) {
    if (engine::Renderer* r = e.renderer.get()) r->sharedMaterials(Copies(e.materials));
  }
}

const RenderCacheHelper::Entry* RenderCacheHelper::Find(const Cache& cache, const engine::Renderer* renderer) {
  for (const Entry& e : cache) {
    // The handle of a destroyed renderer reads null too, so without the second test a null
    // argument would match a dead entry.
    if (e.renderer.get() == renderer && renderer != nullptr) return &e;
  }
  return nullptr;
}
