#include "platform/engine/Tags.h"

#include <algorithm>

namespace engine {

const std::vector<std::string>& Tags::All() {
  static const std::vector<std::string> tags = {
      // The engine's own.
      "Untagged", "Respawn", "Finish", "EditorOnly", "MainCamera", "Player", "GameController",
      // The game's.
      "Camera2D", "MainUI", "MapModel", "MainPlayer", "MapNav", "MapEffect", "MapTrigger", "light", "lightcamera",
      "DoNotExport", "StoryCamera", "Navmesh", "CreateRoleTag",
      // Scene environment: the sky and cloud objects whose materials an environment change tints.
      "sky", "cloud"};
  return tags;
}

bool Tags::IsDefined(std::string_view tag) {
  const auto& all = All();
  return std::find(all.begin(), all.end(), tag) != all.end();
}

}  // namespace engine
