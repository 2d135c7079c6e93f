/*
 * Exposes colours, matrices, bounds, rays, shaders, textures and materials to scripts by
 * describing each class to the binder. The entry point registers the plain value types first, then
 * the material classes that use them, and finally hands the same binder to the renderer and
 * physics groups. Value types mostly expose their fields directly, while shaders, textures and
 * materials are passed as shared pointers where a script may keep them. The functions hold no
 * state of their own; all they produce goes into the binder.
 */
#include "platform/lua/RenderBindings.h"

#include <memory>
#include <string>

#include "platform/engine/Bounds.h"
#include "platform/engine/Color.h"
#include "platform/engine/Material.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Ray.h"
#include "platform/engine/Shader.h"
#include "platform/engine/Vector4.h"
#include "platform/lua/RenderBindingParts.h"

namespace lua {
namespace {

using namespace engine;

// Member pointers expose stored fields for reading and writing. Lambdas are used where the engine
// computes a value or overloads one name for getter and setter.
void RegisterValues(Binder& b) {
  // The trailing 1.0f is the default for the last constructor argument, so Color(1, 0, 0) is
  // opaque red with an alpha of 1. The clear colour is the one constant built here with an alpha
  // of 0.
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

  // Channels are bytes, and unlike Color all four have to be given, as no default is supplied for
  // alpha. Conversion to and from Color is spelled out as ToColor and FromColor, so a script
  // states which of the two forms it wants.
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

  // Get and Set count rows and columns from 0 and mask both with 3, which keeps each access inside
  // the 4 by 4 matrix. Row 4 wraps to 0, 5 to 1 and -1 to 3, so a wrong index gives another
  // element and not an error. The mRC properties have getters alone, so a script changes an
  // element through Set.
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

  // The last component defaults to 0, so Vector4(1, 2, 3) has a w of 0, in contrast to the alpha
  // of 1 in Color.
  b.cls<Vector4>("Vector4")
      .ctor<>()
      .ctorWith<float, float, float, float>(0.0f)
      .prop("x", &Vector4::x)
      .prop("y", &Vector4::y)
      .prop("z", &Vector4::z)
      .prop("w", &Vector4::w);

  // Centre and extents are the stored fields. Size goes through the engine's accessors in both
  // directions, while min and max are given getters alone. Encapsulate changes the object it is
  // called on and returns nothing.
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

  // No empty constructor is offered, so a script has to supply both vectors. Origin and direction
  // go through accessors instead of member pointers, which keeps whatever the engine does on
  // assignment in force for scripts too.
  b.cls<Ray>("Ray")
      .ctor<Vector3, Vector3>()
      .prop(
          "origin", [](const Ray& r) { return r.origin(); }, [](Ray& r, const Vector3& v) { r.origin(v); })
      .prop(
          "direction", [](const Ray& r) { return r.direction(); }, [](Ray& r, const Vector3& v) { r.direction(v); })
      .method("GetPoint", [](const Ray& r, float d) { return r.GetPoint(d); });
}

// Shader and Texture are registered before Material, whose constructors and properties take them.
// All three name Object as their base, so it has to be known to the binder before this runs.
void RegisterMaterials(Binder& b) {
  // PropertyToID is available to scripts, but the Material methods bound below take property names
  // as strings, not these ids.
  b.cls<Shader, Object>("Shader")
      .fn("Find", [](const std::string& name) { return Shader::Find(name); })
      .fn("PropertyToID", [](const std::string& name) { return Shader::PropertyToID(name); })
      .prop("isSupported", [](const Shader& s) { return s.isSupported(); })
      .prop("renderQueue", [](const Shader& s) { return s.renderQueue(); });

  b.cls<Texture, Object>("Texture")
      .prop("width", [](const Texture& t) { return t.width(); })
      .prop("height", [](const Texture& t) { return t.height(); });

  // Shaders and textures go in and out as shared pointers, so a script that keeps one shares
  // ownership with the material and the object outlives whichever lets go first. This is why the
  // getters call sharedShader and GetSharedTexture. New has two forms, one starting from a shader
  // and one copying another material.
  b.cls<Material, Object>("Material")
      .fn("New", [](std::shared_ptr<Shader> s) { return std::make_shared<Material>(std::move(s)); })
      .fn("New",
          [](const Material* other) {
            // Copy-constructs a separate material, so later changes to one do not set properties
            // on the other. A null source yields a default-constructed material.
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
        // A null source leaves the target material as it was, without an error.
        if (o != nullptr) m.CopyPropertiesFromMaterial(*o);
      });
}

}  // namespace

// Base classes are registered before the classes that derive from them.
void RegisterRenderBindings(Binder& b) {
  // Values come first because materials use Color and Vector4, and the physics group takes Ray
  // arguments and returns Bounds. A new group that derives from one of these classes belongs after
  // the call that registers its base.
  RegisterValues(b);
  RegisterMaterials(b);
  detail::RegisterRenderers(b);
  detail::RegisterPhysics(b);
}

}  // namespace lua
