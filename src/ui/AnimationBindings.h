#pragma once
// The sprite-sheet animations and the UI motion and fade scripts as scripts see them
// ("KivUI.SpriteAnimation3" and the others): their settings and their play controls.
#include "platform/lua/Binder.h"

void RegisterAnimationBindings(lua::Binder& binder);
