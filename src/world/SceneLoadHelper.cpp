/*
 * Runs a scene load as a chain: Load records the request and asks for the bundle, the bundle's
 * completion starts sceneTask, and that waits frame by frame until it can call finish. Each
 * resumed step first checks the life token, gone once the loader is released, and the request
 * number, which differs once a newer Load has come in. Success and failure are alternatives, and
 * either path clears both stored actions.
 */
#include "world/SceneLoadHelper.h"

#include <utility>

#include "assets/AssetMgr.h"
#include "assets/AssetThread.h"
#include "assets/PoolMgr.h"
#include "core/KivLuaCall.h"
#include "core/LuaCallCmd.h"
#include "foundation/LogUtils.h"
#include "platform/engine/Debug.h"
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

bool SceneLoadHelper::IsSafeSceneName(const std::string& name) {
  // The ".." test matches anywhere, so "a..b" is refused as well. An embedded NUL is refused
  // because it would cut the name short wherever it is read as a C string.
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

void SceneLoadHelper::fail(const std::string& reason) {
  _onFinish = nullptr;
  // Moved out and cleared before the call, because the action may call Load again; clearing
  // afterwards would wipe the new request's actions.
  std::function<void(const std::string&)> onFail = std::move(_onFail);
  _onFail = nullptr;
  engine::Debug::LogError(reason);
  if (onFail) onFail(reason);
}

void SceneLoadHelper::Load(const std::string& name, std::function<void()> onFinish,
                           std::function<void(const std::string& reason)> onFail) {
  _curName = name;
  _onFinish = std::move(onFinish);
  _onFail = std::move(onFail);
  // Taken before the name check, so even a refused name cancels a load in progress: with load 1
  // waiting, this makes _load 2, and load 1's callbacks see 1 != 2 and return.
  const uint64_t load = ++_load;
  if (!IsSafeSceneName(name)) {
    fail("scene name refused: \"" + name + "\"");
    return;
  }
  const engine::LifeToken token = _life.token();
  const KivBundle::CallbackOwner owner = KivBundle::CallbackOwner::Token(token);
  KivBundle::AssetComplete complete(
      owner, [this, token, load](const std::string& path, std::shared_ptr<KivBundle::KivAsset> asset) {
        // Only the latest request goes on; an earlier one's bundle is just cached.
        if (token.gone() || load != _load) return;
        if (!asset) {
          fail("scene bundle not loaded: " + path);
          return;
        }
        KivBundle::AssetThread::LoadFileFromAnsyc(sceneTask(token, this, load));
      });
  KivBundle::AssetProgress progress(owner, [this, token, load](const std::string&, int32_t done, int32_t total) {
    if (token.gone() || load != _load) return;
    // 3 of 4 parts report 0.75; a total of 0 reports 0 instead of dividing by zero.
    onProcess(total > 0 ? static_cast<float>(done) / static_cast<float>(total) : 0.0f, kLoadingTip);
  });
  KivBundle::AssetLoader::WWW(curSceneSource(), std::move(complete), nullptr, std::move(progress), true, false, false);
}

engine::Task SceneLoadHelper::sceneTask(engine::LifeToken token, SceneLoadHelper* self, uint64_t load) {
  std::shared_ptr<engine::AsyncOperation> op = engine::SceneManager::LoadSceneAsync(self->_curName);
  co_await engine::NextFrame{};
  while (!op->isDone()) {
    // The token is the coroutine's own copy and is tested first: after a release self dangles, so
    // self->_load must not be read.
    if (token.gone() || load != self->_load) co_return;
    // The scene phase reports on a scale of its own, 0 to a third, after the bundle phase's 0 to 1.
    onProcess(op->progress() / 3.0f, kLoadingTip);
    co_await engine::NextFrame{};
  }
  // Checked again because the loop can end right after a wait during which the loader was released
  // or a newer Load arrived.
  if (token.gone() || load != self->_load) co_return;
  self->finish();
  co_await engine::NextFrame{};
}

void SceneLoadHelper::finish() {
  KivUtils::LogUtils::Flush();
  KivBundle::PoolMgr::OnLoadLevel();
  // The path is built from _curName, so this must come before the finish action, which may start
  // another Load and change the name.
  KivBundle::AssetLoader::ReleaseAsset(curSceneSource(), true);
  KivBundle::AssetLoader::ClearUnused();
  // The finish action runs once: a load that completes after it has run finds none.
  std::function<void()> onFinish = std::move(_onFinish);
  _onFinish = nullptr;
  _onFail = nullptr;
  if (onFinish) onFinish();
}

}  // namespace KivWorld
