#pragma once
// What scripts reach of the scene side: the air-wall and trigger-area builders (through the
// reflection module, as the game reaches them), the area listener, the environment volume, the
// spinning object, the markers, the scene records, and the movers with their script agent.
#include "platform/lua/Binder.h"

void RegisterSceneBindings(lua::Binder& b);
