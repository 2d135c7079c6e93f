#include "effects/EffectMgr.h"

#include "core/AppLifecycle.h"

EffectMgr* EffectMgr::Instance() {
  if (_instance) return _instance.get();
  if (AppLifecycle::IsQuitting()) return nullptr;
  _instance.reset(new EffectMgr());
  auto* go = engine::GameObject::Create(kRootName);
  engine::Object::DontDestroyOnLoad(go);
  _instance->root_ = go;
  return _instance.get();
}

void EffectMgr::Release() {
  if (!_instance) return;
  std::unique_ptr<EffectMgr> mgr = std::move(_instance);
  if (engine::GameObject* go = mgr->root_.get()) engine::Object::DestroyImmediate(go);
  showEffectCount = 0;
}
