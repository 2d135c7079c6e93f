#pragma once
// Air walls: invisible blocking boxes listed in a scene's side file "data/airwall/<scene>.txt"
// (JSON, AirWallRootData). Parse reads the file and prepares an empty top-level "AirWallRoot";
// a wall is built the first time it is shown, as the child "AirWallItem<index>" with a box
// collider on the AirWallMask layer, dressed with its model (unpooled, through the model table).
// Showing raises a wall out of the ground (6 units below its place, linear, 1.5 s); hiding sinks
// it again and then deactivates it.
//
// A wall shown again while hidden or sinking stops the sinking and rises from where it stands;
// hiding a rising wall stops the rise first. A model that arrives after its wall is gone
// (removeAll, a new Parse) goes back to the pools. Main thread only; scripts reach the builder
// through the reflection module.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Reflect.h"

namespace engine {
class GameObject;
}

struct AirWallNodeData {
  std::string prefab;  // model id in the model table
  std::string name;    // name given to the loaded model object
};
MJ_RECORD(AirWallNodeData, prefab, name)

struct AirWallItemData {
  std::string name;
  int32_t index = 0;
  float x = 0, y = 0, z = 0;
  float angle = 0;
  float sizeX = 0, sizeY = 0, sizeZ = 0;
  float boxX = 1, boxY = 20, boxZ = 1;
  AirWallNodeData node;
};
MJ_RECORD(AirWallItemData, name, index, x, y, z, angle, sizeX, sizeY, sizeZ, boxX, boxY, boxZ, node)

struct AirWallRootData {
  std::string name = "AirWallRoot";
  std::vector<AirWallItemData> items;
};
MJ_RECORD(AirWallRootData, name, items)

class SceneAirWallHelp {
 public:
  static constexpr float hideY = 6.0f;
  static constexpr float kMoveSeconds = 1.5f;
  static constexpr const char* kFolder = "data/airwall/";
  static constexpr const char* kRootName = "AirWallRoot";
  static constexpr const char* kItemPrefix = "AirWallItem";

  // The last parsed file; null before the first Parse that found its file.
  static inline std::shared_ptr<AirWallRootData> rootData;

  static void Parse(const std::string& name);
  static void showItemByIndex(int32_t index);
  static void hideItemByIndex(int32_t index);
  static void removeAll();
  // The first item with that index, or null.
  static const AirWallItemData* findItemByIndex(int32_t index);
  static void generateNode(const AirWallNodeData& nodeData, engine::GameObject* item);

  // Forgets the parsed file (quit, tests).
  static void Release();
};
