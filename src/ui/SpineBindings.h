#pragma once
#include "platform/lua/Binder.h"

// The skeletal, sprite-sheet and frame animation widgets.
void RegisterSpineBindings(lua::Binder& b);
