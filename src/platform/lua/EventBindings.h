#pragma once
// The UI toolkit's pointer events as scripts see them: PointerEventData, the EventSystem
// (current, drag threshold, pointer-over test), the ScrollRect, and simulated touches that
// scripts queue (InputSimulator.Touch(finger, phase, x, y) and InputSimulator.Wait(frames)).
#include "platform/lua/Binder.h"

namespace lua {

void RegisterEventBindings(Binder& binder);

}  // namespace lua
