#pragma once
#include "platform/lua/Binder.h"

namespace lua {
// The skeleton graphic and the skeleton data asset.
void RegisterSkeletonBindings(Binder& binder);
}  // namespace lua
