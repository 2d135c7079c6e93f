/*
 * Finds or adds the components that filter pointer hits, and wraps the plug-ins that
 * UIPluginFactory supplies for scripts. In the component layer, isAdd carries the decision from
 * Get to Release. In the wrapper layer, Init stores the plug-in and a handle to its component, and
 * Release forwards to it at most once per Init.
 */
#include "ui/RaycastFilters.h"

#include "platform/ui/Canvas.h"
#include "ui/UIPluginFactory.h"

namespace KivUI {

namespace {
// The flag is set only when the component is added here, and later calls return the same component
// without counting users, so one Release destroys an added component for every holder.
template <class C>
C* GetOrAdd(engine::GameObject* go) {
  if (!engine::IsAlive(go)) return nullptr;
  C* c = go->GetComponent<C>();
  if (c == nullptr) {
    c = go->AddComponent<C>();
    c->isAdd = true;
  }
  return c;
}
}  // namespace

IgnoreRaycast* IgnoreRaycast::Get(engine::GameObject* go) { return GetOrAdd<IgnoreRaycast>(go); }
void IgnoreRaycast::Release() {
  if (isAdd) engine::Object::Destroy(this);
}

CustomRaycast* CustomRaycast::Get(engine::GameObject* go) { return GetOrAdd<CustomRaycast>(go); }
void CustomRaycast::Release() {
  if (isAdd) engine::Object::Destroy(this);
}

CanDragAndClick* CanDragAndClick::Get(engine::GameObject* go) {
  CanDragAndClick* c = GetOrAdd<CanDragAndClick>(go);
  // The canvas group is ensured even when the marker was already there; Release leaves the group
  // in place.
  if (c != nullptr && go->GetComponent<engine::CanvasGroup>() == nullptr) go->AddComponent<engine::CanvasGroup>();
  return c;
}
void CanDragAndClick::Release() {
  if (isAdd) engine::Object::Destroy(this);
}

namespace Raycast {

void KivCanDragAndClick::Init(engine::Object* obj) {
  _raycast = UIPluginFactory::GetCanDragAndClick(obj);
  auto* c = dynamic_cast<engine::Component*>(_raycast);
  // Tells a plug-in that is no component, whose handle is null from the start, from one whose
  // component has since been destroyed. Release must still reach the first and must skip the
  // second.
  isComponent_ = c != nullptr;
  live_ = c;
}
void KivCanDragAndClick::Release() {
  if (_raycast != nullptr && (!isComponent_ || live_)) _raycast->Release();
  _raycast = nullptr;
}
// The wrapper is returned even if the factory gave no plug-in; _raycast is then null and Release
// does nothing.
std::shared_ptr<KivCanDragAndClick> KivCanDragAndClick::Get(engine::Object* obj) {
  auto w = std::make_shared<KivCanDragAndClick>();
  w->Init(obj);
  return w;
}

void KivCustomRaycast::Init(engine::Object* obj) {
  _raycast = UIPluginFactory::GetCustomRaycast(obj);
  auto* c = dynamic_cast<engine::Component*>(_raycast);
  isComponent_ = c != nullptr;
  live_ = c;
}
void KivCustomRaycast::Release() {
  if (_raycast != nullptr && (!isComponent_ || live_)) _raycast->Release();
  _raycast = nullptr;
}
std::shared_ptr<KivCustomRaycast> KivCustomRaycast::Get(engine::Object* obj) {
  auto w = std::make_shared<KivCustomRaycast>();
  w->Init(obj);
  return w;
}

void KivIgnoreRaycast::Init(engine::Object* obj) {
  _raycast = UIPluginFactory::GetIgnoreRaycast(obj);
  auto* c = dynamic_cast<engine::Component*>(_raycast);
  isComponent_ = c != nullptr;
  live_ = c;
}
void KivIgnoreRaycast::Release() {
  if (_raycast != nullptr && (!isComponent_ || live_)) _raycast->Release();
  _raycast = nullptr;
}
IIgnoreRaycast* KivIgnoreRaycast::Get(engine::Object* obj) { return UIPluginFactory::GetIgnoreRaycast(obj); }

}  // namespace Raycast
}  // namespace KivUI
