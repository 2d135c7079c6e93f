/*
 * Answers questions about scenes and passes scene changes on to World, which holds the scene list
 * and the active scene. The state kept here is two process-wide lists, the scene-loaded callbacks
 * and the scene sources, whose entries are found again by the id returned when they were added.
 * Loading a scene by name only queues a request in World; NotifySceneLoaded is what calls the
 * callbacks. Scenes are counted, indexed and searched without the persistent one.
 */
#include "platform/engine/Scene.h"

#include <algorithm>
#include <utility>

#include "platform/engine/Debug.h"
#include "platform/engine/World.h"

namespace engine {

namespace detail {
std::vector<std::pair<int32_t, SceneManager::SceneSource>>& SceneSources() {
  // Allocated once and never deleted, so the list can still be used while other static objects are
  // torn down.
  static auto* sources = new std::vector<std::pair<int32_t, SceneManager::SceneSource>>();
  return *sources;
}
}  // namespace detail

namespace {
std::vector<std::pair<int32_t, SceneManager::SceneLoaded>>& LoadedCallbacks() {
  static auto* callbacks = new std::vector<std::pair<int32_t, SceneManager::SceneLoaded>>();
  return *callbacks;
}
// One counter serves callbacks and sources alike, and ResetSceneCallbacks leaves it running, so an
// id from before a reset matches no later entry.
int32_t g_nextCallbackId = 1;
}  // namespace

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  out.reserve(roots_.size());
  for (GameObject* go : roots_) {
    // Dead objects can still be in roots_, so the result may be shorter than rootCount().
    if (IsAlive(go)) out.push_back(go);
  }
  return out;
}

Scene* SceneManager::GetActiveScene() { return World::Get().activeScene(); }

bool SceneManager::SetActiveScene(Scene* scene) {
  if (scene == nullptr || !scene->isLoaded() || scene == World::Get().persistentScene()) return false;
  World::Get().SetActiveScene(scene);
  return true;
}

Scene* SceneManager::persistentScene() { return World::Get().persistentScene(); }

Scene* SceneManager::CreateScene(std::string name) {
  World::Get().activeScene();  // the start-up scene comes first
  return World::Get().NewScene(std::move(name));
}

int32_t SceneManager::sceneCount() {
  World& w = World::Get();
  w.activeScene();
  int32_t n = 0;
  for (auto& s : w.scenes()) {
    if (s.get() != w.persistentScene()) ++n;
  }
  return n;
}

Scene* SceneManager::GetSceneAt(int32_t index) {
  World& w = World::Get();
  w.activeScene();
  int32_t n = 0;
  for (auto& s : w.scenes()) {
    if (s.get() == w.persistentScene()) continue;
    // The index skips the persistent scene: with the list persistent, A, B, index 1 gives B. A
    // negative or too large index ends in null.
    if (n++ == index) return s.get();
  }
  return nullptr;
}

Scene* SceneManager::GetSceneByName(const std::string& name) {
  World& w = World::Get();
  for (auto& s : w.scenes()) {
    if (s->name() == name && s.get() != w.persistentScene()) return s.get();
  }
  return nullptr;
}

int32_t SceneManager::AddSceneLoaded(SceneLoaded callback) {
  int32_t id = g_nextCallbackId++;
  LoadedCallbacks().emplace_back(id, std::move(callback));
  return id;
}

void SceneManager::RemoveSceneLoaded(int32_t id) {
  for (auto& c : LoadedCallbacks()) {
    if (c.first == id) c.second = nullptr;  // removed safely even while callbacks run
  }
  std::erase_if(LoadedCallbacks(), [&](auto& c) { return c.first == id && c.second == nullptr; });
}

int32_t SceneManager::AddSceneSource(SceneSource source) {
  int32_t id = g_nextCallbackId++;
  detail::SceneSources().emplace_back(id, std::move(source));
  return id;
}

void SceneManager::RemoveSceneSource(int32_t id) {
  std::erase_if(detail::SceneSources(), [&](auto& s) { return s.first == id; });
}

void SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
  World::Get().QueueSceneLoad(name, mode, nullptr);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
  auto op = std::make_shared<ManualAsyncOperation>();
  World::Get().QueueSceneLoad(name, mode, op);
  return op;
}

void SceneManager::UnloadActiveSceneObjects() { World::Get().UnloadSceneObjects(true); }

// A callback added during the pass is first called at the next one, because the loop walks a copy.
void SceneManager::NotifySceneLoaded(Scene* scene, LoadSceneMode mode) {
  auto callbacks = LoadedCallbacks();  // a callback may add or remove callbacks
  for (auto& c : callbacks) {
    if (c.second) CallHook([&] { c.second(scene, mode); });
  }
}

namespace detail {
// Called by the player between tests.
void ResetSceneCallbacks() {
  LoadedCallbacks().clear();
  SceneSources().clear();
}
}  // namespace detail

}  // namespace engine
