// Colliders, rigidbodies and the ray, sphere and capsule casts for scripts.
#include <optional>
#include <tuple>
#include <vector>

#include "platform/engine/Collider.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Ray.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector3.h"
#include "platform/lua/RenderBindingParts.h"

namespace lua::detail {
namespace {

using namespace engine;

// A hit as scripts keep it: the collider is held weakly, so a hit kept after its collider is
// gone answers nil for it rather than a dangling object.
struct ScriptHit {
  // Declared by hand because the constructor below would otherwise suppress the implicit one.
  ScriptHit() = default;
  // Copies the plain values and turns the raw collider pointer into a weak handle. It is explicit,
  // so each place where an engine hit becomes a script hit can be seen in the code.
  explicit ScriptHit(const RaycastHit& h)
      : point(h.point), normal(h.normal), distance(h.distance), collider(h.collider) {}
  Vector3 point;
  Vector3 normal;
  float distance = 0.0f;
  Handle<Collider> collider;
  // Rebuilds an engine hit from the stored values, resolving the handle at the moment of the call.
  // The transform and rigidbody properties go through it, so they follow the collider as it is now
  // and not as it was when the cast ran.
  RaycastHit Get() const {
    RaycastHit h;
    h.point = point;
    h.normal = normal;
    h.distance = distance;
    h.collider = collider.get();
    return h;
  }
};

// Converts a whole result list, keeping its order; no hits give an empty vector. The raw collider
// pointers go no further than this function.
std::vector<ScriptHit> ToScript(const std::vector<RaycastHit>& hits) {
  std::vector<ScriptHit> out;
  out.reserve(hits.size());
  for (const RaycastHit& h : hits) out.emplace_back(h);
  return out;
}

}  // namespace

// Collider is registered ahead of the box, sphere and capsule classes that name it as their base.
// The trigger enum and the hit class come before the casts that take and return them.
void RegisterPhysics(Binder& b) {
  // The engine's getters and setters share one name, so each property wraps them in lambdas that
  // select the overload; a bare member pointer would be ambiguous. Bounds and attachedRigidbody
  // are given a getter alone.
  b.cls<Collider, Component>("Collider")
      .prop(
          "enabled", [](const Collider& c) { return c.enabled(); }, [](Collider& c, bool v) { c.enabled(v); })
      .prop(
          "isTrigger", [](const Collider& c) { return c.isTrigger(); }, [](Collider& c, bool v) { c.isTrigger(v); })
      .prop("bounds", [](const Collider& c) { return c.bounds(); })
      .prop("attachedRigidbody", [](const Collider& c) { return c.attachedRigidbody(); });
  b.cls<BoxCollider, Collider>("BoxCollider")
      .prop(
          "center", [](const BoxCollider& c) { return c.center(); },
          [](BoxCollider& c, const Vector3& v) { c.center(v); })
      .prop(
          "size", [](const BoxCollider& c) { return c.size(); }, [](BoxCollider& c, const Vector3& v) { c.size(v); });
  b.cls<SphereCollider, Collider>("SphereCollider")
      .prop(
          "center", [](const SphereCollider& c) { return c.center(); },
          [](SphereCollider& c, const Vector3& v) { c.center(v); })
      .prop(
          "radius", [](const SphereCollider& c) { return c.radius(); },
          [](SphereCollider& c, float r) { c.radius(r); });
  b.cls<CapsuleCollider, Collider>("CapsuleCollider")
      .prop(
          "center", [](const CapsuleCollider& c) { return c.center(); },
          [](CapsuleCollider& c, const Vector3& v) { c.center(v); })
      .prop(
          "radius", [](const CapsuleCollider& c) { return c.radius(); },
          [](CapsuleCollider& c, float r) { c.radius(r); })
      .prop(
          "height", [](const CapsuleCollider& c) { return c.height(); },
          [](CapsuleCollider& c, float h) { c.height(h); })
      .prop(
          "direction", [](const CapsuleCollider& c) { return c.direction(); },
          [](CapsuleCollider& c, int32_t d) { c.direction(d); });
  // The velocity getter returns its vector by value. To change one component, a script has to
  // assign a whole vector back, since editing the returned one does not reach the body.
  b.cls<Rigidbody, Component>("Rigidbody")
      .prop(
          "isKinematic", [](const Rigidbody& r) { return r.isKinematic(); },
          [](Rigidbody& r, bool v) { r.isKinematic(v); })
      .prop(
          "useGravity", [](const Rigidbody& r) { return r.useGravity(); },
          [](Rigidbody& r, bool v) { r.useGravity(v); })
      .prop(
          "detectCollisions", [](const Rigidbody& r) { return r.detectCollisions(); },
          [](Rigidbody& r, bool v) { r.detectCollisions(v); })
      .prop(
          "freezeRotation", [](const Rigidbody& r) { return r.freezeRotation(); },
          [](Rigidbody& r, bool v) { r.freezeRotation(v); })
      .prop(
          "mass", [](const Rigidbody& r) { return r.mass(); }, [](Rigidbody& r, float v) { r.mass(v); })
      .prop(
          "velocity", [](const Rigidbody& r) { return r.velocity(); },
          [](Rigidbody& r, const Vector3& v) { r.velocity(v); });

  b.enm<QueryTriggerInteraction>("QueryTriggerInteraction")
      .value("UseGlobal", QueryTriggerInteraction::UseGlobal)
      .value("Ignore", QueryTriggerInteraction::Ignore)
      .value("Collide", QueryTriggerInteraction::Collide);
  // Scripts see the name RaycastHit, but the bound type is ScriptHit, so the engine's own hit
  // struct with its raw pointer is never handed to them.
  b.cls<ScriptHit>("RaycastHit")
      .prop("point", &ScriptHit::point)
      .prop("normal", &ScriptHit::normal)
      .prop("distance", &ScriptHit::distance)
      .prop("collider", [](const ScriptHit& h) { return h.collider.get(); })
      .prop("transform", [](const ScriptHit& h) { return h.Get().transform(); })
      .prop("rigidbody", [](const ScriptHit& h) { return h.Get().rigidbody(); });

  // A cast with a hit answers true and the hit (scripts have no out parameters); a miss answers
  // false alone.
  using Q = QueryTriggerInteraction;
  // These two and Q::UseGlobal are the trailing defaults of the casts below. They line up with the
  // last parameters of each lambda, so a new parameter needs its default at the matching place.
  constexpr float inf = Physics::kInfinity;
  constexpr int32_t mask = Physics::DefaultRaycastLayers;
  // Shared by both Raycast forms so that they answer alike. The engine hit lives only inside the
  // call and is converted to a ScriptHit before it returns.
  auto cast = [](const Ray& ray, float dist, int32_t m, Q q) -> std::tuple<bool, std::optional<ScriptHit>> {
    RaycastHit hit;
    if (Physics::Raycast(ray, hit, dist, m, q)) return {true, ScriptHit(hit)};
    return {false, std::nullopt};
  };
  // Raycast is registered twice, once for a Ray and once for an origin and a direction. The second
  // lambda captures cast by value because the registered function outlives this one, and a
  // reference to the local would dangle.
  b.cls<Physics>("Physics")
      .constant("DefaultRaycastLayers", Physics::DefaultRaycastLayers)
      .constant("IgnoreRaycastLayer", Physics::IgnoreRaycastLayer)
      .constant("AllLayers", Physics::AllLayers)
      .sprop(
          "queriesHitTriggers", [] { return Physics::queriesHitTriggers(); },
          [](bool v) { Physics::queriesHitTriggers(v); })
      .fn("Raycast", cast, inf, mask, Q::UseGlobal)
      .fn(
          "Raycast",
          [cast](const Vector3& o, const Vector3& d, float dist, int32_t m, Q q) {
            // Builds the ray from its two vectors and then takes the same path as the Ray form,
            // with the same answer.
            return cast(Ray(o, d), dist, m, q);
          },
          inf, mask, Q::UseGlobal)
      .fn(
          "RaycastAll",
          [](const Ray& ray, float dist, int32_t m, Q q) { return ToScript(Physics::RaycastAll(ray, dist, m, q)); },
          inf, mask, Q::UseGlobal)
      .fn(
          "Linecast",
          [](const Vector3& s, const Vector3& e, int32_t m, Q q) -> std::tuple<bool, std::optional<ScriptHit>> {
            // The two end points fix the length of a line cast, so it has no distance parameter
            // and just two defaults, the layer mask and the trigger mode.
            RaycastHit hit;
            if (Physics::Linecast(s, e, hit, m, q)) return {true, ScriptHit(hit)};
            return {false, std::nullopt};
          },
          mask, Q::UseGlobal);
}

}  // namespace lua::detail
