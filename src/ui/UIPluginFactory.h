#pragma once
// UIPluginFactory: holds the one registered UI plug-in factory. While none is registered every
// lookup answers null.
#include <memory>

#include "platform/engine/Object.h"
#include "ui/IAltasMap.h"
#include "ui/IUIPluginFactory.h"

namespace KivUI {

class UIPluginFactory {
 public:
  // Stores `factory` as the one registered factory; a later call replaces it, null clears it.
  static void Register(std::shared_ptr<IUIPluginFactory> factory);
  // The registered factory, or null.
  static IUIPluginFactory* Current();
  // The registered factory's atlas map for `obj`; null without a factory or an object.
  static IAltasMap* GetAltasMap(engine::Object* obj);
};

}  // namespace KivUI
