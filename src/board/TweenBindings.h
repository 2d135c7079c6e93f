#pragma once
// The tweening library's handles as scripts hold them: "Tween" (every tween: control, state,
// options and callbacks), "Tweener" (a single-value tween; its end value can be changed) and
// "Sequence" (built by scripts with Sequence.New() and the append operations), and the number
// tables "Ease", "LoopType", "RotateMode", "PathType" and "PathMode". Handles are
// shared with the library: a script's handle keeps the tween object readable after it has
// finished or been killed (it then reads inactive and ignores every control call).
#include "platform/lua/Binder.h"

void RegisterTweenBindings(lua::Binder& binder);
// DOTweenLua, the scripts' tween facade (registered by RegisterTweenBindings).
void RegisterDOTweenLuaBindings(lua::Binder& binder);
