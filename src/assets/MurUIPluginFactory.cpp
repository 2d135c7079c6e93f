/*
 * Gives the UI layer its atlas maps and voice plugins through one shared factory, whose getters
 * forward to the concrete classes.
 */
#include "assets/MurUIPluginFactory.h"

#include "assets/AltasMap.h"
#include "ui/MurVoicePlugin.h"

namespace Ext::UI {

const std::shared_ptr<MurUIPluginFactory>& MurUIPluginFactory::Instance() {
  // Built on the first call; C++ guarantees a single initialization even with concurrent callers.
  static const std::shared_ptr<MurUIPluginFactory> instance = std::make_shared<MurUIPluginFactory>();
  return instance;
}

KivUI::IAltasMap* MurUIPluginFactory::GetAltasMap(engine::Object* obj) { return KivBundle::AltasMap::GetAltasMap(obj); }

std::unique_ptr<KivUI::IVoicePlugin> MurUIPluginFactory::GetVoicePlugin(engine::Object* obj) {
  return MurVoicePlugin::GetVoicePlugin(obj);
}

}  // namespace Ext::UI
