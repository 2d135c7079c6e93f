#pragma once
// Cameras, render textures, image-effect blits, projectors, the immediate-mode quad and the
// texture read-back and encoders, as scripts see them. Registered after the render bindings
// (RenderBindings.h), whose classes these build on.
#include "platform/lua/Binder.h"

namespace lua {

void RegisterCameraBindings(Binder& binder);

}  // namespace lua
