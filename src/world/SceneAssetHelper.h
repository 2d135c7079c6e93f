#pragma once
// SceneAssetHelper: the scene-level load entry the scripts reach. It hands a scene name to the
// game world's scene loader, which loads the scene's bundle and then the scene; when that is
// done it tells the scripts with call 10 (OnLoadSceneComplete). A load that fails (no bundle, a
// refused name) sends call 10 with the reason as its one argument. Asking again for the scene
// asked for last completes at once without loading. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class GameObject;
}

namespace KivBundle {

class SceneAssetHelper {
 public:
  enum class LevelType : int32_t { Game = 0, Other = 1 };
  enum class SceneState : int32_t { Transitions = 0, Gameing = 1 };

  // The instance, created on first use; it lives for the run.
  static SceneAssetHelper* Instance();
  static bool IsInit() { return _IsInit; }
  // Drops the instance (quit and tests).
  static void Release();

  // The scene last asked for; absent before the first request.
  const std::optional<std::string>& SceneName() const { return _sceneName; }
  SceneState State() const { return _state; }
  LevelType Type() const { return _type; }

  // Loads the scene `name` (absent like a script's nil), or completes at once when it is the
  // scene asked for last.
  void LoadLevel(const std::optional<std::string>& name);
  // Marks the next level as a game level; nothing else.
  void LoadGameLevel(int32_t sceneID);
  void loadInstance(const std::optional<std::string>& name);
  // Marks the level as playing, re-binds scene shaders on the editor, then sends call 10.
  void loadComplete();
  // Gives the renderers of `obj` and its active descendants shaders of this app; nothing for
  // an absent object.
  void ConvertLocalShader(engine::GameObject* obj);

 private:
  static inline std::unique_ptr<SceneAssetHelper> _instance;
  static inline bool _IsInit = false;
  LevelType _type = LevelType::Game;
  std::optional<std::string> _sceneName;
  SceneState _state = SceneState::Transitions;
};

}  // namespace KivBundle
