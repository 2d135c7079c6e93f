#pragma once
// GameUtil: small helpers shared by the script facades, the UI, the table pieces and the game
// world: a child object by name, colours written as comma-separated text, and the wall-clock
// time in milliseconds.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/engine/Color.h"
#include "platform/engine/Vector3.h"

namespace engine {
class Transform;
}

class GameUtil {
 public:
  // The first transform named exactly `name` in the tree under `root`, depth first: the root
  // itself, then each child in order with its whole subtree before the next child. Destroyed
  // objects are skipped. Null when none matches or `root` is null or destroyed.
  static engine::Transform* findChildsByName(engine::Transform* root, std::string_view name);

  // Red, green, blue and alpha from the first four comma-separated parts of `strColor`, each a
  // decimal integer from 0 to 255 (white space around it and a sign allowed); further parts are
  // ignored. An empty text gives opaque white. Fewer than four parts, or a part that is no such
  // integer, throws std::invalid_argument.
  static engine::Color32 StringToColor32(std::string_view strColor);

  // The same for a floating-point colour: four decimal numbers, taken as they stand (0 to 1 is
  // the usual range). An empty text gives opaque black. Failures as for StringToColor32.
  static engine::Color StringToColor(std::string_view strColor);

  // Milliseconds since 1970-01-01 00:00 UTC on the engine's wall clock.
  static int64_t CurrentTimeMillis();

  // The scale that places scene-anchored UI: the rectangle size of the UI root "BloodRoot" over
  // the applied screen size (x by width, y by height, z 1). Recomputes it and answers whether
  // it could: without "BloodRoot", or while the applied screen size is not set, the kept value
  // stays (and stays unknown until a refresh succeeds). Built with the screen configuration,
  // which refreshes it whenever it applies a resolution (world library).
  static bool RefreshScenePrefix();
  // The kept prefix, computed first while it is unknown; nothing while it cannot be known.
  static std::optional<engine::Vector3> getScenePrefix();
  // Forgets the prefix (framework reset of tests and tools).
  static void ResetScenePrefix();

 private:
  static inline engine::Vector3 _scenePrefix{0, 0, 0};
  static inline bool _scenePrefixKnown = false;
};
