#pragma once
// The engine's UI toolkit as scripts see it: rect transforms and rectangles, canvases, scalers,
// raycasters and canvas groups, graphics (images, raw images, text labels with their fonts),
// sprites and textures, the controls with their event lists (listeners are Lua functions,
// removed by the same function), the layout groups, elements, fitters and rebuilders, and the
// 2D box colliders with their area queries. Registered after the engine's core classes
// (EngineBindings.h), whose classes these derive from.
#include "platform/lua/Binder.h"

namespace lua {

void RegisterUIBindings(Binder& binder);

}  // namespace lua
