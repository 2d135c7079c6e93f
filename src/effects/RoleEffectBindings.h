#pragma once
// The role effects as scripts reach them: through the reflection module, by name.
#include "platform/lua/Binder.h"

void RegisterRoleEffectBindings(lua::Binder& binder);
