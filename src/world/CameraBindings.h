#pragma once
// The table cameras as scripts reach them: the player camera with its settings, the camera
// shake, the close-up camera and its scene camera, the follow camera, and their enumerations.
#include "platform/lua/Binder.h"

void RegisterCameraBindings(lua::Binder& b);
