#include "core/LuaMgr.h"

#include "core/LuaSvr.h"
#include "platform/engine/GameObject.h"

std::unique_ptr<LuaMgr> LuaMgr::_instance;
engine::Handle<LuaSvr> LuaMgr::luaSvr;

LuaMgr& LuaMgr::Instance() {
  if (!_instance) _instance.reset(new LuaMgr());
  return *_instance;
}

void LuaMgr::initilize() {
  Instance();
  auto* go = engine::GameObject::Create("LuaSvrProxy");
  LuaSvr* svr = go->AddComponent<LuaSvr>();
  luaSvr = svr;
  engine::Object::DontDestroyOnLoad(go);
}

void LuaMgr::Release() {
  if (!_instance) return;
  if (auto* go = engine::GameObject::Find("LuaSvrProxy")) engine::Object::Destroy(go);
  luaSvr = nullptr;
  _instance.reset();
}
