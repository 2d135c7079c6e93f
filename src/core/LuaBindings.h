#pragma once
// The core folder's classes as scripts see them.
#include "platform/lua/Binder.h"

void RegisterCoreBindings(lua::Binder& binder);
