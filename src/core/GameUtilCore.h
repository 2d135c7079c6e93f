#pragma once
// GameUtilCore: the part of `GameUtil` (world/GameUtil.h) that needs only the engine, so that
// every folder from core up may use it: a child object by name, colours written as
// comma-separated text, and the wall-clock time in milliseconds.
#include <cstdint>
#include <string_view>

#include "platform/engine/Color.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

class GameUtilCore {
 public:
  // The first transform named exactly `name` in the tree under `root`, depth first: the root
  // itself, then each child in order with its whole subtree before the next child. Destroyed
  // objects are skipped. Null when none matches or `root` is null or destroyed.
  static engine::Transform* findChildsByName(engine::Transform* root, std::string_view name);
  // Makes `child` a child of `parent` with position zero, rotation identity and scale one, and
  // copies the parent's layer onto the child object itself (not its descendants). Nothing when
  // either is missing or destroyed. Answers `child`.
  static engine::GameObject* SetChild(engine::GameObject* parent, engine::GameObject* child);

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
};
