/*
 * Turns a template object into a stock of reusable copies, found through a map keyed by the
 * template's name. A take runs from GetObjectFromPool to NextAvailableObject, which tops up the
 * stock through PopulatePool and MakeCopy. A return finds its pool by the poolName that MakeCopy
 * stamped on the marker. The isPooled flag and the stack must change together, which
 * AddObjectToPool and NextAvailableObject see to.
 */
#include "ui/LoopGridPool.h"

#include <algorithm>

#include "platform/engine/Debug.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

namespace Ext::UI::LoopGrid {

using engine::GameObject;

void PoolObject::LateUpdate() {
  if (isPooled && gameObject()->activeSelf()) gameObject()->SetActive(false);
}

// The first copy comes on top of the initial count: a count of 5 leaves 6 free objects, a count of
// 0 leaves 2. Without a prefab the pool stays empty.
Pool::Pool(std::string poolName, GameObject* poolObjectPrefab, GameObject* rootPoolObj, int32_t initialCount,
           PoolInflationType type, OnInstance onInstance)
    : rootPoolObj_(rootPoolObj),
      template_(poolObjectPrefab),
      lastUsedTime_(engine::Time::time()),
      inflationType_(type),
      poolName_(std::move(poolName)),
      onInstance_(std::move(onInstance)) {
  if (poolObjectPrefab == nullptr) return;
  PoolObject* first = MakeCopy(poolObjectPrefab);
  if (first == nullptr) return;
  AddObjectToPool(first);
  PopulatePool(std::max(initialCount, 1));
}

// The marker gets its pool name before the callback runs, so the callback sees a marked copy. The
// callback may destroy that copy, hence the second life check.
PoolObject* Pool::MakeCopy(GameObject* original) {
  if (!engine::IsAlive(original)) return nullptr;
  GameObject* copy = engine::Object::Instantiate(original);
  if (copy == nullptr) return nullptr;
  auto* po = copy->GetComponent<PoolObject>();
  if (po == nullptr) po = copy->AddComponent<PoolObject>();
  po->poolName = poolName_;
  if (onInstance_) onInstance_(copy);
  return engine::IsAlive(po) ? po : nullptr;
}

bool Pool::PopulatePool(int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    // The source is looked up on each pass because the template may be destroyed between copies.
    // Objects made before a failure stay in the pool.
    GameObject* source = template_.get();
    if (source == nullptr && !availableObjStack_.empty()) {
      PoolObject* top = availableObjStack_.back().get();
      source = top != nullptr ? top->gameObject() : nullptr;
    }
    PoolObject* po = MakeCopy(source);
    if (po == nullptr) return false;
    AddObjectToPool(po);
  }
  return true;
}

void Pool::AddObjectToPool(PoolObject* po) {
  GameObject* go = po->gameObject();
  if (go->name() != poolName_) go->name(poolName_);
  availableObjStack_.emplace_back(po);
  po->isPooled = true;
  if (GameObject* root = rootPoolObj_.get()) go->transform()->SetParent(root->transform(), false);
}

GameObject* Pool::NextAvailableObject(bool autoActive) {
  lastUsedTime_ = engine::Time::time();
  // Dead handles go first, since the free count below steers the growth and the top entry is
  // dereferenced.
  std::erase_if(availableObjStack_, [](const engine::Handle<PoolObject>& h) { return !h; });
  while (availableObjStack_.size() <= 1) {
    int32_t n = 1;
    if (inflationType_ == PoolInflationType::DOUBLE) {
      n = std::max(objectsInUse_, 0) + static_cast<int32_t>(availableObjStack_.size());
      // With nothing in use and nothing free, n is 0, and PopulatePool(0) would succeed without
      // end. With 3 in use and 1 free, n is 4, so 5 are free before the take.
      if (n < 1) return nullptr;
    }
    if (!PopulatePool(n)) break;
  }
  if (availableObjStack_.empty()) return nullptr;
  PoolObject* po = availableObjStack_.back().get();
  availableObjStack_.pop_back();
  ++objectsInUse_;
  po->isPooled = false;
  GameObject* go = po->gameObject();
  if (autoActive) go->SetActive(true);
  return go;
}

void Pool::ReturnObjectToPool(PoolObject* po) {
  if (po == nullptr) return;
  if (po->poolName != poolName_) {
    engine::Debug::LogError("Trying to add object to incorrect pool " + po->poolName + " " + poolName_);
    return;
  }
  // A second return of a free object changes nothing.
  if (po->isPooled) return;
  if (objectsInUse_ > 0) --objectsInUse_;
  AddObjectToPool(po);
}

void Pool::Release() {
  while (!availableObjStack_.empty()) {
    PoolObject* po = availableObjStack_.back().get();
    availableObjStack_.pop_back();
    if (po != nullptr) engine::Object::Destroy(po->gameObject());
  }
}

// An existing pool of that name wins: the new prefab, size and callback are then ignored.
void ResourceManager::InitPool(GameObject* root, GameObject* poolObjectPrefab, int32_t size,
                               Pool::OnInstance onInstance, PoolInflationType type) {
  if (poolObjectPrefab == nullptr) return;
  const std::string& name = poolObjectPrefab->name();
  if (poolDict_.find(name) != poolDict_.end()) return;
  poolDict_.emplace(name, std::make_unique<Pool>(name, poolObjectPrefab, root, size, type, std::move(onInstance)));
}

// autoCreate is both switch and size: below 1 a missing pool gives null, while 5 builds a pool
// with 6 free objects before the take.
GameObject* ResourceManager::GetObjectFromPool(GameObject* root, GameObject* poolObjectPrefab,
                                               const Pool::OnInstance& onInstance, bool autoActive,
                                               int32_t autoCreate) {
  if (poolObjectPrefab == nullptr) return nullptr;
  auto it = poolDict_.find(poolObjectPrefab->name());
  if (it == poolDict_.end() && autoCreate >= 1) {
    InitPool(root, poolObjectPrefab, autoCreate, onInstance, PoolInflationType::INCREMENT);
    it = poolDict_.find(poolObjectPrefab->name());
  }
  if (it == poolDict_.end()) return nullptr;
  return it->second->NextAvailableObject(autoActive);
}

void ResourceManager::ReturnObjectToPool(GameObject* go) {
  if (!engine::IsAlive(go)) return;
  auto* po = go->GetComponent<PoolObject>();
  if (po == nullptr) return;
  auto it = poolDict_.find(po->poolName);
  if (it == poolDict_.end()) return;
  it->second->ReturnObjectToPool(po);
}

// Switches the object off at once instead of at its late update. An object that no pool accepts is
// left inactive and without a parent.
void ResourceManager::ReturnTransformToPool(engine::Transform* t) {
  if (!engine::IsAlive(t)) return;
  t->gameObject()->SetActive(false);
  t->SetParent(nullptr, false);
  ReturnObjectToPool(t->gameObject());
}

// Objects in use survive, and a later return of one is ignored unless a pool of its name exists
// again.
void ResourceManager::Release() {
  for (auto& [name, pool] : poolDict_) pool->Release();
  poolDict_.clear();
}

Pool* ResourceManager::GetPool(const std::string& name) {
  auto it = poolDict_.find(name);
  return it == poolDict_.end() ? nullptr : it->second.get();
}

}  // namespace Ext::UI::LoopGrid
