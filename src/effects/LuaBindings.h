#pragma once
// The effects folder's classes as scripts see them.
#include "platform/lua/Binder.h"

void RegisterEffectsBindings(lua::Binder& binder);
