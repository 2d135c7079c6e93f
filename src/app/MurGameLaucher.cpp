#include "app/MurGameLaucher.h"

#include "app/AppMain.h"
#include "platform/engine/Application.h"
#include "services/SDKExtend.h"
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
