#include "ui/UIPluginFactory.h"

#include <utility>

namespace KivUI {

namespace {
std::shared_ptr<IUIPluginFactory>& Registered() {
  static std::shared_ptr<IUIPluginFactory> factory;
  return factory;
}
}  // namespace

void UIPluginFactory::Register(std::shared_ptr<IUIPluginFactory> factory) { Registered() = std::move(factory); }

IUIPluginFactory* UIPluginFactory::Current() { return Registered().get(); }

IAltasMap* UIPluginFactory::GetAltasMap(engine::Object* obj) {
  IUIPluginFactory* factory = Current();
  if (factory == nullptr || obj == nullptr || obj->destroyed()) return nullptr;
  return factory->GetAltasMap(obj);
}

}  // namespace KivUI
