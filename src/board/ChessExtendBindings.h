#pragma once
// The piece facade as scripts see it: "ChessExtend", its 48 static operations and its
// constructor; and "CameraLookHelper" over a piece, through the reflection module.
#include "platform/lua/Binder.h"

void RegisterChessExtendBindings(lua::Binder& b);
