#pragma once
// The UI widgets as scripts see them: KivImage, KivText, KivInputText, KivLocalize, the control
// and layout wrappers, UICanvas and UICanvasScaler, each under its KivUI name.
#include "platform/lua/Binder.h"

void RegisterWidgetBindings(lua::Binder& binder);
