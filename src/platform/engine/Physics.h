#pragma once
// World-wide physics settings (the gravity vector, the layer collision matrix) and the ray and
// line casts against the colliders of Collider.h.
//
// Casts see colliders that are enabled, on an object active in the hierarchy, on a layer inside
// the mask, and not triggers unless the trigger option lets them. A cast whose direction is zero
// or not a number, or whose distance is negative or not a number, hits nothing; an infinite
// distance is allowed. A ray that starts inside a collider does not hit that collider.
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/engine/Ray.h"
#include "platform/engine/Vector3.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

struct RaycastHit {
  Vector3 point;
  Vector3 normal;  // unit, facing the ray
  float distance = 0.0f;
  Collider* collider = nullptr;

  // The collider's rigidbody, if any; the transform is the rigidbody's when there is one, else
  // the collider's (null when no collider was hit).
  Rigidbody* rigidbody() const;
  Transform* transform() const;
};

class Physics {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  // The default world's gravity, (0, -9.81, 0) unless set.
  static Vector3 gravity();
  static void SetGravity(const Vector3& g);

  // The collision matrix: every pair of layers collides unless told otherwise. The matrix is
  // symmetric; a layer with itself means objects of that layer with one another. A layer number
  // outside 0..31 logs an error and changes nothing (reading it answers false).
  static void IgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int32_t layer1, int32_t layer2);
  // The mask of layers that objects on `layer` collide with; 0 for a number outside 0..31.
  static int32_t GetLayerCollisionMask(int32_t layer);

  // Every layer but "Ignore Raycast" (2).
  static constexpr int32_t DefaultRaycastLayers = ~(1 << 2);
  static constexpr int32_t IgnoreRaycastLayer = 1 << 2;
  static constexpr int32_t AllLayers = -1;

  // Whether casts with QueryTriggerInteraction::UseGlobal hit triggers (true unless set).
  static bool queriesHitTriggers();
  static void queriesHitTriggers(bool value);

  // The nearest hit along the ray within `maxDistance`.
  static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
                      int32_t layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance = kInfinity,
                      int32_t layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Ray& ray, float maxDistance = kInfinity, int32_t layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                      int32_t layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Every collider the ray meets (one hit each), nearest first.
  static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                            int32_t layerMask = DefaultRaycastLayers,
                                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance = kInfinity, int32_t layerMask = DefaultRaycastLayers,
                                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Fills `results` (kept to its size) and answers how many it holds, nearest first; no allocation.
  static int32_t RaycastNonAlloc(const Ray& ray, std::vector<RaycastHit>& results, float maxDistance = kInfinity,
                                 int32_t layerMask = DefaultRaycastLayers,
                                 QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // The nearest hit on the segment from `start` to `end`.
  static bool Linecast(const Vector3& start, const Vector3& end, int32_t layerMask = DefaultRaycastLayers,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit,
                       int32_t layerMask = DefaultRaycastLayers,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // Back to the defaults (gravity, every pair colliding, triggers hit); used between tests.
  static void Reset();
};

}  // namespace engine
