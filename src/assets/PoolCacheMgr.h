#pragma once
// PoolCacheMgr: the registry of pools by resource id. It parks every pool's objects under the
// persistent root object "_PoolMgr" at (0, 0, 100000), disposes UseTime pools that have not
// spawned for their live time (checked on the timer service's minute beat), disposes Level
// pools after each scene load, and takes instances back to their pools.
//
// The static operations do nothing (or answer false or null) while there is no registry.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/BasePool.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Lifetime.h"

namespace KivBundle {

class PoolCacheMgr {
 public:
  static constexpr const char* Tag = "_PoolMgr";

  static void initilize();
  static PoolCacheMgr* Instance();
  // The registry when there is one; never creates it.
  static PoolCacheMgr* Current();
  static void Release();

  static engine::Transform* PoolRoot();
  static void AddPool(std::shared_ptr<BasePool> pool);
  // Lower-case the id first.
  static bool HasPool(const std::string& resName);
  static engine::GameObject* GetObject(const std::string& resName);
  // The id as given (callers lower-case it).
  static std::shared_ptr<engine::Object> GetAsset(const std::string& resName, const std::string& assetId);
  static void DestroyPool(const std::string& resName);
  static void Recycle(engine::GameObject* obj);
  static void OnLoadLevel();

  engine::Transform* Root() const { return _PoolRoot.get(); }
  // False when refused: an empty id or one already registered (an error is logged).
  bool addPool(std::shared_ptr<BasePool> pool);
  bool hasPool(const std::string& name) const;
  engine::GameObject* getObject(const std::string& name);
  std::shared_ptr<engine::Object> getAsset(const std::string& name, const std::string& assetId);
  void recycle(engine::GameObject* obj);
  void destroyPool(const std::string& name);
  void onLoadLevel();
  // The sweep timer's callback.
  void CheckPool(int32_t id, int32_t time);
  void CheckTimePool();
  void Dispose();

  // Diagnostics and tests.
  std::shared_ptr<BasePool> pool(const std::string& name) const;
  int32_t poolCount() const { return static_cast<int32_t>(_PoolLst.size()); }
  int32_t timeId() const { return _timeId; }
  int32_t checkTime() const { return _checkTime; }

  ~PoolCacheMgr();

 private:
  PoolCacheMgr();
  void disposeCollected();

  static std::unique_ptr<PoolCacheMgr> _instance;
  static bool _IsInit;
  engine::Handle<engine::Transform> _PoolRoot;
  int32_t _timeId = -1;
  int32_t _checkTime = 1;
  std::map<std::string, std::shared_ptr<BasePool>> _PoolLst;
  std::vector<std::string> removeList;
  // The sweep timer's handler does nothing once this ends.
  engine::Lifetime _life;
};

}  // namespace KivBundle
