/*
 * Holds the table that ties layer numbers to names and answers lookups in both directions by array
 * position. NameToLayer scans for a name, and both GetMask overloads feed its result to LayerBit
 * to build a mask bit by bit. NamedLayers filters the same table into a list that is built once.
 */
#include "platform/engine/LayerMask.h"

#include <array>

namespace engine {
namespace {

// The project's layers. 0..7 are the engine's own slots (3, 6 and 7 unused); the game's layers
// start at 8. This is the one place that gives a layer its number.
constexpr std::array<const char*, LayerMask::kLayerCount> kLayerNames = {
    "Default",           // 0
    "TransparentFX",     // 1
    "Ignore Raycast",    // 2
    "",                  // 3
    "Water",             // 4
    "UI",                // 5
    "",                  // 6
    "",                  // 7
    "Role",              // 8
    "MainRole",          // 9
    "Ground",            // 10
    "GroundMask",        // 11
    "BlockCameraMask",   // 12
    "BlockWallMask",     // 13
    "Teleporter",        // 14
    "Drop",              // 15
    "Title",             // 16
    "Npc",               // 17
    "Trap",              // 18
    "CGRole",            // 19
    "OcclusionMask",     // 20
    "SceneEffectMask",   // 21
    "AirWallMask",       // 22
    "TransparentFXNpc",  // 23
    "NoMainCamera",      // 24
    "",
    "",
    "",
    "",
    "",
    "",
    "",
};

}  // namespace

int32_t LayerMask::NameToLayer(std::string_view name) {
  // Unnamed slots are stored as empty text, so without this test an empty name would match the
  // first of them.
  if (name.empty()) return -1;
  for (int32_t i = 0; i < kLayerCount; ++i) {
    if (name == kLayerNames[static_cast<size_t>(i)]) return i;
  }
  return -1;
}

std::string LayerMask::LayerToName(int32_t layer) {
  if (!IsValidLayer(layer)) return {};
  return kLayerNames[static_cast<size_t>(layer)];
}

int32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  int32_t mask = 0;
  // "Ground" (10) and "Drop" (15) give 1024 | 32768 = 33792. Naming a layer twice changes nothing,
  // since its bit is already set.
  for (std::string_view n : names) mask |= LayerBit(NameToLayer(n));
  return mask;
}

int32_t LayerMask::GetMask(const std::vector<std::string>& names) {
  int32_t mask = 0;
  for (const std::string& n : names) mask |= LayerBit(NameToLayer(n));
  return mask;
}

const std::vector<LayerMask::Entry>& LayerMask::NamedLayers() {
  // Built on the first call and then shared; the entries point at the table's string literals,
  // which live as long as the program.
  static const std::vector<Entry> entries = [] {
    std::vector<Entry> out;
    for (int32_t i = 0; i < kLayerCount; ++i) {
      if (kLayerNames[static_cast<size_t>(i)][0] != '\0') out.push_back({i, kLayerNames[static_cast<size_t>(i)]});
    }
    return out;
  }();
  return entries;
}

}  // namespace engine
