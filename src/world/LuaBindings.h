#pragma once
// The game world's classes as scripts see them.
#include "platform/lua/Binder.h"

void RegisterWorldBindings(lua::Binder& binder);
