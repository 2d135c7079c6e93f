#pragma once
// The mesh and colour helpers as scripts see them.
#include "platform/lua/Binder.h"

void RegisterMeshBindings(lua::Binder& binder);
