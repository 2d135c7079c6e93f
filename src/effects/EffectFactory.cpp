#include "effects/EffectFactory.h"

#include <string>
#include <vector>

#include "effects/EffectData.h"
#include "effects/LineEffect.h"
#include "effects/PathEffect.h"
#include "effects/PickUpEffect.h"
#include "effects/RevolutionEffect.h"
#include "effects/SimpleEffect.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

namespace {

constexpr int32_t kKinds = 5;

// A pooled object and the frame it was parked in.
template <typename T>
struct Parked {
  engine::Handle<T> item;
  int32_t frame = 0;
};

struct HolderPool {
  std::vector<Parked<SimpleEffect>> parked[kKinds];
  std::vector<Parked<engine::GameObject>> empties;
  engine::Handle<engine::GameObject> root;
};

HolderPool& Pool() {
  static HolderPool* pool = new HolderPool();  // outlives every scene; entries read null once gone
  return *pool;
}

int32_t KindOf(int32_t etype) {
  switch (etype) {
    case EffectType::Path: return 1;
    case EffectType::pickUp: return 2;
    case EffectType::Line: return 3;
    case EffectType::Revolution: return 4;
    default: return 0;
  }
}

bool Usable(engine::GameObject* go) { return engine::IsAlive(go) && !go->isDestroying(); }
bool Usable(SimpleEffect* e) { return e != nullptr && Usable(e->gameObject()); }

// Out of the pool: a root at the origin, unrotated, unscaled, active, on layer 0.
void TakeOut(engine::GameObject* go) {
  engine::Transform* t = go->transform();
  t->SetParent(nullptr, false);
  t->localPosition(engine::Vector3::zero());
  t->localRotation(engine::Quaternion::identity());
  t->localScale(engine::Vector3::one());
  go->layer(0);
  if (!go->activeSelf()) go->SetActive(true);
}

// Into the pool; false when the object cannot move (its tree is being torn down). Whatever
// else sits on it went with it when such objects were destroyed; it still does.
bool PutAway(engine::GameObject* go, engine::Transform* root) {
  engine::Transform* t = go->transform();
  for (int32_t i = t->childCount() - 1; i >= 0; --i) {
    if (engine::Transform* c = t->GetChild(i)) engine::Object::Destroy(c->gameObject());
  }
  t->SetParent(root, false);
  return t->parent() == root;
}

engine::Transform* PoolRoot() {
  HolderPool& pool = Pool();
  engine::GameObject* root = pool.root.get();
  if (root == nullptr || root->isDestroying()) {
    root = engine::GameObject::Create(EffectFactory::kPoolRootName);
    root->SetActive(false);
    pool.root = root;
  }
  return root->transform();
}

// The first parked entry still alive and not parked in this frame, out of the list; entries
// whose object is gone are dropped on the way. Null when there is none.
template <typename T>
T* TakeParked(std::vector<Parked<T>>& list) {
  const int32_t frame = engine::Time::frameCount();
  for (size_t i = 0; i < list.size();) {
    T* item = list[i].item.get();
    if (Usable(item) && list[i].frame == frame) {
      ++i;
      continue;
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    if (Usable(item)) return item;
  }
  return nullptr;
}

SimpleEffect* NewHolder(int32_t eid, int32_t kind) {
  auto* go = engine::GameObject::Create(std::to_string(eid));
  SimpleEffect* e = nullptr;
  switch (kind) {
    case 1: e = go->AddComponent<PathEffect>(); break;
    case 2: e = go->AddComponent<PickUpEffect>(); break;
    case 3: e = go->AddComponent<LineEffect>(); break;
    case 4: e = go->AddComponent<RevolutionEffect>(); break;
    default: e = go->AddComponent<SimpleEffect>(); break;
  }
  if (e != nullptr) e->holderKind(kind);
  return e;
}

}  // namespace

SimpleEffect* EffectFactory::Create(int32_t eid, int32_t etype) {
  const int32_t kind = KindOf(etype);
  SimpleEffect* e = TakeParked(Pool().parked[kind]);
  if (e == nullptr) return NewHolder(eid, kind);
  engine::GameObject* go = e->gameObject();
  TakeOut(go);
  if (!e->enabled()) e->enabled(true);
  go->name(std::to_string(eid));
  e->resetRun();
  return e;
}

void EffectFactory::Park(SimpleEffect* effect) {
  if (!Usable(effect) || effect->holderKind() < 0 || effect->holderKind() >= kKinds) return;
  engine::GameObject* go = effect->gameObject();
  if (!PutAway(go, PoolRoot())) {
    engine::Object::Destroy(go);
    return;
  }
  Pool().parked[effect->holderKind()].push_back({engine::Handle<SimpleEffect>(effect), engine::Time::frameCount()});
}

engine::GameObject* EffectFactory::EmptyObject() {
  engine::GameObject* go = TakeParked(Pool().empties);
  if (go == nullptr) return engine::GameObject::Create();
  TakeOut(go);
  go->name("New Game Object");
  return go;
}

void EffectFactory::ParkEmpty(engine::GameObject* obj) {
  if (!Usable(obj)) return;
  if (!PutAway(obj, PoolRoot())) {
    engine::Object::Destroy(obj);
    return;
  }
  Pool().empties.push_back({engine::Handle<engine::GameObject>(obj), engine::Time::frameCount()});
}

int32_t EffectFactory::ParkedCount() {
  int32_t n = 0;
  for (auto& list : Pool().parked) {
    for (auto& p : list) {
      if (Usable(p.item.get())) ++n;
    }
  }
  return n;
}

void EffectFactory::Clear() {
  HolderPool& pool = Pool();
  for (auto& list : pool.parked) list.clear();
  pool.empties.clear();
  if (engine::GameObject* root = pool.root.get()) engine::Object::Destroy(root);
  pool.root.reset();
}
