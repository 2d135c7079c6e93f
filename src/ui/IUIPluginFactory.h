#pragma once
// IUIPluginFactory: where the widgets get their optional components from. The game registers
// one factory at launch (UIPluginFactory::Register).
#include "platform/engine/Object.h"
#include "ui/IAltasMap.h"

namespace KivUI {

class IUIPluginFactory {
 public:
  virtual ~IUIPluginFactory() = default;
  // The atlas map that `obj` carries, or null (no object, or none on it). The map belongs to
  // the object: use it within the current frame.
  virtual IAltasMap* GetAltasMap(engine::Object* obj) = 0;
};

}  // namespace KivUI
