#pragma once
// The piece record as scripts see it: "ChessData" (constructed by scripts, shared with the
// registry they hand it to) and the model record it carries ("KivBundle.ModelInfo", read only).
#include "platform/lua/Binder.h"

void RegisterChessBindings(lua::Binder& binder);
