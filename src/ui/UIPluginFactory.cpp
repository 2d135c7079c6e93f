/*
 * Passes requests for optional UI plug-ins on to a single replaceable factory held in a
 * function-local static. Each getter asks For whether there is a factory and a live object, and
 * only then forwards the same object. Results are not cached, so a newly registered factory serves
 * the very next request.
 */
#include "ui/UIPluginFactory.h"

#include <utility>

namespace KivUI {

namespace {
// Returns a reference so that Register can assign through it. The static is built on first use,
// which lets registration happen even during static initialisation elsewhere.
std::shared_ptr<IUIPluginFactory>& Registered() {
  static std::shared_ptr<IUIPluginFactory> factory;
  return factory;
}

// The factory to ask about a live object, or null.
IUIPluginFactory* For(engine::Object* obj) {
  IUIPluginFactory* factory = Registered().get();
  return factory != nullptr && engine::IsAlive(obj) ? factory : nullptr;
}
}  // namespace

// The previous factory loses this reference here and is destroyed if it was the last one, so
// pointers from Current must not be kept across a call.
void UIPluginFactory::Register(std::shared_ptr<IUIPluginFactory> factory) { Registered() = std::move(factory); }

IUIPluginFactory* UIPluginFactory::Current() { return Registered().get(); }

// A unique_ptr result belongs to the caller; the getters returning plain pointers transfer no
// ownership through their type.
std::unique_ptr<IRichTextPlugin> UIPluginFactory::GetRichText(engine::Object* obj) {
  auto* f = For(obj);
  return f ? f->GetRichText(obj) : nullptr;
}
ILoopScrollRect* UIPluginFactory::GetVSLoopScrollRect(engine::Object* obj) {
  auto* f = For(obj);
  return f ? f->GetVSLoopScrollRect(obj) : nullptr;
}
ILoopScrollRect* UIPluginFactory::GetHSLoopScrollRect(engine::Object* obj) {
  auto* f = For(obj);
  return f ? f->GetHSLoopScrollRect(obj) : nullptr;
}
IAltasMap* UIPluginFactory::GetAltasMap(engine::Object* obj) {
  auto* f = For(obj);
  return f ? f->GetAltasMap(obj) : nullptr;
}
std::unique_ptr<IVoicePlugin> UIPluginFactory::GetVoicePlugin(engine::Object* obj) {
  auto* f = For(obj);
  return f ? f->GetVoicePlugin(obj) : nullptr;
}
IIgnoreRaycast* UIPluginFactory::GetIgnoreRaycast(engine::Object* obj) {
  auto* f = For(obj);
  return f ? f->GetIgnoreRaycast(obj) : nullptr;
}
ICustomRaycast* UIPluginFactory::GetCustomRaycast(engine::Object* obj) {
  auto* f = For(obj);
  return f ? f->GetCustomRaycast(obj) : nullptr;
}
ICanDragAndClick* UIPluginFactory::GetCanDragAndClick(engine::Object* obj) {
  auto* f = For(obj);
  return f ? f->GetCanDragAndClick(obj) : nullptr;
}
std::unique_ptr<ISpriteAnimationPlugin> UIPluginFactory::GetSpriteAnimationPlugin(engine::Object* obj) {
  auto* f = For(obj);
  return f ? f->GetSpriteAnimationPlugin(obj) : nullptr;
}
std::unique_ptr<ISpineAnimationPlugin> UIPluginFactory::GetSpineAnimationPlugin(engine::Object* obj) {
  auto* f = For(obj);
  return f ? f->GetSpineAnimationPlugin(obj) : nullptr;
}

}  // namespace KivUI
