#include "platform/engine/Physics.h"

namespace engine {
namespace {
constexpr Vector3 kDefaultGravity{0.0f, -9.81f, 0.0f};
Vector3& G() {
  static Vector3 g = kDefaultGravity;
  return g;
}
}  // namespace

Vector3 Physics::gravity() { return G(); }
void Physics::SetGravity(const Vector3& g) { G() = g; }
void Physics::Reset() { G() = kDefaultGravity; }

}  // namespace engine
