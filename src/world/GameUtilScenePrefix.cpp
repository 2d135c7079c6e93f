// GameUtil's scene prefix: it reads the UI root's rectangle and the screen configuration's
// applied size, so it is built with the screen configuration.
#include "platform/engine/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "world/GameUtil.h"
#include "world/ScreenConfig.h"

bool GameUtil::RefreshScenePrefix() {
  engine::GameObject* root = engine::GameObject::Find("BloodRoot");
  auto* rt = root != nullptr ? dynamic_cast<engine::RectTransform*>(root->transform()) : nullptr;
  const int32_t w = ScreenConfig::REAL_SCREEN_WIDTH, h = ScreenConfig::REAL_SCREEN_HEIGHT;
  if (rt == nullptr || w <= 0 || h <= 0) return false;
  const engine::Rect r = rt->rect();
  _scenePrefix = engine::Vector3(r.width / static_cast<float>(w), r.height / static_cast<float>(h), 1.0f);
  _scenePrefixKnown = true;
  return true;
}

std::optional<engine::Vector3> GameUtil::getScenePrefix() {
  if (!_scenePrefixKnown) RefreshScenePrefix();
  if (!_scenePrefixKnown) return std::nullopt;
  return _scenePrefix;
}

void GameUtil::ResetScenePrefix() {
  _scenePrefix = engine::Vector3(0, 0, 0);
  _scenePrefixKnown = false;
}
