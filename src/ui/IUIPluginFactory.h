#pragma once
// IUIPluginFactory: where the widgets get their optional components from. The game registers
// one factory at launch (UIPluginFactory::Register). Every getter answers null by default, so a
// factory overrides what it makes.
//
// Ownership: the atlas map, the loop lists and the raycast filters are components of the object
// (use them within the frame, or keep a handle to the object); rich text, voice and animation
// plug-ins are new objects the caller owns and releases.
#include <memory>

#include "foundation/ILog.h"
#include "platform/engine/Object.h"
#include "ui/IAltasMap.h"
#include "ui/UIPlugins.h"

namespace KivUI {

class IUIPluginFactory {
 public:
  virtual ~IUIPluginFactory() = default;
  virtual std::unique_ptr<IRichTextPlugin> GetRichText(engine::Object* /*obj*/) { return nullptr; }
  virtual ILoopScrollRect* GetVSLoopScrollRect(engine::Object* /*obj*/) { return nullptr; }
  virtual ILoopScrollRect* GetHSLoopScrollRect(engine::Object* /*obj*/) { return nullptr; }
  // The atlas map that `obj` carries, or null (no object, or none on it).
  virtual IAltasMap* GetAltasMap(engine::Object* /*obj*/) { return nullptr; }
  virtual std::unique_ptr<IVoicePlugin> GetVoicePlugin(engine::Object* /*obj*/) { return nullptr; }
  virtual std::shared_ptr<KivUtils::ILog> GetLogPlugin() { return nullptr; }
  virtual IIgnoreRaycast* GetIgnoreRaycast(engine::Object* /*obj*/) { return nullptr; }
  virtual ICustomRaycast* GetCustomRaycast(engine::Object* /*obj*/) { return nullptr; }
  virtual ICanDragAndClick* GetCanDragAndClick(engine::Object* /*obj*/) { return nullptr; }
  virtual std::unique_ptr<ISpriteAnimationPlugin> GetSpriteAnimationPlugin(engine::Object* /*obj*/) { return nullptr; }
  virtual std::unique_ptr<ISpineAnimationPlugin> GetSpineAnimationPlugin(engine::Object* /*obj*/) { return nullptr; }
};

}  // namespace KivUI
