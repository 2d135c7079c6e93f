/*
 * Forwards pool requests to the two managers behind it: PoolTaskMgr takes loads and their
 * withdrawal, PoolCacheMgr takes returned objects, level changes and pool removal. Start-up and
 * shutdown go through here too, since both depend on the order in which the managers and the asset
 * system are handled.
 */
#include "assets/PoolMgr.h"

#include <utility>

#include "assets/AssetMgr.h"
#include "assets/PoolCacheMgr.h"
#include "assets/PoolTask.h"
#include "platform/engine/AsciiCase.h"

namespace KivBundle {

void PoolMgr::initilizeAsyc(const std::string& rootPath, const std::string& mainfestPath,
                            std::function<void(bool)> onComplete) {
  // Registry and task manager exist before the asset system starts, so onComplete may request
  // objects even if it is called before this function returns.
  PoolCacheMgr::initilize();
  PoolTaskMgr::initilize();
  AssetLoader::initilizeAsyc(rootPath, mainfestPath, std::move(onComplete));
}

void PoolMgr::Create(const std::string& resId, PoolObjectCallback handle, bool isBuildIn, PoolType type,
                     PoolUseType putype, int32_t userInterval, int32_t poolCount) {
  // The false after the callback asks for an instance; CreatePool passes true there to have just
  // the pool made.
  PoolTaskMgr::Load(resId, std::move(handle), false, type, putype, userInterval, poolCount, isBuildIn);
}

void PoolMgr::CreatePool(const std::string& resId, PoolObjectCallback handle, bool isBuildIn, PoolType type,
                         PoolUseType putype, int32_t userInterval, int32_t poolCount) {
  PoolTaskMgr::Load(resId, std::move(handle), true, type, putype, userInterval, poolCount, isBuildIn);
}

void PoolMgr::UnCreate(const std::string& resId, const PoolObjectCallback& handle) {
  PoolTaskMgr::UnLoad(resId, handle);
}

void PoolMgr::Create(const std::string& resId, const std::string& assetId, PoolAssetCallback handle, bool isBuildIn,
                     PoolType type, PoolUseType putype, int32_t userInterval, int32_t poolCount) {
  PoolTaskMgr::LoadAsset(resId, assetId, std::move(handle), false, type, putype, userInterval, poolCount, isBuildIn);
}

void PoolMgr::CreatePool(const std::string& resId, const std::string& assetId, PoolAssetCallback handle, bool isBuildIn,
                         PoolType type, PoolUseType putype, int32_t userInterval, int32_t poolCount) {
  PoolTaskMgr::LoadAsset(resId, assetId, std::move(handle), true, type, putype, userInterval, poolCount, isBuildIn);
}

// The callback's type selects the overload, so an asset request has to be withdrawn with its
// PoolAssetCallback.
void PoolMgr::UnCreate(const std::string& resId, const PoolAssetCallback& handle) {
  PoolTaskMgr::UnLoadAsset(resId, handle);
}

void PoolMgr::Destroy(engine::GameObject* obj) { PoolCacheMgr::Recycle(obj); }

void PoolMgr::OnLoadLevel() { PoolCacheMgr::OnLoadLevel(); }

void PoolMgr::ClearUnused() { AssetLoader::ClearUnused(); }

// The registry's DestroyPool compares the name as given, unlike its HasPool, so the id is
// lower-cased here: "UI/Box" removes the pool "ui/box".
void PoolMgr::DestroyPool(const std::string& resName) { PoolCacheMgr::DestroyPool(engine::LowerAscii(resName)); }

void PoolMgr::Release() {
  // With the registry gone first, AddPool ignores whatever it is handed, so a load that ends
  // during the next two steps cannot register a new pool.
  PoolCacheMgr::Release();
  PoolTaskMgr::Release();
  AssetMgr::Release();
}

}  // namespace KivBundle
