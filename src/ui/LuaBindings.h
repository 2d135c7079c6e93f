#pragma once
// The UI framework's classes as scripts see them.
#include "platform/lua/Binder.h"

void RegisterUIBindings(lua::Binder& binder);
