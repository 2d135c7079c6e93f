/*
 * Turns a numeric id into the model name held in its ModelInfo record and passes the request on to
 * AssetUtils under that name.
 */
#include "assets/ModelLoader.h"

#include <string>
#include <utility>

#include "assets/AssetUtils.h"
#include "assets/ConfMgr.h"
#include "assets/ModelInfo.h"

namespace KivBundle {

void ModelLoader::Load(int32_t id, PoolObjectCallback handle, bool isBuildIn, PoolType type, PoolUseType putype,
                       int32_t userInterval, int32_t poolCount) {
  auto info = KivUtils::ConfMgr::Get<ModelInfo>(id);
  if (info && !info->Model.empty()) {
    AssetUtils::Load(info->Model, std::move(handle), isBuildIn, type, putype, userInterval, poolCount);
    return;
  }
  // Reached when the id has no record or its Model is empty; a callback that reports gone is left
  // uncalled.
  if (!handle.gone()) handle(std::to_string(id), false, nullptr);
}

void ModelLoader::UnLoad(int32_t id, const PoolObjectCallback& handle) {
  if (auto info = KivUtils::ConfMgr::Get<ModelInfo>(id)) AssetUtils::UnLoad(info->Model, handle);
}

}  // namespace KivBundle
