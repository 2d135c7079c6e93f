#pragma once
// Trigger areas: invisible boxes listed in a scene's side file "data/scenearea/<scene>.txt"
// (JSON, SceneAreaConfig). Parse replaces the top-level "AreaRoot" (placed at the file's
// position) and builds every area at once: a child "area" on the TransparentFX layer with a
// SceneAreaListener, a trigger box of (length, hight, width) and a rigidbody without gravity.
// The player's object (tag "MainPlayer") walking into an area sends script call 16 with the
// area's tag, on every entry.
//
// Scripts reach the builder through the reflection module. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Reflect.h"

struct SceneAreaTrigerConfig {
  int32_t areaTag = 0;
  float angle = 0;
  float posX = 0, posY = 0, posZ = 0;
  // Box size: length along x, hight along y, width along z.
  float length = 0, width = 0, hight = 0;
};
MJ_RECORD(SceneAreaTrigerConfig, areaTag, angle, posX, posY, posZ, length, width, hight)

struct SceneAreaConfig {
  float posX = 0, posY = 0, posZ = 0;
  std::vector<SceneAreaTrigerConfig> lst;
};
MJ_RECORD(SceneAreaConfig, posX, posY, posZ, lst)

class SceneAreaHelper {
 public:
  static constexpr const char* kFolder = "data/scenearea/";
  static constexpr const char* kRootName = "AreaRoot";

  static void Parse(const std::string& name);
};
