#pragma once
// The pointer listeners, raycast filters and list controls as scripts see them.
#include "platform/lua/Binder.h"

void RegisterListBindings(lua::Binder& binder);
