/*
 * Keeps one process-wide set of fog and ambient values behind static accessors. Getters return
 * copies from the shared state, and setters overwrite one field as given, with no range check, so
 * a fog start beyond the fog end is stored as it is.
 */
#include "platform/engine/RenderSettings.h"

namespace engine {
namespace {
struct EnvState {
  bool fog = false;
  FogMode mode = FogMode::ExponentialSquared;
  Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
  float density = 0.01f;
  float start = 0.0f;
  float end = 300.0f;
  Color ambient{0.2f, 0.2f, 0.2f, 1.0f};
  float ambientIntensity = 1.0f;
};
// Built on first use, so the accessors also work during static initialisation.
EnvState& S() {
  static EnvState s;
  return s;
}
}  // namespace

bool RenderSettings::fog() { return S().fog; }
void RenderSettings::fog(bool on) { S().fog = on; }
FogMode RenderSettings::fogMode() { return S().mode; }
void RenderSettings::fogMode(FogMode mode) { S().mode = mode; }
Color RenderSettings::fogColor() { return S().fogColor; }
void RenderSettings::fogColor(const Color& c) { S().fogColor = c; }
float RenderSettings::fogDensity() { return S().density; }
void RenderSettings::fogDensity(float d) { S().density = d; }
float RenderSettings::fogStartDistance() { return S().start; }
void RenderSettings::fogStartDistance(float d) { S().start = d; }
float RenderSettings::fogEndDistance() { return S().end; }
void RenderSettings::fogEndDistance(float d) { S().end = d; }
Color RenderSettings::ambientLight() { return S().ambient; }
void RenderSettings::ambientLight(const Color& c) { S().ambient = c; }
float RenderSettings::ambientIntensity() { return S().ambientIntensity; }
void RenderSettings::ambientIntensity(float v) { S().ambientIntensity = v; }
// The member initialisers of Envstate hold the defaults, so a new field needs only its initialiser
// to be covered here.
void RenderSettings::Reset() { S() = EnvState{}; }

}  // namespace engine
