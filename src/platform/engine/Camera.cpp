/*
 * Keeps one shared list of cameras and converts points between world, viewport and screen space.
 * Constructors append to the list and the destructor erases from it, so lookups walk it in
 * creation order and filter out cameras that are not live. Conversions meet in viewport space:
 * world points pass through the view and projection matrices, screen points through pixelRect,
 * which depends on the target's or screen's current size. Drawing is handed to RenderStage.
 */
#include "platform/engine/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Mathf.h"
#include "platform/engine/RenderStage.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"

namespace engine {

namespace {
struct CameraList {
  std::vector<Camera*> all;
  // Starts at 1, so a constructed camera does not carry the field's default of 0.
  uint64_t next = 1;
};
// Built on first use, so a camera constructed during static initialisation elsewhere still finds a
// list.
CameraList& Cameras() {
  static CameraList l;
  return l;
}
Camera*& Current() {
  static Camera* c = nullptr;
  return c;
}
// Cameras are listed from their constructor on, so one without a game object can turn up and is
// ruled out before its active state is asked.
bool Live(const Camera* c) { return c->gameObject() != nullptr && c->isActiveAndEnabled(); }
}  // namespace

namespace detail {
// Marks the camera being rendered (the render stage sets and clears it).
void SetCurrentCamera(Camera* c) { Current() = c; }
uint64_t CameraOrder(const Camera& c);
}  // namespace detail

Camera::Camera() {
  order_ = Cameras().next++;
  Cameras().all.push_back(this);
  RenderStage::EnsureFrameHook();
}

// Fields are copied by hand: a new member left out here would silently take its default in the
// copy. The target texture is shared with the original, not duplicated, and the copy registers as
// a camera of its own with a fresh order number.
Camera::Camera(const Camera& other) : Behaviour(other) {
  depth_ = other.depth_;
  fov_ = other.fov_;
  near_ = other.near_;
  far_ = other.far_;
  ortho_ = other.ortho_;
  orthoSize_ = other.orthoSize_;
  aspectSet_ = other.aspectSet_;
  aspect_ = other.aspect_;
  cullingMask_ = other.cullingMask_;
  clear_ = other.clear_;
  background_ = other.background_;
  rect_ = other.rect_;
  target_ = other.target_;
  occlusion_ = other.occlusion_;
  hdr_ = other.hdr_;
  msaa_ = other.msaa_;
  type_ = other.type_;
  order_ = Cameras().next++;
  Cameras().all.push_back(this);
  RenderStage::EnsureFrameHook();
}

// Both places hold raw pointers, so a camera destroyed during its own render must vanish from
// Current() as well as from the list.
Camera::~Camera() {
  std::erase(Cameras().all, this);
  if (Current() == this) Current() = nullptr;
}

Camera* Camera::main() {
  for (Camera* c : Cameras().all) {
    if (Live(c) && c->gameObject()->CompareTag("MainCamera")) return c;
  }
  return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  for (Camera* c : Cameras().all) {
    if (Live(c)) out.push_back(c);
  }
  return out;
}

int32_t Camera::allCamerasCount() { return static_cast<int32_t>(allCameras().size()); }
Camera* Camera::current() { return Current(); }

// Stops short of 0 and 180 degrees, where the tangent of the half angle would be zero or
// unbounded; 200 is stored as 179.
void Camera::fieldOfView(float v) { fov_ = std::clamp(v, 0.00001f, 179.0f); }

void Camera::TargetSize(int32_t& w, int32_t& h) const {
  if (target_) {
    w = target_->width();
    h = target_->height();
  } else {
    w = Screen::width();
    h = Screen::height();
  }
}

Rect Camera::pixelRect() const {
  int32_t w = 0, h = 0;
  TargetSize(w, h);
  // The edges are clamped, not the size, so a viewport hanging over the target loses its outer
  // part: x -0.25 and width 0.5 on 800 pixels give edges 0 and 200, so a width of 200, not 400.
  float x0 = std::clamp(rect_.x, 0.0f, 1.0f) * w, y0 = std::clamp(rect_.y, 0.0f, 1.0f) * h;
  float x1 = std::clamp(rect_.x + rect_.width, 0.0f, 1.0f) * w;
  float y1 = std::clamp(rect_.y + rect_.height, 0.0f, 1.0f) * h;
  return Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

int32_t Camera::pixelWidth() const { return static_cast<int32_t>(std::lround(pixelRect().width)); }
int32_t Camera::pixelHeight() const { return static_cast<int32_t>(std::lround(pixelRect().height)); }

float Camera::aspect() const {
  if (aspectSet_) return aspect_;
  Rect r = pixelRect();
  // A viewport without height answers 1 instead of dividing by zero.
  return r.height > 0.0f ? r.width / r.height : 1.0f;
}

void Camera::aspect(float v) {
  aspect_ = v;
  aspectSet_ = true;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  const Transform* t = transform();
  if (t == nullptr) return Matrix4x4::identity();
  // Unit scale keeps a scaled object from distorting the view. The z mirror that follows turns the
  // transform's +z forward into the camera's -z: a point 5 in front ends up at z -5.
  Matrix4x4 pose = Matrix4x4::TRS(t->position(), t->rotation(), Vector3(1.0f, 1.0f, 1.0f));
  return Matrix4x4::Scale(Vector3(1.0f, 1.0f, -1.0f)) * pose.inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
  float a = aspect();
  if (ortho_) return Matrix4x4::Ortho(-orthoSize_ * a, orthoSize_ * a, -orthoSize_, orthoSize_, near_, far_);
  return Matrix4x4::Perspective(fov_, a, near_, far_);
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
  Vector3 v = worldToCameraMatrix().MultiplyPoint3x4(world);
  Vector4 c = projectionMatrix() * Vector4(v.x, v.y, v.z, 1.0f);
  float w = c.w;
  // Keeps the divisions below from having a zero divisor.
  if (std::fabs(w) < 1e-12f) w = 1e-12f;
  // Maps clip range -1..1 to 0..1, so the centre 0 becomes 0.5, and flips z back to a positive
  // distance in front of the camera.
  return Vector3((c.x / w) * 0.5f + 0.5f, (c.y / w) * 0.5f + 0.5f, -v.z);
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& p) const {
  Rect r = pixelRect();
  return Vector3(r.x + p.x * r.width, r.y + p.y * r.height, p.z);
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& s) const {
  Rect r = pixelRect();
  // Undoes ViewportToScreenPoint; an axis on which the viewport is empty yields 0.
  return Vector3(r.width > 0.0f ? (s.x - r.x) / r.width : 0.0f, r.height > 0.0f ? (s.y - r.y) / r.height : 0.0f, s.z);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& p) const {
  float nx = p.x * 2.0f - 1.0f, ny = p.y * 2.0f - 1.0f;
  float a = aspect();
  // Half the visible height at depth p.z. In perspective it grows with distance: 60 degrees at
  // depth 10 gives about 5.77, so viewport y 0.75 (ny 0.5) lands about 2.89 above the axis.
  // Orthographic height is the same at every depth.
  float halfH = ortho_ ? orthoSize_ : p.z * std::tan(fov_ * Mathf::Deg2Rad * 0.5f);
  Vector3 view(nx * halfH * a, ny * halfH, -p.z);
  return cameraToWorldMatrix().MultiplyPoint3x4(view);
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }

Ray Camera::ViewportPointToRay(const Vector3& p) const {
  Vector3 onNear = ViewportToWorldPoint(Vector3(p.x, p.y, near_));
  const Transform* t = transform();
  // Orthographic rays share one direction and differ only in origin, while perspective rays fan
  // out from the camera's position through the near-plane point.
  if (ortho_ || t == nullptr) return Ray(onNear, t != nullptr ? t->forward() : Vector3(0.0f, 0.0f, 1.0f));
  return Ray(onNear, onNear - t->position());
}

Ray Camera::ScreenPointToRay(const Vector3& s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

void Camera::Render() {
  if (gameObject() == nullptr) return;
  RenderStage::RenderCamera(*this);
}

// The keys must match those in OnDeserialize. The target texture, a set aspect and the camera type
// are not written.
void Camera::OnSerialize(FieldWriter& out) const {
  out.Write("enabled", enabled());
  out.Write("depth", depth_);
  out.Write("fieldOfView", fov_);
  out.Write("nearClipPlane", near_);
  out.Write("farClipPlane", far_);
  out.Write("orthographic", ortho_);
  out.Write("orthographicSize", orthoSize_);
  out.Write("cullingMask", cullingMask_);
  out.Write("clearFlags", static_cast<int32_t>(clear_));
  out.Write("backgroundColor", std::vector<double>{background_.r, background_.g, background_.b, background_.a});
  out.Write("rect", std::vector<double>{rect_.x, rect_.y, rect_.width, rect_.height});
  out.Write("useOcclusionCulling", occlusion_);
  out.Write("allowHDR", hdr_);
  out.Write("allowMSAA", msaa_);
}

void Camera::OnDeserialize(const FieldReader& in) {
  bool on = enabled();
  if (in.Read("enabled", on)) enabled(on);
  in.Read("depth", depth_);
  float f = fov_;
  // Goes through the setter so that loaded values get the same clamp as those set in code.
  if (in.Read("fieldOfView", f)) fieldOfView(f);
  in.Read("nearClipPlane", near_);
  in.Read("farClipPlane", far_);
  in.Read("orthographic", ortho_);
  in.Read("orthographicSize", orthoSize_);
  in.Read("cullingMask", cullingMask_);
  int32_t flags = static_cast<int32_t>(clear_);
  // Accepts just the range of CameraClearFlags; a 0 or 7 leaves the current mode instead of
  // casting to a value with no enumerator.
  if (in.Read("clearFlags", flags) && flags >= 1 && flags <= 4) clear_ = static_cast<CameraClearFlags>(flags);
  std::vector<double> v;
  // Three numbers are enough, with alpha then taken as 1; a shorter list leaves the colour alone.
  if (in.Read("backgroundColor", v) && v.size() >= 3) {
    background_ = Color(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                        v.size() > 3 ? static_cast<float>(v[3]) : 1.0f);
  }
  // Empties the reused vector so the size check below cannot count leftover colour numbers.
  v.clear();
  if (in.Read("rect", v) && v.size() == 4) {
    rect_ =
        Rect(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]), static_cast<float>(v[3]));
  }
  in.Read("useOcclusionCulling", occlusion_);
  in.Read("allowHDR", hdr_);
  in.Read("allowMSAA", msaa_);
}

namespace detail {
// Returns the position in the list, not order_, so it shifts down when an earlier camera is
// destroyed: only comparisons between cameras made at the same moment mean anything. The search is
// linear.
uint64_t CameraOrder(const Camera& c) {
  // Creation order: cameras are kept in the list in the order they were made.
  const auto& all = Cameras().all;
  auto it = std::find(all.begin(), all.end(), &c);
  return static_cast<uint64_t>(it - all.begin());
}
}  // namespace detail

}  // namespace engine
