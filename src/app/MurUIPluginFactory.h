#pragma once
// MurUIPluginFactory: the game's UI plug-in factory, handed to the game module at launch and
// registered with UIPluginFactory. It answers with the object's atlas map, its loop-grid lists,
// its raycast filters (added when missing), the video plug-in and new rich-text, sprite-sheet
// and skeletal animation plug-ins.
#include <memory>

#include "ui/IUIPluginFactory.h"

namespace Ext::UI {

class MurUIPluginFactory : public KivUI::IUIPluginFactory {
 public:
  // The single factory, created on first use.
  static const std::shared_ptr<MurUIPluginFactory>& Instance();

  // The object's AltasMap component, or null (no object, or none on it).
  KivUI::IAltasMap* GetAltasMap(engine::Object* obj) override;
  // Null for a missing object, else a new MurVoicePlugin.
  std::unique_ptr<KivUI::IVoicePlugin> GetVoicePlugin(engine::Object* obj) override;
  std::shared_ptr<KivUtils::ILog> GetLogPlugin() override { return nullptr; }
  KivUI::ILoopScrollRect* GetVSLoopScrollRect(engine::Object* obj) override;
  KivUI::ILoopScrollRect* GetHSLoopScrollRect(engine::Object* obj) override;
  KivUI::IIgnoreRaycast* GetIgnoreRaycast(engine::Object* obj) override;
  KivUI::ICustomRaycast* GetCustomRaycast(engine::Object* obj) override;
  KivUI::ICanDragAndClick* GetCanDragAndClick(engine::Object* obj) override;
  // New plug-ins already initialised on the object; the caller releases them.
  std::unique_ptr<KivUI::IRichTextPlugin> GetRichText(engine::Object* obj) override;
  std::unique_ptr<KivUI::ISpriteAnimationPlugin> GetSpriteAnimationPlugin(engine::Object* obj) override;
  std::unique_ptr<KivUI::ISpineAnimationPlugin> GetSpineAnimationPlugin(engine::Object* obj) override;
};

}  // namespace Ext::UI
