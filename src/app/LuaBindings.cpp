/*
 * Gathers the script bindings of the separate modules for LuaSvr. Install hands over eight named
 * registration functions without calling them itself; the "app" one describes the launcher class
 * and then passes its binder on to two more.
 */
#include <memory>

#include "app/AppBindings.h"
#include "app/AppExtend.h"
#include "app/LuaExtend.h"
#include "app/MurGameLaucher.h"
#include "board/LuaBindings.h"
#include "core/LuaSvr.h"
#include "effects/LuaBindings.h"
#include "launcher/LuaBindings.h"
#include "services/LuaBindings.h"
#include "ui/LuaBindings.h"
#include "world/LuaBindings.h"

void RegisterAppBindings(lua::Binder& b) {
  b.cls<MurGameLaucher>("MurGameLaucher")
      .fn("Run",
          [](engine::GameObject* app) {
            // A script supplies only the game object; the plug-in factory and SDK helper are
            // passed as null pointers.
            MurGameLaucher::Run(app, std::shared_ptr<KivUI::IUIPluginFactory>(), std::shared_ptr<ISDKUtil>());
          })
      .fn("Restart", &MurGameLaucher::Restart);
  RegisterExtendBindings(b);
  RegisterLuaExtendBindings(b);
}

void AppBindings::Install() {
  LuaSvr::AddBindings("ui", &RegisterUIBindings);
  LuaSvr::AddBindings("board", &RegisterBoardBindings);
  LuaSvr::AddBindings("world", &RegisterWorldBindings);
  LuaSvr::AddBindings("effects", &RegisterEffectsBindings);
  LuaSvr::AddBindings("launcher", &RegisterLauncherBindings);
  LuaSvr::AddBindings("services", &RegisterServicesBindings);
  LuaSvr::AddBindings("app", &RegisterAppBindings);
  LuaSvr::AddBindings("appui", &RegisterUIFacadeBindings);
}
