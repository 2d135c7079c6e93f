/*
 * Exposes cameras, render textures, image blits, texture encoders and projectors to Lua by giving
 * a Binder chains of named lambdas, nearly all of which forward to a single engine call. The
 * lambdas capture nothing, so no state is kept here and a script's read or write goes straight to
 * the engine object it was handed. A property given one lambda can only be read; one given two can
 * also be assigned. Base classes such as Texture and Behaviour are expected to be registered
 * already, because the classes here extend them.
 */
#include "platform/lua/CameraBindings.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Camera.h"
#include "platform/engine/DecodeLimits.h"
#include "platform/engine/FlareLayer.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/Material.h"
#include "platform/engine/Projector.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/SystemInfo.h"
#include "platform/engine/Texture.h"

namespace lua {
namespace {

using namespace engine;

// Registers the enums first, then RenderTexture, then Camera, so the types a class's lambdas
// exchange are introduced ahead of the class that uses them.
void RegisterCameras(Binder& b) {
  // Two names lead to one value: Color and SolidColor both give CameraClearFlags::SolidColor, so a
  // script may set clearFlags with either and the camera gets the same mode.
  b.enm<CameraClearFlags>("CameraClearFlags")
      .value("Skybox", CameraClearFlags::Skybox)
      .value("SolidColor", CameraClearFlags::SolidColor)
      .value("Color", CameraClearFlags::SolidColor)
      .value("Depth", CameraClearFlags::Depth)
      .value("Nothing", CameraClearFlags::Nothing);
  b.enm<CameraType>("CameraType")
      .value("Game", CameraType::Game)
      .value("SceneView", CameraType::SceneView)
      .value("Preview", CameraType::Preview)
      .value("VR", CameraType::VR)
      .value("Reflection", CameraType::Reflection);
  // The names are a list kept by hand, so an engine format that is not entered here has no name
  // for scripts. The two ways of making a texture below fall back to different entries: New to
  // ARGB32 and GetTemporary to Default.
  b.enm<RenderTextureFormat>("RenderTextureFormat")
      .value("ARGB32", RenderTextureFormat::ARGB32)
      .value("Depth", RenderTextureFormat::Depth)
      .value("ARGBHalf", RenderTextureFormat::ARGBHalf)
      .value("RGB565", RenderTextureFormat::RGB565)
      .value("ARGB4444", RenderTextureFormat::ARGB4444)
      .value("Default", RenderTextureFormat::Default)
      .value("DefaultHDR", RenderTextureFormat::DefaultHDR)
      .value("R8", RenderTextureFormat::R8);

  // The values after a creation lambda stand in for trailing arguments that a script leaves out:
  // RenderTexture.New(256, 128) runs with depth 0 and ARGB32, while GetTemporary(256, 128) runs
  // with depth 0 and Default. The active property is static, so assigning it changes one setting
  // of the engine and not a property of one texture.
  b.cls<RenderTexture, Texture>("RenderTexture")
      .fn(
          "New",
          [](int32_t w, int32_t h, int32_t depth, RenderTextureFormat f) {
            // An empty string means the size is accepted; any other text is the reason for refusal
            // and goes into the exception. The test has to come before the construction below, so
            // that a refused size from a script never reaches the RenderTexture constructor.
            if (std::string why = DecodeLimits::ImageSizeError(w, h); !why.empty())
              throw std::length_error("RenderTexture.New: " + why);
            // Returned as a shared_ptr, the form Camera's targetTexture setter takes, so a texture
            // can have owners on both the script and the C++ side.
            return std::make_shared<RenderTexture>(w, h, depth, f);
          },
          0, RenderTextureFormat::ARGB32)
      .fn(
          "GetTemporary",
          [](int32_t w, int32_t h, int32_t depth, RenderTextureFormat f) {
            // A script pairs this with ReleaseTemporary, since none of these lambdas gives the
            // texture back by itself.
            return RenderTexture::GetTemporary(w, h, depth, f);
          },
          0, RenderTextureFormat::Default)
      .fn("ReleaseTemporary", [](RenderTexture* rt) { RenderTexture::ReleaseTemporary(rt); })
      .sprop(
          "active", [] { return RenderTexture::active(); }, [](RenderTexture* rt) { RenderTexture::active(rt); })
      .prop(
          "width", [](const RenderTexture& t) { return t.width(); }, [](RenderTexture& t, int32_t v) { t.width(v); })
      .prop(
          "height", [](const RenderTexture& t) { return t.height(); }, [](RenderTexture& t, int32_t v) { t.height(v); })
      .prop(
          "depth", [](const RenderTexture& t) { return t.depth(); }, [](RenderTexture& t, int32_t v) { t.depth(v); })
      .prop(
          "format", [](const RenderTexture& t) { return t.format(); },
          [](RenderTexture& t, RenderTextureFormat f) { t.format(f); })
      .prop(
          "isPowerOfTwo", [](const RenderTexture& t) { return t.isPowerOfTwo(); },
          [](RenderTexture& t, bool v) { t.isPowerOfTwo(v); })
      .prop(
          "antiAliasing", [](const RenderTexture& t) { return t.antiAliasing(); },
          [](RenderTexture& t, int32_t v) { t.antiAliasing(v); })
      .method("Create", [](RenderTexture& t) { return t.Create(); })
      .method("Release", [](RenderTexture& t) { t.Release(); })
      .method("IsCreated", [](const RenderTexture& t) { return t.IsCreated(); })
      .method("DiscardContents", [](RenderTexture& t) { t.DiscardContents(); });

  // The getters take a const Camera and the setters a mutable one, so reading a property can't
  // change the camera through this interface. The pixel sizes and pixelRect have no setter, and
  // neither do the static entries such as main and allCameras. The targetTexture setter takes its
  // shared_ptr by value and moves it on, which hands over a reference without counting it twice.
  // The point conversions return new values and leave the vector passed in unchanged.
  b.cls<Camera, Behaviour>("Camera")
      .sprop("main", [] { return Camera::main(); })
      .sprop("allCameras", [] { return Camera::allCameras(); })
      .sprop("allCamerasCount", [] { return Camera::allCamerasCount(); })
      .sprop("current", [] { return Camera::current(); })
      .prop(
          "depth", [](const Camera& c) { return c.depth(); }, [](Camera& c, float v) { c.depth(v); })
      .prop(
          "fieldOfView", [](const Camera& c) { return c.fieldOfView(); }, [](Camera& c, float v) { c.fieldOfView(v); })
      .prop(
          "nearClipPlane", [](const Camera& c) { return c.nearClipPlane(); },
          [](Camera& c, float v) { c.nearClipPlane(v); })
      .prop(
          "farClipPlane", [](const Camera& c) { return c.farClipPlane(); },
          [](Camera& c, float v) { c.farClipPlane(v); })
      .prop(
          "orthographic", [](const Camera& c) { return c.orthographic(); },
          [](Camera& c, bool v) { c.orthographic(v); })
      .prop(
          "orthographicSize", [](const Camera& c) { return c.orthographicSize(); },
          [](Camera& c, float v) { c.orthographicSize(v); })
      .prop(
          "aspect", [](const Camera& c) { return c.aspect(); }, [](Camera& c, float v) { c.aspect(v); })
      .prop(
          "cullingMask", [](const Camera& c) { return c.cullingMask(); },
          [](Camera& c, int32_t v) { c.cullingMask(v); })
      .prop(
          "clearFlags", [](const Camera& c) { return c.clearFlags(); },
          [](Camera& c, CameraClearFlags f) { c.clearFlags(f); })
      .prop(
          "backgroundColor", [](const Camera& c) { return c.backgroundColor(); },
          [](Camera& c, const Color& v) { c.backgroundColor(v); })
      .prop(
          "rect", [](const Camera& c) { return c.rect(); }, [](Camera& c, const Rect& r) { c.rect(r); })
      .prop("pixelRect", [](const Camera& c) { return c.pixelRect(); })
      .prop("pixelWidth", [](const Camera& c) { return c.pixelWidth(); })
      .prop("pixelHeight", [](const Camera& c) { return c.pixelHeight(); })
      .prop(
          "targetTexture", [](const Camera& c) { return c.targetTexture(); },
          [](Camera& c, std::shared_ptr<RenderTexture> rt) { c.targetTexture(std::move(rt)); })
      .prop(
          "useOcclusionCulling", [](const Camera& c) { return c.useOcclusionCulling(); },
          [](Camera& c, bool v) { c.useOcclusionCulling(v); })
      .prop(
          "allowHDR", [](const Camera& c) { return c.allowHDR(); }, [](Camera& c, bool v) { c.allowHDR(v); })
      .prop(
          "allowMSAA", [](const Camera& c) { return c.allowMSAA(); }, [](Camera& c, bool v) { c.allowMSAA(v); })
      .prop(
          "cameraType", [](const Camera& c) { return c.cameraType(); },
          [](Camera& c, CameraType t) { c.cameraType(t); })
      .method("ResetAspect", [](Camera& c) { c.ResetAspect(); })
      .method("Render", [](Camera& c) { c.Render(); })
      .method("WorldToScreenPoint", [](const Camera& c, const Vector3& p) { return c.WorldToScreenPoint(p); })
      .method("WorldToViewportPoint", [](const Camera& c, const Vector3& p) { return c.WorldToViewportPoint(p); })
      .method("ScreenToWorldPoint", [](const Camera& c, const Vector3& p) { return c.ScreenToWorldPoint(p); })
      .method("ViewportToWorldPoint", [](const Camera& c, const Vector3& p) { return c.ViewportToWorldPoint(p); })
      .method("ScreenToViewportPoint", [](const Camera& c, const Vector3& p) { return c.ScreenToViewportPoint(p); })
      .method("ViewportToScreenPoint", [](const Camera& c, const Vector3& p) { return c.ViewportToScreenPoint(p); })
      .method("ScreenPointToRay", [](const Camera& c, const Vector3& p) { return c.ScreenPointToRay(p); })
      .method("ViewportPointToRay", [](const Camera& c, const Vector3& p) { return c.ViewportPointToRay(p); });
}

// Adds the parts that work on finished images, followed by the projector classes. Texture2D gets
// only some of its members here, so a change to what scripts see of it may belong with the UI
// classes instead.
void RegisterImages(Binder& b) {
  // Texture2D's read-back and encoders (its other members are registered with the UI classes).
  b.cls<Texture2D, Texture>("Texture2D")
      .method("ReadPixels",
              [](Texture2D& t, const Rect& source, int32_t x, int32_t y) { return t.ReadPixels(source, x, y); })
      .method("EncodeToPNG",
              [](const Texture2D& t) {
                // The encoder returns raw bytes, which are copied into a string because Lua
                // strings can hold binary data.
                std::vector<uint8_t> png = t.EncodeToPNG();
                // Built from a begin and end pair, so the length comes from the vector and zero
                // bytes inside the PNG do not cut it short. An empty vector gives an empty string.
                return std::string(png.begin(), png.end());
              })
      .method(
          "EncodeToJPG",
          [](const Texture2D& t, int32_t quality) {
            // The quality goes to the encoder as given, with no range check at this level; a
            // script that omits it gets 75.
            std::vector<uint8_t> jpg = t.EncodeToJPG(quality);
            return std::string(jpg.begin(), jpg.end());
          },
          75);
  // Blit is registered twice under one name, and the arguments decide which form runs: Blit(src,
  // dst) takes the plain copy, while a third argument, the material, selects the longer form.
  b.cls<Graphics>("Graphics")
      .fn("Blit", [](const Texture* src, RenderTexture* dst) { Graphics::Blit(src, dst); })
      .fn(
          "Blit",
          [](const Texture* src, RenderTexture* dst, const Material* mat, int32_t pass) {
            // With the pass left out, Blit(src, dst, mat) arrives here as pass -1. Real pass
            // indexes count from 0, so -1 can't be mistaken for one.
            Graphics::Blit(src, dst, mat, pass);
          },
          -1);
  // Adds a single static property; the rest of the system information is registered with the
  // runtime group.
  b.cls<SystemInfo>("SystemInfo").sprop("supportsImageEffects", [] { return SystemInfo::supportsImageEffects(); });
  // Has no members of its own, but registering it gives scripts the type and lets its instances
  // answer the methods and properties of Behaviour.
  b.cls<FlareLayer, Behaviour>("FlareLayer");
  // Shares several property names with Camera, yet the two classes are bound separately, so a
  // property added to one does not appear on the other. The material setter moves its shared_ptr
  // into the projector, as Camera does with targetTexture.
  b.cls<Projector, Behaviour>("Projector")
      .prop(
          "nearClipPlane", [](const Projector& p) { return p.nearClipPlane(); },
          [](Projector& p, float v) { p.nearClipPlane(v); })
      .prop(
          "farClipPlane", [](const Projector& p) { return p.farClipPlane(); },
          [](Projector& p, float v) { p.farClipPlane(v); })
      .prop(
          "fieldOfView", [](const Projector& p) { return p.fieldOfView(); },
          [](Projector& p, float v) { p.fieldOfView(v); })
      .prop(
          "orthographic", [](const Projector& p) { return p.orthographic(); },
          [](Projector& p, bool v) { p.orthographic(v); })
      .prop(
          "orthographicSize", [](const Projector& p) { return p.orthographicSize(); },
          [](Projector& p, float v) { p.orthographicSize(v); })
      .prop(
          "ignoreLayers", [](const Projector& p) { return p.ignoreLayers(); },
          [](Projector& p, int32_t v) { p.ignoreLayers(v); })
      .prop(
          "material", [](const Projector& p) { return p.material(); },
          [](Projector& p, std::shared_ptr<Material> m) { p.material(std::move(m)); });
}

}  // namespace

void RegisterCameraBindings(Binder& b) {
  RegisterCameras(b);
  RegisterImages(b);
}

}  // namespace lua
