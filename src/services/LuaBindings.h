#pragma once
// The platform services' classes as scripts see them.
#include "platform/lua/Binder.h"

void RegisterServicesBindings(lua::Binder& binder);
// The location client, the datum converter and the voice facades (called by the above).
void RegisterVoiceLocationBindings(lua::Binder& binder);
