#pragma once
// UIPluginFactory: holds the one registered UI plug-in factory. While none is registered, and
// for a missing or destroyed object, every lookup answers null and creates nothing. There is no
// static getter for the logging plug-in.
#include <memory>

#include "platform/engine/Object.h"
#include "ui/IAltasMap.h"
#include "ui/IUIPluginFactory.h"
#include "ui/UIPlugins.h"

namespace KivUI {

class UIPluginFactory {
 public:
  // Stores `factory` as the one registered factory; a later call replaces it, null clears it.
  static void Register(std::shared_ptr<IUIPluginFactory> factory);
  // The registered factory, or null.
  static IUIPluginFactory* Current();

  static std::unique_ptr<IRichTextPlugin> GetRichText(engine::Object* obj);
  static ILoopScrollRect* GetVSLoopScrollRect(engine::Object* obj);
  static ILoopScrollRect* GetHSLoopScrollRect(engine::Object* obj);
  static IAltasMap* GetAltasMap(engine::Object* obj);
  static std::unique_ptr<IVoicePlugin> GetVoicePlugin(engine::Object* obj);
  static IIgnoreRaycast* GetIgnoreRaycast(engine::Object* obj);
  static ICustomRaycast* GetCustomRaycast(engine::Object* obj);
  static ICanDragAndClick* GetCanDragAndClick(engine::Object* obj);
  static std::unique_ptr<ISpriteAnimationPlugin> GetSpriteAnimationPlugin(engine::Object* obj);
  static std::unique_ptr<ISpineAnimationPlugin> GetSpineAnimationPlugin(engine::Object* obj);
};

}  // namespace KivUI
