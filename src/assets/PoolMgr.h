#pragma once
// PoolMgr: the one static facade through which the system gets spawned objects and pooled
// assets. A request names a bundle by resource id, how long its pool lives (PoolType) and what
// the pool serves (PoolUseType). An existing pool serves the request before it returns;
// otherwise the request joins the pending load of that id (PoolTask.h).
//
// Object requests (use types None to Effect) receive an instance of the bundle's template;
// asset requests (Atlas, Audio) the named sprite or clip. The create-pool forms only make sure
// the pool exists and receive no instance or asset. A request before start-up, after quit, or
// in the form that its use type does not serve, is answered at once as a failure. A use type
// outside the enumeration throws std::invalid_argument.
//
// Instances go back with PoolMgr::Destroy, never by destroying them: an object that did not
// come from a live pool is destroyed 0.3 s later.
#include <cstdint>
#include <functional>
#include <string>

#include "assets/PoolTypes.h"

namespace KivBundle {

class PoolMgr {
 public:
  // Creates the pool registry and the task manager (each once), then starts the asset system,
  // which reads the bundle manifest and reports to `onComplete`.
  static void initilizeAsyc(const std::string& rootPath, const std::string& mainfestPath,
                            std::function<void(bool)> onComplete);

  static void Create(const std::string& resId, PoolObjectCallback handle, bool isBuildIn, PoolType type,
                     PoolUseType putype, int32_t userInterval, int32_t poolCount);
  static void CreatePool(const std::string& resId, PoolObjectCallback handle, bool isBuildIn, PoolType type,
                         PoolUseType putype, int32_t userInterval, int32_t poolCount);
  static void UnCreate(const std::string& resId, const PoolObjectCallback& handle);

  static void Create(const std::string& resId, const std::string& assetId, PoolAssetCallback handle, bool isBuildIn,
                     PoolType type, PoolUseType putype, int32_t userInterval, int32_t poolCount);
  static void CreatePool(const std::string& resId, const std::string& assetId, PoolAssetCallback handle, bool isBuildIn,
                         PoolType type, PoolUseType putype, int32_t userInterval, int32_t poolCount);
  static void UnCreate(const std::string& resId, const PoolAssetCallback& handle);

  static void Destroy(engine::GameObject* obj);
  static void OnLoadLevel();
  static void ClearUnused();
  static void DestroyPool(const std::string& resName);
  // The registry, the task manager, then the asset system.
  static void Release();
};

}  // namespace KivBundle
