#pragma once
// GameUtil: small helpers shared by the script facades, the UI, the table pieces and the game
// world. The ones that need only the engine (a child object by name, colours written as
// comma-separated text, the wall-clock time in milliseconds) are GameUtilCore's
// (core/GameUtilCore.h); this folder adds the ones that read the game world: the scene-anchored
// UI scale over the screen configuration, the ground probes on the world's layers, the fading
// afterimage of a character and the animation-event receiver.
#include <optional>

#include "core/GameUtilCore.h"
#include "platform/engine/Vector3.h"

namespace engine {
class GameObject;
class SkinnedMeshRenderer;
}  // namespace engine

class GameUtil : public GameUtilCore {
 public:
  // The scale that places scene-anchored UI: the rectangle size of the UI root "BloodRoot" over
  // the applied screen size (x by width, y by height, z 1). Recomputes it and answers whether
  // it could: without "BloodRoot", or while the applied screen size is not set, the kept value
  // stays (and stays unknown until a refresh succeeds). The screen configuration refreshes it
  // whenever it applies a resolution.
  static bool RefreshScenePrefix();
  // The kept prefix, computed first while it is unknown; nothing while it cannot be known.
  static std::optional<engine::Vector3> getScenePrefix();
  // Forgets the prefix (framework reset of tests and tools).
  static void ResetScenePrefix();

  // Ground probes: a ray from (p.x, kGroundRayHeight, p.z) straight down over kGroundRayLength
  // units. GetGroundMask: the point hit on the "GroundMask" layer, else MathHelper's no-position
  // sentinel (-10000, -10000, -10000). GetGround: the sentinel when the mask ray misses (no
  // ground ray is cast then), else the point hit on the "Ground" layer or the sentinel.
  static engine::Vector3 GetGroundMask(const engine::Vector3& p);
  static engine::Vector3 GetGround(const engine::Vector3& p);
  // A point on the ground mask along `dir` from `origin`: tries origin + dir x len, halving len
  // until the mask is hit; `origin` once len is below 0.01.
  static engine::Vector3 GetSamplePoint2(const engine::Vector3& origin, const engine::Vector3& dir, float len);
  // A fading copy of the skinned renderer's current pose: a new object "Baker" at the
  // renderer's world pose with the baked mesh, a material of the shadow shader with the
  // renderer's main texture, "_Color1" red and "_Color2" yellow, and the fade component
  // "RoleFade", which fades it out and destroys it. Null for a null renderer.
  static engine::GameObject* meshBaker(engine::SkinnedMeshRenderer* render);
  // Adds the animation-event receiver "ActionFrameEvent" when the object is present and has none.
  static void AddActionFrameEvent(engine::GameObject* go);

  static constexpr float kGroundRayHeight = 300.0f;
  static constexpr float kGroundRayLength = 400.0f;
  static constexpr const char* kShadowShader = "qirn/Character/ShadowMode";

 private:
  static inline engine::Vector3 _scenePrefix{0, 0, 0};
  static inline bool _scenePrefixKnown = false;
};
