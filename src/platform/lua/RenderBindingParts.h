#pragma once
// The groups of classes that RegisterRenderBindings registers from source files of their own
// (RendererBindings.cpp, PhysicsBindings.cpp), so that the binding tables compile in parallel.
#include "platform/lua/Binder.h"

namespace lua::detail {

void RegisterRenderers(Binder& b);  // meshes, renderers, particle systems, text meshes
void RegisterPhysics(Binder& b);    // colliders, rigidbodies, raycast hits and the casts

}  // namespace lua::detail
