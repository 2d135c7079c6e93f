#pragma once
// The platform services' classes as scripts see them.
#include "platform/lua/Binder.h"

void RegisterServicesBindings(lua::Binder& binder);
