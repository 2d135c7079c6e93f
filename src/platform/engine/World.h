#pragma once
// Internal to the engine library: the store of every game object and scene, the per-hook lists
// of behaviours, deferred destruction, and the frame-time state. Framework code uses the public
// headers instead.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"

namespace engine {

namespace detail {
struct TimeState {
  double deltaTime = 0.0;  // scaled, capped
  double unscaledDeltaTime = 0.0;
  double time = 0.0;
  double unscaledTime = 0.0;
  double fixedTime = 0.0;
  double levelLoadTime = 0.0;
  double fixedDeltaTime = 0.02;
  double maximumDeltaTime = 1.0 / 3.0;
  double timeScale = 1.0;
  bool inFixedTimeStep = false;
  // The last kSmoothFrames scaled delta times (a ring) and how many of them are filled.
  static constexpr int kSmoothFrames = 8;
  double recent[kSmoothFrames] = {};
  int recentCount = 0;
  int recentNext = 0;
  double smoothDeltaTime = 0.0;
};
TimeState& Times();
// The frame counter, readable from any thread (async operations stamp their completion).
int64_t FrameCounter();
std::vector<std::pair<int32_t, SceneManager::SceneSource>>& SceneSources();
void SetFrameCounter(int64_t frame);
}  // namespace detail

class World {
 public:
  static World& Get();

  enum HookList { kUpdate = 0, kLateUpdate = 1, kFixedUpdate = 2, kOnGUI = 3 };

  GameObject* NewGameObject(std::string name, Scene* scene);
  Component* Attach(GameObject* go, std::unique_ptr<Component> component, const ComponentType* type);
  // Puts `transform` in the place of the object's transform: pose, parent, children, instance
  // id and handles move over; the old one reads as destroyed.
  Transform* ReplaceTransform(GameObject* go, std::unique_ptr<Transform> transform, const ComponentType* type);
  void SetActive(GameObject* go, bool value);
  void RefreshActive(GameObject* go);  // after a change of activeSelf or of the parent
  void SetEnabled(Behaviour* b, bool value);

  void Destroy(Object* obj, double delay);
  void DestroyNow(Object* obj);
  void DontDestroyOnLoad(Object* obj);
  GameObject* Clone(const GameObject* original, Transform* parent, bool worldPositionStays);

  // Scenes.
  Scene* activeScene();
  Scene* persistentScene();
  Scene* NewScene(std::string name);
  std::vector<std::unique_ptr<Scene>>& scenes() { return scenes_; }
  void SetActiveScene(Scene* s) { active_ = s; }
  void AddRoot(GameObject* go, Scene* scene, int32_t index = -1);
  void RemoveRoot(GameObject* go);
  void UnloadSceneObjects(bool includeLoadedScenes);
  void QueueSceneLoad(std::string name, LoadSceneMode mode, std::shared_ptr<AsyncOperation> op);

  // Frame stages.
  void RunStarts();
  void Dispatch(HookList list);
  void RunFixedSteps();
  void RunDeferredDestruction();
  void RunSceneLoads();
  void FreeGraveyard();
  void ForEachActiveBehaviour(void (*fn)(Behaviour*, bool), bool arg);

  int32_t objectCount() const { return static_cast<int32_t>(objects_.size()); }
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

  // Destroys everything and returns to the start-up state.
  void Reset();

 private:
  World();
  void Enable(Behaviour* b);
  void Disable(Behaviour* b);
  void Register(Behaviour* b);
  void Unregister(Behaviour* b);
  void Compact(HookList list);
  void DestroyTree(GameObject* go);
  void DestroyComponent(Component* c);
  void CollectTree(GameObject* go, std::vector<GameObject*>& out);
  void Bury(GameObject* go);

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<std::unique_ptr<Object>> graveyard_;
  std::vector<std::unique_ptr<Component>> deadComponents_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  std::vector<std::unique_ptr<Scene>> deadScenes_;
  Scene* active_ = nullptr;
  Scene* persistent_ = nullptr;
  int32_t nextSceneHandle_ = 1;

  std::vector<Behaviour*> lists_[4];
  int32_t holes_[4] = {0, 0, 0, 0};
  int32_t iterating_[4] = {0, 0, 0, 0};
  std::vector<Behaviour*> pendingStart_;
  std::vector<Behaviour*> startBatch_;

  struct Delayed {
    Object* obj;
    LifeToken life;
    double at;
  };
  std::vector<Delayed> delayed_;
  std::vector<Delayed> delayedBatch_;

  struct SceneLoad {
    std::string name;
    LoadSceneMode mode;
    std::shared_ptr<AsyncOperation> op;
  };
  std::vector<SceneLoad> sceneLoads_;
};

// Calls a hook, logging an exception that escapes it as the engine does, and goes on.
void LogHookException();
template <class F>
inline void CallHook(F&& f) {
  try {
    f();
  } catch (...) {
    LogHookException();
  }
}

}  // namespace engine
