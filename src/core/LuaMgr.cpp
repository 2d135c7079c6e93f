#include "core/LuaMgr.h"

#include "core/AppLifecycle.h"
#include "core/LuaSvr.h"
#include "platform/engine/GameObject.h"

std::unique_ptr<LuaMgr> LuaMgr::_instance;
engine::Handle<LuaSvr> LuaMgr::luaSvr;

LuaMgr& LuaMgr::Instance() {
  if (!_instance) _instance.reset(new LuaMgr());
  return *_instance;
}

void LuaMgr::initilize() {
  if (AppLifecycle::IsQuitting()) return;
  Instance();
  auto* go = engine::GameObject::Create("LuaSvrProxy");
  LuaSvr* svr = go->AddComponent<LuaSvr>();
  luaSvr = svr;
  engine::Object::DontDestroyOnLoad(go);
}

void LuaMgr::Release() {
  if (!_instance) return;
  // At once: the host's quit steps (and the state's close) run here, while the services after
  // it in the quit order, the file proxy among them, are still there.
  if (auto* go = engine::GameObject::Find("LuaSvrProxy")) engine::Object::DestroyImmediate(go);
  luaSvr = nullptr;
  _instance.reset();
}

void LuaMgr::CallQuit() {
  if (LuaSvr* svr = luaSvr.get()) svr->CallQuitFunction();
}
