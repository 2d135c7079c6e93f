#pragma once
// Cameras. A camera sees along its transform's forward axis (+z) with a perspective (field of
// view in degrees, vertical) or orthographic (half-height `orthographicSize`) projection between
// its near and far planes, and draws into its target texture or, without one, the screen.
//
// Each frame the render stage (RenderStage.h) renders the enabled cameras on active objects in
// order of `depth` (equal depths in creation order). Rendering one camera:
//   1. clears its viewport by `clearFlags` (Skybox and SolidColor clear the colour to
//      `backgroundColor` and the depth; Depth clears the depth only; Nothing keeps both);
//   2. OnPreRender on the behaviours of its object;
//   3. draws the visible renderers on layers in `cullingMask` as flat-shaded boxes: each
//      renderer's local bounds through its object's matrix, in its first material's "_Color"
//      (white when it has none), faces lit by a fixed light from above, depth-tested;
//   4. OnPostRender on the behaviours of its object;
//   5. the image effects: each enabled behaviour of its object that overrides OnRenderImage, in
//      component order, gets the image so far as source and a destination (the next effect's
//      source; the camera's target for the last), all temporaries of the viewport's size.
// Screen coordinates are pixels with (0, 0) at the bottom left of the target; viewport
// coordinates run 0..1 over the camera's `rect`; a screen point's z is the distance in front of
// the camera along its forward axis.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Color.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Ray.h"
#include "platform/engine/Rect.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Vector3.h"

namespace engine {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };
// Kinds of camera, as flags.
enum class CameraType { Game = 1, SceneView = 2, Preview = 4, VR = 256, Reflection = 8 };

class Camera : public Behaviour {
 public:
  Camera();
  Camera(const Camera& other);
  ~Camera() override;

  // The first enabled camera on an active object tagged "MainCamera"; null when there is none.
  static Camera* main();
  // Enabled cameras on active objects, in creation order.
  static std::vector<Camera*> allCameras();
  static int32_t allCamerasCount();
  // The camera being rendered now (inside its render hooks and image effects), else null.
  static Camera* current();

  float depth() const { return depth_; }
  void depth(float v) { depth_ = v; }
  float fieldOfView() const { return fov_; }
  void fieldOfView(float v);
  float nearClipPlane() const { return near_; }
  void nearClipPlane(float v) { near_ = v; }
  float farClipPlane() const { return far_; }
  void farClipPlane(float v) { far_ = v; }
  bool orthographic() const { return ortho_; }
  void orthographic(bool v) { ortho_ = v; }
  float orthographicSize() const { return orthoSize_; }
  void orthographicSize(float v) { orthoSize_ = v; }
  // Width over height: the viewport's own unless set; ResetAspect goes back to that.
  float aspect() const;
  void aspect(float v);
  void ResetAspect() { aspectSet_ = false; }
  int32_t cullingMask() const { return cullingMask_; }
  void cullingMask(int32_t mask) { cullingMask_ = mask; }
  CameraClearFlags clearFlags() const { return clear_; }
  void clearFlags(CameraClearFlags f) { clear_ = f; }
  Color backgroundColor() const { return background_; }
  void backgroundColor(const Color& c) { background_ = c; }
  // The viewport as fractions of the target (0, 0, 1, 1 by default).
  Rect rect() const { return rect_; }
  void rect(const Rect& r) { rect_ = r; }
  // The viewport in pixels of the target.
  Rect pixelRect() const;
  int32_t pixelWidth() const;
  int32_t pixelHeight() const;

  const std::shared_ptr<RenderTexture>& targetTexture() const { return target_; }
  void targetTexture(std::shared_ptr<RenderTexture> rt) { target_ = std::move(rt); }

  bool useOcclusionCulling() const { return occlusion_; }
  void useOcclusionCulling(bool v) { occlusion_ = v; }
  bool allowHDR() const { return hdr_; }
  void allowHDR(bool v) { hdr_ = v; }
  bool allowMSAA() const { return msaa_; }
  void allowMSAA(bool v) { msaa_ = v; }
  CameraType cameraType() const { return type_; }
  void cameraType(CameraType t) { type_ = t; }

  // World to camera space (right-handed, looking down -z), from the pose without scale.
  Matrix4x4 worldToCameraMatrix() const;
  Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().inverse(); }
  Matrix4x4 projectionMatrix() const;

  Vector3 WorldToScreenPoint(const Vector3& world) const;
  Vector3 WorldToViewportPoint(const Vector3& world) const;
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
  Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
  Vector3 ScreenToViewportPoint(const Vector3& screen) const;
  Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
  // The ray from the near plane through a screen point (z is ignored): from the camera's
  // position for a perspective camera, along the forward axis for an orthographic one.
  Ray ScreenPointToRay(const Vector3& screen) const;
  Ray ViewportPointToRay(const Vector3& viewport) const;

  // Renders this camera now, enabled or not, into its target (the screen without one).
  void Render();

  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;

 private:
  // The target's size in pixels (the screen's without a target).
  void TargetSize(int32_t& w, int32_t& h) const;
  float depth_ = 0.0f;
  float fov_ = 60.0f;
  float near_ = 0.3f;
  float far_ = 1000.0f;
  bool ortho_ = false;
  float orthoSize_ = 5.0f;
  bool aspectSet_ = false;
  float aspect_ = 1.0f;
  int32_t cullingMask_ = -1;
  CameraClearFlags clear_ = CameraClearFlags::Skybox;
  Color background_{0.19215687f, 0.3019608f, 0.4745098f, 0.0f};
  Rect rect_{0.0f, 0.0f, 1.0f, 1.0f};
  std::shared_ptr<RenderTexture> target_;
  bool occlusion_ = true;
  bool hdr_ = true;
  bool msaa_ = true;
  CameraType type_ = CameraType::Game;
  uint64_t order_ = 0;  // creation order
};

ENGINE_COMPONENT(Camera)

}  // namespace engine
