#pragma once
// The script movers, registered by RegisterSceneBindings from a source file of their own
// (SceneMoverBindings.cpp) so that the two binding tables compile in parallel.
#include "platform/lua/Binder.h"

namespace scene_bindings {

// LuaMoveAgent, MoveWidget, SimpleMoveWidget, BulletMoveWidget and PickUpMoveWidget.
void RegisterMovers(lua::Binder& b);

}  // namespace scene_bindings
