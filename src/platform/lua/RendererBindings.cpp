// Meshes, renderers, particle systems and text meshes for scripts.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Bounds.h"
#include "platform/engine/Color.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Material.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/TextMesh.h"
#include "platform/engine/Vector4.h"
#include "platform/lua/RenderBindingParts.h"

namespace lua::detail {

using namespace engine;

// Registers bases before the classes that name them, so Renderer comes ahead of its four
// subclasses. Accessors that use one C++ name for reading and writing are wrapped in lambdas that
// pick the overload, while plain fields such as MinMaxCurve::constant are bound by member pointer.
// The lambdas state no return type, so an accessor that returns a reference still yields a copy,
// and a script that changes a value it has read must assign it back.
void RegisterRenderers(Binder& b) {
  // The array properties cross as whole tables. A read builds a new table, so mesh.vertices[1] = v
  // changes only that table until the script assigns it back. On a write, Stack<std::vector> reads
  // elements 1 to the raw length and throws ArgError for the first that does not fit, before the
  // mesh is touched. Triangle values are not shifted: {0, 1, 2} fills Lua slots 1 to 3 but arrives
  // as the indices 0, 1, 2.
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

  // Both setters take a shared_ptr, so the Lua value must hold one, as the result of Mesh.New
  // does. A mesh held only weakly is refused with ArgError, and nil arrives as a null pointer. The
  // mesh getter takes a non-const filter, unlike sharedMesh, so do not assume that reading it
  // leaves the filter unchanged.
  b.cls<MeshFilter, Component>("MeshFilter")
      .prop(
          "sharedMesh", [](const MeshFilter& f) { return f.sharedMesh(); },
          [](MeshFilter& f, std::shared_ptr<Mesh> m) { f.sharedMesh(std::move(m)); })
      .prop(
          "mesh", [](MeshFilter& f) { return f.mesh(); },
          [](MeshFilter& f, std::shared_ptr<Mesh> m) { f.mesh(std::move(m)); });

  // material and materials are read through a non-const Renderer, the shared pair through a const
  // one, so the two pairs are not interchangeable. Lists are copied into new tables: to replace
  // one slot, a script reads the table, changes it and assigns it whole.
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

  // Adds no members, but the entry matters: an engine object is pushed under the class found for
  // its dynamic type, and without one it would fall back to the static type, such as Renderer.
  b.cls<MeshRenderer, Renderer>("MeshRenderer");
  // BakeMesh takes a raw pointer, so it also accepts a mesh that Lua holds weakly, and nil reaches
  // it as null. The sharedMesh setter is stricter and needs a value that holds a shared_ptr.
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

  // The argument count picks the constructor: one float or two. Lua integers fit as well, since
  // Stack<float> ranks them 1 and floats 2.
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
  // Curves and gradients are read as copies, so main.startSize.constant = 3 changes a temporary
  // and leaves the module alone. A script keeps the curve in a local, sets its constant to 3 and
  // assigns it back to startSize.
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
  // The C++ types decide which Lua numbers fit. fontSize is an int32_t, so 12.0 is taken as 12 and
  // 12.5 throws ArgError, while characterSize takes 12.5. text also accepts a number and stores
  // its string form, so 12 becomes "12".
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

  // This only gives scripts the names. Stack converts an enum through its underlying integer and
  // does not consult this registration.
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

}  // namespace lua::detail
