#pragma once
// AssetUtils: model ids to pooled instances. A model id (any case) names a ModelConfig record
// whose ResPath is the bundle of the model's object template; the pools serve an instance of
// it. Main thread only.
#include <cstdint>
#include <string>

#include "assets/PoolTypes.h"

namespace KivBundle {

class AssetUtils {
 public:
  // Lower-cases `id` and requests the ModelConfig record's ResPath from the pools (object
  // form); the pools answer `handle` with the lower-cased bundle path. An id without a record
  // answers `handle(lower-cased id, false, null)` before Load returns.
  static void Load(const std::string& id, PoolObjectCallback handle, bool isBuildIn, PoolType type, PoolUseType putype,
                   int32_t userInterval, int32_t poolCount);
  // Withdraws the waiting request of `handle` for the model's bundle; nothing for an id
  // without a record.
  static void UnLoad(const std::string& id, const PoolObjectCallback& handle);
};

}  // namespace KivBundle
