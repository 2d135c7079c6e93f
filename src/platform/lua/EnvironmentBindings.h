#pragma once
// The scene environment as scripts see it: character controllers with their collision flags,
// and the fog and ambient-light values of RenderSettings. Registered after the physics classes
// (RenderBindings.h), whose Collider the controller derives from.
#include "platform/lua/Binder.h"

namespace lua {

void RegisterEnvironmentBindings(Binder& binder);

}  // namespace lua
