#pragma once
// The game module's entry: the launcher calls Run when it has finished.
#include <memory>

#include "platform/engine/GameObject.h"
#include "services/ISDKUtil.h"
#include "ui/IUIPluginFactory.h"

class MurGameLaucher {
 public:
  // Registers the UI plug-in factory and the native plug-ins, then, when the app object
  // exists, adds AppMain to it (which starts the app).
  static void Run(engine::GameObject* app, std::shared_ptr<KivUI::IUIPluginFactory> factory,
                  std::shared_ptr<ISDKUtil> plugins);
  // Asks the engine to quit when AppMain is alive; otherwise nothing.
  static void Restart();
};
