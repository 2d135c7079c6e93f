#pragma once
// The engine classes as scripts see them: objects, game objects, components, transforms and
// vectors; time, screen, application, device, input with key codes and touches, layers and
// physics layers, and the debug log, with the drawing and physics classes of RenderBindings.h
// and the UI toolkit of UIBindings.h.
// Every folder above registers its own classes; this is the engine's one registration.
#include "platform/lua/Binder.h"

namespace lua {

void RegisterEngineBindings(Binder& binder);

}  // namespace lua
