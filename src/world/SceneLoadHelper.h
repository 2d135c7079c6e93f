#pragma once
// SceneLoadHelper: the game world's scene loader. Given a scene name it requests the scene's
// bundle "scenemap/<name>/<name>" through the bundle queue, reports the share of parts loaded
// to the scripts, then has the engine load the scene of that name on the task host, reports a
// third of the engine's progress while it waits, clears what lives for one level and runs the
// caller's finish action once.
//
// It keeps one current load: a later Load replaces the name and the finish action, and only the
// latest request goes on to a scene task (an earlier one that is still running stops), so the
// finish action runs once. Each phase reports on its own scale: the bundle phase 0 to 1, then
// the scene phase from 0 again, up to a third. A scene bundle that cannot be loaded, and a name that
// would leave the scene folder (empty, with a path separator or ".."), run the failure action
// with the reason instead of the scene load. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/Lifetime.h"
#include "platform/engine/Task.h"

namespace KivWorld {

class SceneLoadHelper {
 public:
  // The tip text that goes with every progress report of a scene load.
  static constexpr const char* kLoadingTip = "玩命加载场景中........";

  // The loader, created on first use and kept for the run.
  static SceneLoadHelper* Instance();
  // Drops the loader; a load still running goes quiet (its finish action is never called).
  static void Release();

  void Load(const std::string& name, std::function<void()> onFinish,
            std::function<void(const std::string& reason)> onFail = nullptr);
  // Whether a scene name stays inside its folder of the scene bundles.
  static bool IsSafeSceneName(const std::string& name);
  // Sends script call 21 with the progress and the tip text.
  static void onProcess(float process, const std::string& tips);

  // "scenemap/<name>/<name>" of the current load.
  std::string curSceneSource() const;
  const std::string& curName() const { return _curName; }

 private:
  static engine::Task sceneTask(engine::LifeToken token, SceneLoadHelper* self, uint64_t load);
  void finish();
  void fail(const std::string& reason);

  static inline std::unique_ptr<SceneLoadHelper> _instance;
  std::string _curName;
  std::function<void()> _onFinish;
  std::function<void(const std::string&)> _onFail;
  uint64_t _load = 0;  // number of the latest request
  // Owner of the callbacks and tasks of this loader: they stop once it is released.
  engine::Lifetime _life;
};

}  // namespace KivWorld
