/*
 * Turns a model id into a bundle path through the ModelConfig table and passes the request, or its
 * withdrawal, on to the pools.
 */
#include "assets/AssetUtils.h"

#include <utility>

#include "assets/ConfMgr.h"
#include "assets/ModelConfig.h"
#include "assets/PoolMgr.h"
#include "platform/engine/AsciiCase.h"

namespace KivBundle {

void AssetUtils::Load(const std::string& id, PoolObjectCallback handle, bool isBuildIn, PoolType type,
                      PoolUseType putype, int32_t userInterval, int32_t poolCount) {
  std::string lowered;
  // `key` may refer to `lowered`, so that string has to live as long as `key`.
  const std::string& key = engine::LowerAsciiRef(id, lowered);
  if (auto record = KivUtils::ConfMgr::Get<ModelConfig>(key)) {
    PoolMgr::Create(record->ResPath, std::move(handle), isBuildIn, type, putype, userInterval, poolCount);
    return;
  }
  // Like the pools, a callback whose owner is gone is not called.
  if (!handle.gone()) handle(key, false, nullptr);
}

void AssetUtils::UnLoad(const std::string& id, const PoolObjectCallback& handle) {
  // Lower-cased as in Load, so both reach the same record and ResPath.
  if (auto record = KivUtils::ConfMgr::Get<ModelConfig>(engine::LowerAscii(id))) {
    PoolMgr::UnCreate(record->ResPath, handle);
  }
}

}  // namespace KivBundle
