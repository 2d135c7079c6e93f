#pragma once
// The engine's drawing and physics classes as scripts see them: colours, bounds, rays, shaders,
// materials, meshes, renderers, particle systems, text meshes, colliders, rigidbodies and the
// ray and line casts. Registered after the engine's core classes (EngineBindings.h), whose
// classes these derive from.
#include "platform/lua/Binder.h"

namespace lua {

void RegisterRenderBindings(Binder& binder);

}  // namespace lua
