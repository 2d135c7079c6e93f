#include "world/SceneLoadHelper.h"

#include <utility>

#include "assets/AssetMgr.h"
#include "assets/AssetThread.h"
#include "assets/PoolMgr.h"
#include "core/KivLuaCall.h"
#include "core/LuaCallCmd.h"
#include "foundation/LogUtils.h"
#include "platform/engine/Scene.h"

namespace KivWorld {

SceneLoadHelper* SceneLoadHelper::Instance() {
  if (!_instance) _instance = std::make_unique<SceneLoadHelper>();
  return _instance.get();
}

void SceneLoadHelper::Release() { _instance.reset(); }

std::string SceneLoadHelper::curSceneSource() const { return "scenemap/" + _curName + "/" + _curName; }

void SceneLoadHelper::onProcess(float process, const std::string& tips) {
  KivLuaCallMgr::call(LuaCallCmd::onLoadSceneProcess, process, tips);
}

void SceneLoadHelper::Load(const std::string& name, std::function<void()> onFinish) {
  _curName = name;
  _onFinish = std::move(onFinish);
  const engine::LifeToken token = _life.token();
  const KivBundle::CallbackOwner owner = KivBundle::CallbackOwner::Token(token);
  KivBundle::AssetComplete complete(owner, [this, token](const std::string&, std::shared_ptr<KivBundle::KivAsset>) {
    if (token.gone()) return;
    KivBundle::AssetThread::LoadFileFromAnsyc(sceneTask(token, this));
  });
  KivBundle::AssetProgress progress(owner, [](const std::string&, int32_t done, int32_t total) {
    onProcess(total > 0 ? static_cast<float>(done) / static_cast<float>(total) : 0.0f, kLoadingTip);
  });
  KivBundle::AssetLoader::WWW(curSceneSource(), std::move(complete), nullptr, std::move(progress), true, false,
                              false);
}

engine::Task SceneLoadHelper::sceneTask(engine::LifeToken token, SceneLoadHelper* self) {
  std::shared_ptr<engine::AsyncOperation> op = engine::SceneManager::LoadSceneAsync(self->_curName);
  co_await engine::NextFrame{};
  while (!op->isDone()) {
    if (token.gone()) co_return;
    onProcess(op->progress() / 3.0f, kLoadingTip);
    co_await engine::NextFrame{};
  }
  if (token.gone()) co_return;
  self->finish();
  co_await engine::NextFrame{};
}

void SceneLoadHelper::finish() {
  KivUtils::LogUtils::Flush();
  KivBundle::PoolMgr::OnLoadLevel();
  KivBundle::AssetLoader::ReleaseAsset(curSceneSource(), true);
  KivBundle::AssetLoader::ClearUnused();
  // The finish action runs once: a load that completes after it has run finds none.
  std::function<void()> onFinish = std::move(_onFinish);
  _onFinish = nullptr;
  if (onFinish) onFinish();
}

}  // namespace KivWorld
