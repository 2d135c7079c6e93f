#pragma once
#include "platform/lua/Binder.h"

// The launcher's script-facing classes: LoadingExtend.
void RegisterLauncherBindings(lua::Binder& binder);
