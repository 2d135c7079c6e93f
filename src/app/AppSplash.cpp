/*
 * Defers the launcher scene load by one frame through a coroutine on the component.
 */
#include "app/AppSplash.h"

#include "platform/engine/Scene.h"
#include "platform/engine/Task.h"

namespace {
engine::Task LoadLauncher() {
  co_await engine::NextFrame{};
  engine::SceneManager::LoadScene(AppSplash::kLauncherScene);
}
}  // namespace

void AppSplash::Start() { StartCoroutine(LoadLauncher()); }
