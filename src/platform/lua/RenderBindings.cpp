#include "platform/lua/RenderBindings.h"

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/Bounds.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Color.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Material.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Ray.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Shader.h"
#include "platform/engine/TextMesh.h"
#include "platform/engine/Vector4.h"

namespace lua {
namespace {

using namespace engine;

// A hit as scripts keep it: the collider is held weakly, so a hit kept after its collider is
// gone answers nil for it rather than a dangling object.
struct ScriptHit {
  ScriptHit() = default;
  explicit ScriptHit(const RaycastHit& h)
      : point(h.point), normal(h.normal), distance(h.distance), collider(h.collider) {}
  Vector3 point;
  Vector3 normal;
  float distance = 0.0f;
  Handle<Collider> collider;
  RaycastHit Get() const {
    RaycastHit h;
    h.point = point;
    h.normal = normal;
    h.distance = distance;
    h.collider = collider.get();
    return h;
  }
};

std::vector<ScriptHit> ToScript(const std::vector<RaycastHit>& hits) {
  std::vector<ScriptHit> out;
  out.reserve(hits.size());
  for (const RaycastHit& h : hits) out.emplace_back(h);
  return out;
}

void RegisterValues(Binder& b) {
  b.cls<Color>("Color")
      .ctor<>()
      .ctorWith<float, float, float, float>(1.0f)
      .prop("r", &Color::r)
      .prop("g", &Color::g)
      .prop("b", &Color::b)
      .prop("a", &Color::a)
      .method("Equals", [](const Color& a, const Color& o) { return a == o; })
      .sprop("white", [] { return Color::white(); })
      .sprop("black", [] { return Color::black(); })
      .sprop("red", [] { return Color(1, 0, 0, 1); })
      .sprop("green", [] { return Color(0, 1, 0, 1); })
      .sprop("blue", [] { return Color(0, 0, 1, 1); })
      .sprop("clear", [] { return Color(0, 0, 0, 0); })
      .fn("Lerp", [](const Color& a, const Color& c, float t) { return Color::Lerp(a, c, t); });

  b.cls<Color32>("Color32")
      .ctor<>()
      .ctor<uint8_t, uint8_t, uint8_t, uint8_t>()
      .prop("r", &Color32::r)
      .prop("g", &Color32::g)
      .prop("b", &Color32::b)
      .prop("a", &Color32::a)
      .method("Equals", [](const Color32& a, const Color32& o) { return a == o; })
      .method("ToColor", [](const Color32& c) { return static_cast<Color>(c); })
      .fn("FromColor", [](const Color& c) { return Color32(c); });

  b.cls<Matrix4x4>("Matrix4x4")
      .ctor<>()
      .sprop("identity", [] { return Matrix4x4::identity(); })
      .sprop("zero", [] { return Matrix4x4::zero(); })
      .method("Get", [](const Matrix4x4& m, int32_t row, int32_t col) { return m(row & 3, col & 3); })
      .method("Set", [](Matrix4x4& m, int32_t row, int32_t col, float v) { m(row & 3, col & 3) = v; })
      .prop("m00", [](const Matrix4x4& m) { return m.m00(); })
      .prop("m01", [](const Matrix4x4& m) { return m.m01(); })
      .prop("m02", [](const Matrix4x4& m) { return m.m02(); })
      .prop("m03", [](const Matrix4x4& m) { return m.m03(); })
      .prop("m10", [](const Matrix4x4& m) { return m.m10(); })
      .prop("m11", [](const Matrix4x4& m) { return m.m11(); })
      .prop("m12", [](const Matrix4x4& m) { return m.m12(); })
      .prop("m13", [](const Matrix4x4& m) { return m.m13(); })
      .prop("m20", [](const Matrix4x4& m) { return m.m20(); })
      .prop("m21", [](const Matrix4x4& m) { return m.m21(); })
      .prop("m22", [](const Matrix4x4& m) { return m.m22(); })
      .prop("m23", [](const Matrix4x4& m) { return m.m23(); })
      .prop("m30", [](const Matrix4x4& m) { return m.m30(); })
      .prop("m31", [](const Matrix4x4& m) { return m.m31(); })
      .prop("m32", [](const Matrix4x4& m) { return m.m32(); })
      .prop("m33", [](const Matrix4x4& m) { return m.m33(); })
      .prop("inverse", [](const Matrix4x4& m) { return m.inverse(); })
      .method("MultiplyPoint", [](const Matrix4x4& m, const Vector3& p) { return m.MultiplyPoint(p); })
      .method("MultiplyPoint3x4", [](const Matrix4x4& m, const Vector3& p) { return m.MultiplyPoint3x4(p); })
      .method("MultiplyVector", [](const Matrix4x4& m, const Vector3& v) { return m.MultiplyVector(v); });

  b.cls<Vector4>("Vector4")
      .ctor<>()
      .ctorWith<float, float, float, float>(0.0f)
      .prop("x", &Vector4::x)
      .prop("y", &Vector4::y)
      .prop("z", &Vector4::z)
      .prop("w", &Vector4::w);

  b.cls<Bounds>("Bounds")
      .ctor<>()
      .ctor<Vector3, Vector3>()
      .prop("center", &Bounds::center)
      .prop("extents", &Bounds::extents)
      .prop(
          "size", [](const Bounds& v) { return v.size(); }, [](Bounds& v, const Vector3& s) { v.size(s); })
      .prop("min", [](const Bounds& v) { return v.min(); })
      .prop("max", [](const Bounds& v) { return v.max(); })
      .method("Contains", [](const Bounds& v, const Vector3& p) { return v.Contains(p); })
      .method("Encapsulate", [](Bounds& v, const Vector3& p) { v.Encapsulate(p); })
      .method("Intersects", [](const Bounds& v, const Bounds& o) { return v.Intersects(o); });

  b.cls<Ray>("Ray")
      .ctor<Vector3, Vector3>()
      .prop(
          "origin", [](const Ray& r) { return r.origin(); }, [](Ray& r, const Vector3& v) { r.origin(v); })
      .prop(
          "direction", [](const Ray& r) { return r.direction(); }, [](Ray& r, const Vector3& v) { r.direction(v); })
      .method("GetPoint", [](const Ray& r, float d) { return r.GetPoint(d); });
}

void RegisterMaterials(Binder& b) {
  b.cls<Shader, Object>("Shader")
      .fn("Find", [](const std::string& name) { return Shader::Find(name); })
      .fn("PropertyToID", [](const std::string& name) { return Shader::PropertyToID(name); })
      .prop("isSupported", [](const Shader& s) { return s.isSupported(); })
      .prop("renderQueue", [](const Shader& s) { return s.renderQueue(); });

  b.cls<Texture, Object>("Texture")
      .prop("width", [](const Texture& t) { return t.width(); })
      .prop("height", [](const Texture& t) { return t.height(); });

  b.cls<Material, Object>("Material")
      .fn("New", [](std::shared_ptr<Shader> s) { return std::make_shared<Material>(std::move(s)); })
      .fn("New",
          [](const Material* other) {
            return other != nullptr ? std::make_shared<Material>(*other) : std::make_shared<Material>();
          })
      .prop(
          "shader", [](const Material& m) { return m.sharedShader(); },
          [](Material& m, std::shared_ptr<Shader> s) { m.shader(std::move(s)); })
      .prop(
          "renderQueue", [](const Material& m) { return m.renderQueue(); },
          [](Material& m, int32_t q) { m.renderQueue(q); })
      .prop(
          "color", [](const Material& m) { return m.color(); }, [](Material& m, const Color& c) { m.color(c); })
      .prop(
          "mainTexture", [](const Material& m) { return m.GetSharedTexture("_MainTex"); },
          [](Material& m, std::shared_ptr<Texture> t) { m.mainTexture(std::move(t)); })
      .prop(
          "mainTextureOffset", [](const Material& m) { return m.mainTextureOffset(); },
          [](Material& m, const Vector2& v) { m.mainTextureOffset(v); })
      .prop(
          "mainTextureScale", [](const Material& m) { return m.mainTextureScale(); },
          [](Material& m, const Vector2& v) { m.mainTextureScale(v); })
      .method("HasProperty", [](const Material& m, const std::string& n) { return m.HasProperty(n); })
      .method("GetFloat", [](const Material& m, const std::string& n) { return m.GetFloat(n); })
      .method("SetFloat", [](Material& m, const std::string& n, float v) { m.SetFloat(n, v); })
      .method("GetInt", [](const Material& m, const std::string& n) { return m.GetInt(n); })
      .method("SetInt", [](Material& m, const std::string& n, int32_t v) { m.SetInt(n, v); })
      .method("GetColor", [](const Material& m, const std::string& n) { return m.GetColor(n); })
      .method("SetColor", [](Material& m, const std::string& n, const Color& c) { m.SetColor(n, c); })
      .method("GetVector", [](const Material& m, const std::string& n) { return m.GetVector(n); })
      .method("SetVector", [](Material& m, const std::string& n, const Vector4& v) { m.SetVector(n, v); })
      .method("GetTexture", [](const Material& m, const std::string& n) { return m.GetSharedTexture(n); })
      .method("SetTexture",
              [](Material& m, const std::string& n, std::shared_ptr<Texture> t) { m.SetTexture(n, std::move(t)); })
      .method("GetTextureOffset", [](const Material& m, const std::string& n) { return m.GetTextureOffset(n); })
      .method("SetTextureOffset", [](Material& m, const std::string& n, const Vector2& v) { m.SetTextureOffset(n, v); })
      .method("GetTextureScale", [](const Material& m, const std::string& n) { return m.GetTextureScale(n); })
      .method("SetTextureScale", [](Material& m, const std::string& n, const Vector2& v) { m.SetTextureScale(n, v); })
      .method("EnableKeyword", [](Material& m, const std::string& k) { m.EnableKeyword(k); })
      .method("DisableKeyword", [](Material& m, const std::string& k) { m.DisableKeyword(k); })
      .method("IsKeywordEnabled", [](const Material& m, const std::string& k) { return m.IsKeywordEnabled(k); })
      .method("CopyPropertiesFromMaterial", [](Material& m, const Material* o) {
        if (o != nullptr) m.CopyPropertiesFromMaterial(*o);
      });
}

void RegisterRenderers(Binder& b) {
  b.cls<Mesh, Object>("Mesh")
      .fn("New", [] { return std::make_shared<Mesh>(); })
      .prop("vertexCount", [](const Mesh& m) { return m.vertexCount(); })
      .prop(
          "vertices", [](const Mesh& m) { return m.vertices(); },
          [](Mesh& m, std::vector<Vector3> v) { m.vertices(std::move(v)); })
      .prop(
          "normals", [](const Mesh& m) { return m.normals(); },
          [](Mesh& m, std::vector<Vector3> v) { m.normals(std::move(v)); })
      .prop(
          "uv", [](const Mesh& m) { return m.uv(); }, [](Mesh& m, std::vector<Vector2> v) { m.uv(std::move(v)); })
      .prop(
          "uv2", [](const Mesh& m) { return m.uv2(); }, [](Mesh& m, std::vector<Vector2> v) { m.uv2(std::move(v)); })
      .prop(
          "tangents", [](const Mesh& m) { return m.tangents(); },
          [](Mesh& m, std::vector<Vector4> v) { m.tangents(std::move(v)); })
      .prop(
          "colors", [](const Mesh& m) { return m.colors(); },
          [](Mesh& m, std::vector<Color> v) { m.colors(std::move(v)); })
      .prop(
          "triangles", [](const Mesh& m) { return m.triangles(); },
          [](Mesh& m, std::vector<int32_t> t) { m.triangles(std::move(t)); })
      .prop(
          "bounds", [](const Mesh& m) { return m.bounds(); }, [](Mesh& m, const Bounds& v) { m.bounds(v); })
      .method("RecalculateBounds", [](Mesh& m) { m.RecalculateBounds(); })
      .method("RecalculateNormals", [](Mesh& m) { m.RecalculateNormals(); })
      .method("Clear", [](Mesh& m) { m.Clear(); });

  b.cls<MeshFilter, Component>("MeshFilter")
      .prop(
          "sharedMesh", [](const MeshFilter& f) { return f.sharedMesh(); },
          [](MeshFilter& f, std::shared_ptr<Mesh> m) { f.sharedMesh(std::move(m)); })
      .prop(
          "mesh", [](MeshFilter& f) { return f.mesh(); },
          [](MeshFilter& f, std::shared_ptr<Mesh> m) { f.mesh(std::move(m)); });

  b.cls<Renderer, Component>("Renderer")
      .prop(
          "enabled", [](const Renderer& r) { return r.enabled(); }, [](Renderer& r, bool v) { r.enabled(v); })
      .prop("isVisible", [](const Renderer& r) { return r.isVisible(); })
      .prop(
          "sharedMaterial", [](const Renderer& r) { return r.sharedMaterialRef(); },
          [](Renderer& r, std::shared_ptr<Material> m) { r.sharedMaterial(std::move(m)); })
      .prop(
          "sharedMaterials", [](const Renderer& r) { return r.sharedMaterials(); },
          [](Renderer& r, std::vector<std::shared_ptr<Material>> l) { r.sharedMaterials(std::move(l)); })
      .prop(
          "material", [](Renderer& r) { return r.material(); },
          [](Renderer& r, std::shared_ptr<Material> m) { r.material(std::move(m)); })
      .prop(
          "materials", [](Renderer& r) { return r.materials(); },
          [](Renderer& r, std::vector<std::shared_ptr<Material>> l) { r.materials(std::move(l)); })
      .prop(
          "sortingOrder", [](const Renderer& r) { return r.sortingOrder(); },
          [](Renderer& r, int32_t v) { r.sortingOrder(v); })
      .prop(
          "sortingLayerName", [](const Renderer& r) { return r.sortingLayerName(); },
          [](Renderer& r, std::string v) { r.sortingLayerName(std::move(v)); })
      .prop(
          "sortingLayerID", [](const Renderer& r) { return r.sortingLayerID(); },
          [](Renderer& r, int32_t v) { r.sortingLayerID(v); })
      .prop(
          "receiveShadows", [](const Renderer& r) { return r.receiveShadows(); },
          [](Renderer& r, bool v) { r.receiveShadows(v); })
      .prop("bounds", [](const Renderer& r) { return r.bounds(); });

  b.cls<MeshRenderer, Renderer>("MeshRenderer");
  b.cls<SkinnedMeshRenderer, Renderer>("SkinnedMeshRenderer")
      .prop(
          "sharedMesh", [](const SkinnedMeshRenderer& r) { return r.sharedMesh(); },
          [](SkinnedMeshRenderer& r, std::shared_ptr<Mesh> m) { r.sharedMesh(std::move(m)); })
      .method("BakeMesh", [](const SkinnedMeshRenderer& r, Mesh* into) { r.BakeMesh(into); });
  b.cls<SpriteRenderer, Renderer>("SpriteRenderer")
      .prop(
          "color", [](const SpriteRenderer& r) { return r.color(); },
          [](SpriteRenderer& r, const Color& c) { r.color(c); })
      .prop(
          "flipX", [](const SpriteRenderer& r) { return r.flipX(); }, [](SpriteRenderer& r, bool v) { r.flipX(v); })
      .prop(
          "flipY", [](const SpriteRenderer& r) { return r.flipY(); }, [](SpriteRenderer& r, bool v) { r.flipY(v); });
  b.cls<ParticleSystemRenderer, Renderer>("ParticleSystemRenderer");

  // The system first: its nested types go into its class table.
  b.cls<ParticleSystem, Behaviour>("ParticleSystem")
      .prop("main", [](ParticleSystem& p) { return p.main(); })
      .prop("isPlaying", [](const ParticleSystem& p) { return p.isPlaying(); })
      .prop("isPaused", [](const ParticleSystem& p) { return p.isPaused(); })
      .prop("isStopped", [](const ParticleSystem& p) { return p.isStopped(); })
      .method(
          "Play", [](ParticleSystem& p, bool children) { p.Play(children); }, true)
      .method(
          "Stop", [](ParticleSystem& p, bool children) { p.Stop(children); }, true)
      .method(
          "Pause", [](ParticleSystem& p, bool children) { p.Pause(children); }, true)
      .method(
          "Clear", [](ParticleSystem& p, bool children) { p.Clear(children); }, true);

  b.cls<MinMaxCurve>("ParticleSystem.MinMaxCurve")
      .ctor<float>()
      .ctor<float, float>()
      .prop("constant", &MinMaxCurve::constant)
      .prop("constantMin", &MinMaxCurve::constantMin)
      .prop("constantMax", &MinMaxCurve::constantMax);
  b.cls<MinMaxGradient>("ParticleSystem.MinMaxGradient")
      .ctor<Color>()
      .ctor<Color, Color>()
      .prop("color", &MinMaxGradient::color)
      .prop("colorMin", &MinMaxGradient::colorMin)
      .prop("colorMax", &MinMaxGradient::colorMax);
  b.cls<ParticleSystem::MainModule>("ParticleSystem.MainModule")
      .prop(
          "startSize", [](const ParticleSystem::MainModule& m) { return m.startSize(); },
          [](ParticleSystem::MainModule& m, const MinMaxCurve& c) { m.startSize(c); })
      .prop(
          "startSizeMultiplier", [](const ParticleSystem::MainModule& m) { return m.startSizeMultiplier(); },
          [](ParticleSystem::MainModule& m, float v) { m.startSizeMultiplier(v); })
      .prop(
          "startColor", [](const ParticleSystem::MainModule& m) { return m.startColor(); },
          [](ParticleSystem::MainModule& m, const MinMaxGradient& g) { m.startColor(g); })
      .prop(
          "loop", [](const ParticleSystem::MainModule& m) { return m.loop(); },
          [](ParticleSystem::MainModule& m, bool v) { m.loop(v); })
      .prop(
          "playOnAwake", [](const ParticleSystem::MainModule& m) { return m.playOnAwake(); },
          [](ParticleSystem::MainModule& m, bool v) { m.playOnAwake(v); });
  b.cls<TextMesh, Component>("TextMesh")
      .prop(
          "text", [](const TextMesh& t) { return t.text(); }, [](TextMesh& t, std::string v) { t.text(std::move(v)); })
      .prop(
          "fontSize", [](const TextMesh& t) { return t.fontSize(); }, [](TextMesh& t, int32_t v) { t.fontSize(v); })
      .prop(
          "characterSize", [](const TextMesh& t) { return t.characterSize(); },
          [](TextMesh& t, float v) { t.characterSize(v); })
      .prop(
          "color", [](const TextMesh& t) { return t.color(); }, [](TextMesh& t, const Color& c) { t.color(c); });

  b.enm<PrimitiveType>("PrimitiveType")
      .value("Sphere", PrimitiveType::Sphere)
      .value("Capsule", PrimitiveType::Capsule)
      .value("Cylinder", PrimitiveType::Cylinder)
      .value("Cube", PrimitiveType::Cube)
      .value("Plane", PrimitiveType::Plane)
      .value("Quad", PrimitiveType::Quad);
  b.cls<GameObject, Object>("GameObject")
      .fn("CreatePrimitive", [](PrimitiveType t) { return GameObject::CreatePrimitive(t); })
      .prop(
          "isStatic", [](const GameObject& g) { return g.isStatic(); }, [](GameObject& g, bool v) { g.isStatic(v); });
}

void RegisterPhysics(Binder& b) {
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
  constexpr float inf = Physics::kInfinity;
  constexpr int32_t mask = Physics::DefaultRaycastLayers;
  auto cast = [](const Ray& ray, float dist, int32_t m, Q q) -> std::tuple<bool, std::optional<ScriptHit>> {
    RaycastHit hit;
    if (Physics::Raycast(ray, hit, dist, m, q)) return {true, ScriptHit(hit)};
    return {false, std::nullopt};
  };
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
            RaycastHit hit;
            if (Physics::Linecast(s, e, hit, m, q)) return {true, ScriptHit(hit)};
            return {false, std::nullopt};
          },
          mask, Q::UseGlobal);
}

}  // namespace

void RegisterRenderBindings(Binder& b) {
  RegisterValues(b);
  RegisterMaterials(b);
  RegisterRenderers(b);
  RegisterPhysics(b);
}

}  // namespace lua
