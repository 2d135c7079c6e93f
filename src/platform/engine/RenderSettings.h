#pragma once
// The scene's environment values: fog and ambient light. They are values only; the headless
// renderer does not draw fog. Player::Shutdown puts them back to the defaults.
#include <cstdint>

#include "platform/engine/Color.h"

namespace engine {

enum class FogMode : int32_t { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

class RenderSettings {
 public:
  static bool fog();
  static void fog(bool on);
  // Any number is kept as given (a scene may store one the engine does not know).
  static FogMode fogMode();
  static void fogMode(FogMode mode);
  static Color fogColor();
  static void fogColor(const Color& c);
  static float fogDensity();
  static void fogDensity(float d);
  static float fogStartDistance();
  static void fogStartDistance(float d);
  static float fogEndDistance();
  static void fogEndDistance(float d);
  static Color ambientLight();
  static void ambientLight(const Color& c);
  static float ambientIntensity();
  static void ambientIntensity(float v);

  // Fog off, exponential squared, grey (0.5, 0.5, 0.5), density 0.01, from 0 to 300; ambient
  // light (0.2, 0.2, 0.2) at intensity 1.
  static void Reset();
};

}  // namespace engine
