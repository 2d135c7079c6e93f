#include "world/SceneAssetHelper.h"

#include "core/KivLuaCall.h"
#include "core/LuaCallCmd.h"
#include "platform/engine/Application.h"
#include "platform/engine/GameObject.h"
#include "world/SceneLoadHelper.h"

namespace KivBundle {

SceneAssetHelper* SceneAssetHelper::Instance() {
  if (!_instance) {
    _instance = std::make_unique<SceneAssetHelper>();
    _IsInit = true;
  }
  return _instance.get();
}

void SceneAssetHelper::Release() {
  _instance.reset();
  _IsInit = false;
}

void SceneAssetHelper::LoadLevel(const std::optional<std::string>& name) {
  _type = LevelType::Other;
  if (name == _sceneName) {
    loadComplete();
    return;
  }
  _sceneName = name;
  loadInstance(name);
}

void SceneAssetHelper::LoadGameLevel(int32_t /*sceneID*/) { _type = LevelType::Game; }

void SceneAssetHelper::loadInstance(const std::optional<std::string>& name) {
  KivWorld::SceneLoadHelper::Instance()->Load(
      name.value_or(std::string()),
      [] {
        if (_instance) _instance->loadComplete();
      },
      [](const std::string& reason) {
        // The scripts hear of the failure (call 10 with the reason) rather than waiting for
        // ever; the name is forgotten, so asking for it again loads again.
        if (!_instance) return;
        _instance->_sceneName.reset();
        KivLuaCallMgr::call(LuaCallCmd::OnLoadSceneComplete, reason);
      });
}

void SceneAssetHelper::loadComplete() {
  _state = SceneState::Gameing;
  if (engine::Application::platform() == engine::Platform::Editor) {
    ConvertLocalShader(engine::GameObject::Find("Static"));
    ConvertLocalShader(engine::GameObject::Find("MapDynamicObj"));
  }
  KivLuaCallMgr::call(LuaCallCmd::OnLoadSceneComplete);
}

void SceneAssetHelper::ConvertLocalShader(engine::GameObject* obj) {
  if (!engine::IsAlive(obj)) return;
  // Materials of this engine name their shader and the running app resolves the name each
  // time it draws, so a material loaded from a bundle already uses the app's shader of that
  // name: there is nothing to re-bind.
}

}  // namespace KivBundle
