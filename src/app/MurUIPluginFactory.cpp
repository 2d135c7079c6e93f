/*
 * Answers the UI framework's requests for plug-ins by forwarding each to the class that implements
 * it, so the framework needs only the interfaces. The factory keeps no state of its own. Results
 * come in two kinds: raw pointers, which the caller does not own, and unique_ptr plug-ins, which
 * belong to the caller.
 */
#include "app/MurUIPluginFactory.h"

#include "assets/AltasMap.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/GameObjectOf.h"
#include "ui/KivRichText.h"
#include "ui/KivSpine.h"
#include "ui/LoopScrollRect.h"
#include "ui/MurVoicePlugin.h"
#include "ui/RaycastFilters.h"

namespace Ext::UI {

const std::shared_ptr<MurUIPluginFactory>& MurUIPluginFactory::Instance() {
  // A function-local static is built once, on the first call, even if several threads arrive
  // together; later calls return the same shared pointer.
  static const std::shared_ptr<MurUIPluginFactory> instance = std::make_shared<MurUIPluginFactory>();
  return instance;
}

KivUI::IAltasMap* MurUIPluginFactory::GetAltasMap(engine::Object* obj) { return KivBundle::AltasMap::GetAltasMap(obj); }

std::unique_ptr<KivUI::IVoicePlugin> MurUIPluginFactory::GetVoicePlugin(engine::Object* obj) {
  return MurVoicePlugin::GetVoicePlugin(obj);
}

namespace {
// The raycast classes look up by GameObject while the interface passes a general Object, so the
// three raycast getters convert through here first.
engine::GameObject* ObjectOf(engine::Object* obj) { return engine::GameObjectOf(obj); }
}  // namespace

KivUI::ILoopScrollRect* MurUIPluginFactory::GetVSLoopScrollRect(engine::Object* obj) {
  return LoopGrid::MurLoopGridPlugin::GetVSLoopScrollRect(obj);
}
KivUI::ILoopScrollRect* MurUIPluginFactory::GetHSLoopScrollRect(engine::Object* obj) {
  return LoopGrid::MurLoopGridPlugin::GetHSLoopScrollRect(obj);
}
KivUI::IIgnoreRaycast* MurUIPluginFactory::GetIgnoreRaycast(engine::Object* obj) {
  return KivUI::IgnoreRaycast::GetIgnoreRaycast(ObjectOf(obj));
}
KivUI::ICustomRaycast* MurUIPluginFactory::GetCustomRaycast(engine::Object* obj) {
  return KivUI::CustomRaycast::GetCustomRaycast(ObjectOf(obj));
}
KivUI::ICanDragAndClick* MurUIPluginFactory::GetCanDragAndClick(engine::Object* obj) {
  return KivUI::CanDragAndClick::GetCanDragAndClick(ObjectOf(obj));
}

std::unique_ptr<KivUI::IRichTextPlugin> MurUIPluginFactory::GetRichText(engine::Object* obj) {
  return RichText::MurRichTextPlugin::Get(obj);
}
std::unique_ptr<KivUI::ISpriteAnimationPlugin> MurUIPluginFactory::GetSpriteAnimationPlugin(engine::Object* obj) {
  return Animation::SpriteAnimationPlugin::Get(obj);
}
std::unique_ptr<KivUI::ISpineAnimationPlugin> MurUIPluginFactory::GetSpineAnimationPlugin(engine::Object* obj) {
  return Animation::SpinePlugin::Get(obj);
}

}  // namespace Ext::UI
