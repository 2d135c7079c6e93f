#pragma once
// The scripts' view of the effect record and the effect classes, and the conversion of script
// functions into effect callbacks (shared with the effect facade).
#include <cstdint>

#include "effects/EffectData.h"
#include "platform/engine/GameObject.h"
#include "platform/lua/Binder.h"

using EffectPlayCompleteFn = lua::Function<void(int32_t, engine::GameObject*)>;
using OnEffectBeginFn = lua::Function<void(int32_t)>;

// Null for an absent function; a released function is no longer called.
EffectPlayComplete EffectPlayCompleteOf(const EffectPlayCompleteFn& f);
OnEffectBegin OnEffectBeginOf(const OnEffectBeginFn& f);

// EffectData (a global class with its constructor and every field) and, for the reflection
// module, the manager, the factory, the effect components, the constant classes and the
// transform actor.
void RegisterEffectClassBindings(lua::Binder& b);
