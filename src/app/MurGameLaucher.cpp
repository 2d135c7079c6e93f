#include "app/MurGameLaucher.h"

#include "app/AppMain.h"
#include "app/MurUIPluginFactory.h"
#include "launcher/AppLauncher.h"
#include "platform/engine/Application.h"
#include "services/SDKExtend.h"
#include "services/ShareUtil.h"
#include "ui/UIPluginFactory.h"

void MurGameLaucher::Run(engine::GameObject* app, std::shared_ptr<KivUI::IUIPluginFactory> factory,
                         std::shared_ptr<ISDKUtil> plugins) {
  KivUI::UIPluginFactory::Register(std::move(factory));
  SDKExtend::RegisterPlugin(std::move(plugins));
  if (app != nullptr && !app->destroyed()) app->AddComponent<AppMain>();
}

void MurGameLaucher::Restart() {
  if (AppMain::Instance() != nullptr) engine::Application::Quit();
}

namespace {
// The launcher sits below the game module and reaches it through this entry: its hand-over
// runs Run on "_App" with the framework's UI plug-in factory and the share-and-login plug-in.
const bool kLauncherEntry = [] {
  KivLauncher::AppLauncher::SetGameEntry([](engine::GameObject* app) {
    MurGameLaucher::Run(app, Ext::UI::MurUIPluginFactory::Instance(), ShareUtil::Plugin());
  });
  return true;
}();
}  // namespace
