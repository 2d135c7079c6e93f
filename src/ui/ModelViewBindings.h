#pragma once
#include "platform/lua/Binder.h"

// The model view widgets (KivModelView, KivSceneModelView), registered with the animation
// widgets (SpineBindings.h) from a source file of their own so that the two binding tables
// compile in parallel.
void RegisterModelViewBindings(lua::Binder& b);
