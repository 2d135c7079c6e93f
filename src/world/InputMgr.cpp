#include "world/InputMgr.h"

#include "core/AppLifecycle.h"
#include "platform/engine/GameObject.h"

InputMgr* InputMgr::Instance() {
  if (InputMgr* m = _instance.get()) return m;
  if (AppLifecycle::IsQuitting()) return nullptr;
  auto* go = engine::GameObject::Create(kObjectName);
  engine::Object::DontDestroyOnLoad(go);
  _instance = go->AddComponent<InputMgr>();
  return _instance.get();
}

void InputMgr::Release() {
  if (InputMgr* m = _instance.get()) engine::Object::DestroyImmediate(m->gameObject());
  _instance.reset();
}

void InputMgr::OnDestroy() {
  if (_instance.get() == this) _instance.reset();
}
