/*
 * Holds the global physics settings in one state object, created on first use and shared by all
 * the static functions. The layer matrix is an array of bit rows, one per layer, where a set bit
 * means the pair is ignored, so zeroed rows let everything collide. Access takes no lock.
 */
#include "platform/engine/Physics.h"

#include <array>
#include <string>

#include "platform/engine/Debug.h"
#include "platform/engine/LayerMask.h"

namespace engine {
namespace {
constexpr Vector3 kDefaultGravity{0.0f, -9.81f, 0.0f};

struct PhysicsState {
  Vector3 gravity = kDefaultGravity;
  // Bit j of ignored[i]: layers i and j do not collide.
  std::array<uint32_t, LayerMask::kLayerCount> ignored{};
  bool queriesHitTriggers = true;
};

PhysicsState& S() {
  static PhysicsState state;
  return state;
}

bool CheckLayers(int32_t a, int32_t b) {
  if (LayerMask::IsValidLayer(a) && LayerMask::IsValidLayer(b)) return true;
  Debug::LogError("Physics.IgnoreLayerCollision: layer numbers must be between 0 and 31, not " + std::to_string(a) +
                  " and " + std::to_string(b));
  return false;
}
}  // namespace

Vector3 Physics::gravity() { return S().gravity; }
void Physics::SetGravity(const Vector3& g) { S().gravity = g; }

void Physics::IgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore) {
  if (!CheckLayers(layer1, layer2)) return;
  auto& m = S().ignored;
  // Each pair is stored in both rows, so a lookup reads just one. Ignoring layers 8 and 9 sets bit
  // 9 in row 8 and bit 8 in row 9. The unsigned one keeps the shift well defined for layer 31.
  const uint32_t bit1 = uint32_t{1} << layer1;
  const uint32_t bit2 = uint32_t{1} << layer2;
  if (ignore) {
    m[static_cast<size_t>(layer1)] |= bit2;
    m[static_cast<size_t>(layer2)] |= bit1;
  } else {
    m[static_cast<size_t>(layer1)] &= ~bit2;
    m[static_cast<size_t>(layer2)] &= ~bit1;
  }
}

bool Physics::GetIgnoreLayerCollision(int32_t layer1, int32_t layer2) {
  if (!LayerMask::IsValidLayer(layer1) || !LayerMask::IsValidLayer(layer2)) return false;
  return (S().ignored[static_cast<size_t>(layer1)] & (uint32_t{1} << layer2)) != 0;
}

int32_t Physics::GetLayerCollisionMask(int32_t layer) {
  if (!LayerMask::IsValidLayer(layer)) return 0;
  // Inverting the row turns ignored layers into colliding ones: with only layer 9 ignored, the
  // result has every bit set but bit 9.
  return static_cast<int32_t>(~S().ignored[static_cast<size_t>(layer)]);
}

bool Physics::queriesHitTriggers() { return S().queriesHitTriggers; }
void Physics::queriesHitTriggers(bool value) { S().queriesHitTriggers = value; }

void Physics::Reset() { S() = PhysicsState{}; }

}  // namespace engine
