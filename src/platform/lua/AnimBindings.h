#pragma once
// The engine's animation and audio classes as scripts see them: animators with their state
// records, legacy animations, audio clips, audio sources and the listener. Registered after
// the engine's core classes (EngineBindings.h), whose classes these derive from.
#include "platform/lua/Binder.h"

namespace lua {

void RegisterAnimBindings(Binder& binder);

}  // namespace lua
