#pragma once
// The input manager, its touch record and the developer tools as scripts see them.
#include "platform/lua/Binder.h"

void RegisterInputBindings(lua::Binder& b);
