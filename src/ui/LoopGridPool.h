#pragma once
// The item pools of the loop-grid lists. A ResourceManager keeps one Pool per item template
// (by the template's name). A pool copies the template, hands copies out, takes them back and
// parks the free ones under its root; every pooled object carries a PoolObject marker, and a
// free object that is still active switches itself off at its next late update (so a returned
// item stays visible until then). The pool's callback hears of every object it creates.
//
// Growth: handing out the last free object first makes more (INCREMENT: one; DOUBLE: as many as
// are in use and free together). New objects are copies of the template (of the top free
// object only when the template is gone), so an item's state never leaks into new copies.
// An object returned twice is stacked and counted once.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

namespace Ext::UI::LoopGrid {

enum class PoolInflationType : int32_t { INCREMENT = 0, DOUBLE = 1 };

class PoolObject : public engine::Behaviour {
 public:
  std::string poolName;
  bool isPooled = false;
  void LateUpdate() override;
};

class Pool {
 public:
  using OnInstance = std::function<void(engine::GameObject*)>;

  Pool(std::string poolName, engine::GameObject* poolObjectPrefab, engine::GameObject* rootPoolObj,
       int32_t initialCount, PoolInflationType type, OnInstance onInstance);

  engine::GameObject* NextAvailableObject(bool autoActive);
  void ReturnObjectToPool(PoolObject* po);
  // Destroys the free objects; objects in use stay.
  void Release();

  const std::string& poolName() const { return poolName_; }
  int32_t objectsInUse() const { return objectsInUse_; }
  int32_t availableCount() const { return static_cast<int32_t>(availableObjStack_.size()); }
  float lastUsedTime() const { return lastUsedTime_; }

 private:
  void AddObjectToPool(PoolObject* po);
  // Makes n objects; false when there is nothing to copy.
  bool PopulatePool(int32_t n);
  PoolObject* MakeCopy(engine::GameObject* original);

  std::vector<engine::Handle<PoolObject>> availableObjStack_;
  engine::Handle<engine::GameObject> rootPoolObj_;
  engine::Handle<engine::GameObject> template_;
  float lastUsedTime_ = 0.0f;
  PoolInflationType inflationType_ = PoolInflationType::INCREMENT;
  std::string poolName_;
  int32_t objectsInUse_ = 0;
  OnInstance onInstance_;
};

class ResourceManager {
 public:
  void InitPool(engine::GameObject* root, engine::GameObject* poolObjectPrefab, int32_t size,
                Pool::OnInstance onInstance, PoolInflationType type = PoolInflationType::INCREMENT);
  engine::GameObject* GetObjectFromPool(engine::GameObject* root, engine::GameObject* poolObjectPrefab,
                                        const Pool::OnInstance& onInstance, bool autoActive = true,
                                        int32_t autoCreate = 0);
  void ReturnObjectToPool(engine::GameObject* go);
  void ReturnTransformToPool(engine::Transform* t);
  void Release();

  Pool* GetPool(const std::string& name);
  size_t poolCount() const { return poolDict_.size(); }

 private:
  std::map<std::string, std::unique_ptr<Pool>, std::less<>> poolDict_;
};

}  // namespace Ext::UI::LoopGrid

namespace Ext::UI::LoopGrid {
ENGINE_COMPONENT(PoolObject)
}
