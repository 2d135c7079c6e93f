#pragma once
// ModelLoader: numeric model ids to pooled model instances, along the chain ModelInfo (by the
// decimal id) -> its Model id -> ModelConfig (AssetUtils) -> bundle path -> the pools. The
// table pieces load their models this way. Main thread only.
#include <cstdint>

#include "assets/PoolTypes.h"

namespace KivBundle {

class ModelLoader {
 public:
  // With a ModelInfo record of `id` that names a model: AssetUtils::Load of that model id.
  // Otherwise `handle(decimal text of id, false, null)` before Load returns.
  static void Load(int32_t id, PoolObjectCallback handle, bool isBuildIn, PoolType type, PoolUseType putype,
                   int32_t userInterval, int32_t poolCount);
  // Withdraws a waiting Load of that id and callback; nothing for an id without a record.
  static void UnLoad(int32_t id, const PoolObjectCallback& handle);
};

}  // namespace KivBundle
