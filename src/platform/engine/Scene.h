#pragma once
// Scenes and the scene manager. One scene is active; new root objects go there. Objects kept
// with DontDestroyOnLoad move to the persistent scene "DontDestroyOnLoad", which a scene load
// leaves alone. Loading a scene by name asks the registered scene sources to fill it (the
// bundle code registers one); it takes effect at the end of the frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/AsyncOperation.h"

namespace engine {

class GameObject;

enum class LoadSceneMode { Single, Additive };

class Scene {
 public:
  const std::string& name() const { return name_; }
  int32_t buildIndex() const { return buildIndex_; }
  void buildIndex(int32_t value) { buildIndex_ = value; }
  int32_t handle() const { return handle_; }
  bool isLoaded() const { return loaded_; }
  int32_t rootCount() const { return static_cast<int32_t>(roots_.size()); }
  // Live root objects in sibling order.
  std::vector<GameObject*> GetRootGameObjects() const;

 private:
  friend class World;
  friend class Transform;
  friend class SceneManager;
  std::string name_;
  int32_t buildIndex_ = -1;
  int32_t handle_ = 0;
  bool loaded_ = true;
  std::vector<GameObject*> roots_;
};

class SceneManager {
 public:
  using SceneLoaded = std::function<void(Scene* scene, LoadSceneMode mode)>;
  // Fills `scene` (named as asked) and returns true when it knows the scene.
  using SceneSource = std::function<bool(const std::string& name, Scene& scene)>;

  static Scene* GetActiveScene();
  static bool SetActiveScene(Scene* scene);
  // The scene of the objects kept across loads.
  static Scene* persistentScene();
  // A new empty loaded scene (not active).
  static Scene* CreateScene(std::string name);
  static int32_t sceneCount();  // loaded scenes, the persistent one not counted
  static Scene* GetSceneAt(int32_t index);
  static Scene* GetSceneByName(const std::string& name);

  static int32_t AddSceneLoaded(SceneLoaded callback);
  static void RemoveSceneLoaded(int32_t id);
  static int32_t AddSceneSource(SceneSource source);
  static void RemoveSceneSource(int32_t id);

  // Loads at the end of the frame: Single first unloads every loaded scene's objects (the
  // persistent ones stay), then the new scene becomes active. Unknown name: error, nothing.
  static void LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
  // The same; the operation completes when the scene has loaded (or failed to).
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name,
                                                        LoadSceneMode mode = LoadSceneMode::Single);
  // Destroys now every object of the loaded scenes except the persistent ones.
  static void UnloadActiveSceneObjects();
  // Calls the scene-loaded callbacks (for loaders that build scenes themselves).
  static void NotifySceneLoaded(Scene* scene, LoadSceneMode mode);
};

}  // namespace engine
