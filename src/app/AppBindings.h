#pragma once
// The script-facing classes of every folder, registered with the Lua host before it starts:
// the UI services' clock, the board, the world's layer helper and tag names, the launcher
// (LoadingExtend), the platform services (SDKExtend, YVoiceExtend, the stored login and social
// settings) and the app entry (MurGameLaucher). Installing again replaces, never doubles.
#include "platform/lua/Binder.h"

class AppBindings {
 public:
  static void Install();
};

void RegisterAppBindings(lua::Binder& binder);
// AppUIExtend, the scripts' UI facade.
void RegisterUIFacadeBindings(lua::Binder& binder);
