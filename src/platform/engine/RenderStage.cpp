/*
 * Renders cameras in software into RGBA8 textures, drawing each visible renderer as its shaded
 * bounding box. RenderFrame sorts the cameras and hands them to RenderCamera, which picks a
 * target, clears it, gathers the renderers, takes box faces through DrawQuad and FillTriangle, and
 * then runs the image effects. One shared state holds the screen texture, the frame already
 * rendered, the scratch depth buffer and the screen source. CopyScreenTo and ReadScreen serve
 * pixels from that state afterwards.
 */
#include "platform/engine/RenderStage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Mathf.h"
#include "platform/engine/Player.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"

namespace engine {

namespace detail {
void SetCurrentCamera(Camera* c);
uint64_t CameraOrder(const Camera& c);
}  // namespace detail

namespace {

struct StageState {
  std::shared_ptr<RenderTexture> screen;
  // -1 stands for no frame rendered yet; RenderFrame compares this with the frame counter.
  int64_t renderedFrame = -1;
  bool screenDrawn = false;
  bool screenDrawnThisFrame = false;
  int32_t hook = 0;
  uint64_t camerasRendered = 0;
  RenderStage::ScreenSource source;
  std::vector<float> depth;  // scratch depth buffer of the camera being drawn
};
StageState& St() {
  static StageState s;
  return s;
}

// A target region of RGBA8 pixels, bottom row first, with its depth buffer.
struct Surface {
  // Points at the first pixel of the whole texture, not of the region: x0 and y0 are added per
  // row, while depth is indexed by region coordinates.
  uint8_t* px;
  int32_t stride;  // pixels per row of the whole texture
  int32_t x0, y0, w, h;
  float* depth;  // w * h
};

struct SV {
  float x, y, z;  // pixels in the region, depth in -1..1
};

void FillTriangle(const Surface& s, const SV& a, const SV& b, const SV& c, const uint8_t rgba[4]) {
  float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  if (std::fabs(area) < 1e-9f) return;
  int32_t px0 = std::max(0, Mathf::SaturateToInt(std::floor(std::min({a.x, b.x, c.x}))));
  int32_t px1 = std::min(s.w - 1, Mathf::SaturateToInt(std::ceil(std::max({a.x, b.x, c.x}))));
  int32_t py0 = std::max(0, Mathf::SaturateToInt(std::floor(std::min({a.y, b.y, c.y}))));
  int32_t py1 = std::min(s.h - 1, Mathf::SaturateToInt(std::ceil(std::max({a.y, b.y, c.y}))));
  if (px0 > px1 || py0 > py1) return;
  // The sign of the area is kept, so the weights come out positive inside a triangle of either
  // winding. With a (0,0), b (4,0) and c (0,4) the area is 16, and pixel (1,1), sampled at its
  // centre (1.5,1.5), gets the weights 0.25, 0.375 and 0.375.
  const float inv = 1.0f / area;
  for (int32_t y = py0; y <= py1; ++y) {
    const float fy = static_cast<float>(y) + 0.5f;
    uint8_t* row = s.px + (static_cast<size_t>(s.y0 + y) * s.stride + s.x0) * 4;
    float* drow = s.depth + static_cast<size_t>(y) * s.w;
    for (int32_t x = px0; x <= px1; ++x) {
      const float fx = static_cast<float>(x) + 0.5f;
      float w0 = ((b.x - fx) * (c.y - fy) - (b.y - fy) * (c.x - fx)) * inv;
      float w1 = ((c.x - fx) * (a.y - fy) - (c.y - fy) * (a.x - fx)) * inv;
      float w2 = 1.0f - w0 - w1;
      if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f) continue;
      float z = w0 * a.z + w1 * b.z + w2 * c.z;
      // Smaller z is nearer. On a tie the pixel already there stays, so draw order decides between
      // equal depths.
      if (z < -1.0f || z > 1.0f || z >= drow[x]) continue;
      drow[x] = z;
      std::memcpy(row + static_cast<size_t>(x) * 4, rgba, 4);
    }
  }
}

// One box face as a quad in view space, clipped against the near plane, projected and filled.
void DrawQuad(const Surface& s, const Matrix4x4& proj, float nearPlane, const std::array<Vector3, 4>& quad,
              const uint8_t rgba[4]) {
  std::vector<Vector3> poly(quad.begin(), quad.end());
  std::vector<Vector3> clipped;
  // The camera looks down negative z in view space, so points with z at or below -near are kept.
  // Each edge that crosses the plane adds one point: near 0.3 with z going from -1 to 1 gives t
  // 0.35, which lands on z -0.3.
  const float zc = -nearPlane;
  for (size_t i = 0; i < poly.size(); ++i) {
    const Vector3& p = poly[i];
    const Vector3& q = poly[(i + 1) % poly.size()];
    bool pin = p.z <= zc, qin = q.z <= zc;
    if (pin) clipped.push_back(p);
    if (pin != qin) {
      float t = (zc - p.z) / (q.z - p.z);
      clipped.push_back(p + (q - p) * t);
    }
  }
  if (clipped.size() < 3) return;
  std::vector<SV> pts;
  pts.reserve(clipped.size());
  for (const Vector3& v : clipped) {
    Vector4 c = proj * Vector4(v.x, v.y, v.z, 1.0f);
    float w = std::fabs(c.w) < 1e-12f ? 1e-12f : c.w;
    pts.push_back({(c.x / w * 0.5f + 0.5f) * s.w, (c.y / w * 0.5f + 0.5f) * s.h, c.z / w});
  }
  // Clipping a convex quad leaves a convex polygon, so a fan from its first point covers it.
  for (size_t i = 1; i + 1 < pts.size(); ++i) FillTriangle(s, pts[0], pts[i], pts[i + 1], rgba);
}

// Adding 0.5 before the cast rounds to the nearest step: 0.5 gives 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

Color MainColour(Renderer* r) {
  Color c = Color::white();
  if (Material* m = r->sharedMaterial(); m != nullptr && m->HasProperty("_Color")) c = m->color();
  if (auto* sr = dynamic_cast<SpriteRenderer*>(r)) {
    Color t = sr->color();
    c = Color(c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a);
  }
  return c;
}

void DrawRenderer(const Surface& s, const Camera& cam, const Matrix4x4& view, const Matrix4x4& proj, Renderer* r) {
  Bounds lb = r->localBounds();
  if (lb.extents.x == 0.0f && lb.extents.y == 0.0f && lb.extents.z == 0.0f) return;
  const Matrix4x4& m = r->transform()->localToWorldMatrix();
  Vector3 mn = lb.min(), mx = lb.max();
  std::array<Vector3, 8> w;
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of the index choose the max side on x, y and z, so corner 5 is max x, min y,
    // max z. The face table relies on this numbering.
    Vector3 local((i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z);
    w[i] = m.MultiplyPoint3x4(local);
  }
  // Faces by corner index, each with its outward local axis.
  static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                       {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  static const Vector3 kAxes[6] = {Vector3(-1, 0, 0), Vector3(1, 0, 0),  Vector3(0, -1, 0),
                                   Vector3(0, 1, 0),  Vector3(0, 0, -1), Vector3(0, 0, 1)};
  static const Vector3 kLight = Vector3(0.3f, 0.85f, -0.45f).normalized();
  const Color base = MainColour(r);
  const Vector3 camPos = cam.transform()->position();
  const Vector3 camFwd = cam.transform()->forward();
  for (int f = 0; f < 6; ++f) {
    Vector3 n = m.MultiplyVector(kAxes[f]);
    // An axis scaled to zero has no direction to normalise, so its faces are skipped.
    if (n.sqrMagnitude() < 1e-20f) continue;
    n = n.normalized();
    Vector3 centre = (w[kFaces[f][0]] + w[kFaces[f][2]]) * 0.5f;
    // Orthographic view rays are parallel, so the camera's forward serves every face; in
    // perspective the direction depends on where the face is.
    Vector3 toFace = cam.orthographic() ? camFwd : centre - camPos;
    if (Vector3::Dot(n, toFace) >= 0.0f) continue;  // faces away from the camera
    float lit = 0.45f + 0.55f * std::max(0.0f, Vector3::Dot(n, kLight));
    const uint8_t rgba[4] = {Byte(base.r * lit), Byte(base.g * lit), Byte(base.b * lit), 255};
    std::array<Vector3, 4> q;
    for (int k = 0; k < 4; ++k) q[k] = view.MultiplyPoint3x4(w[kFaces[f][k]]);
    DrawQuad(s, proj, cam.nearClipPlane(), q, rgba);
  }
}

void CollectRenderers(Transform* t, int32_t mask, std::vector<Renderer*>& out) {
  GameObject* go = t->gameObject();
  // An inactive object ends the walk for its whole subtree. A layer outside the mask does not: the
  // children are still visited, as they may be on other layers.
  if (go == nullptr || !go->activeInHierarchy()) return;
  if ((mask & (1 << (go->layer() & 31))) != 0) {
    for (Renderer* r : go->GetComponents<Renderer>()) {
      if (r->isVisible()) out.push_back(r);
    }
  }
  for (int32_t i = 0, n = t->childCount(); i < n; ++i) {
    if (Transform* c = t->GetChild(i)) CollectRenderers(c, mask, out);
  }
}

std::vector<Renderer*> VisibleRenderers(int32_t mask) {
  std::vector<Renderer*> out;
  auto walk = [&](Scene* sc) {
    if (sc == nullptr) return;
    for (GameObject* g : sc->GetRootGameObjects()) CollectRenderers(g->transform(), mask, out);
  };
  for (int32_t i = 0, n = SceneManager::sceneCount(); i < n; ++i) walk(SceneManager::GetSceneAt(i));
  walk(SceneManager::persistentScene());
  return out;
}

void CopyRegion(const RenderTexture& src, int32_t sx, int32_t sy, RenderTexture& dst, int32_t dx, int32_t dy, int32_t w,
                int32_t h) {
  // Rows are copied raw with no clipping, so the caller must keep both regions inside created
  // textures.
  for (int32_t y = 0; y < h; ++y) {
    std::memcpy(&dst.pixels()[(static_cast<size_t>(dy + y) * dst.width() + dx) * 4],
                &src.pixels()[(static_cast<size_t>(sy + y) * src.width() + sx) * 4], static_cast<size_t>(w) * 4);
  }
}

std::vector<Behaviour*> ImageEffectsOf(const Camera& cam) {
  std::vector<Behaviour*> out;
  for (Component* c : cam.gameObject()->GetAllComponents()) {
    if (!c->isBehaviour()) continue;
    auto* b = static_cast<Behaviour*>(c);
    if ((b->hookMask() & kHookOnRenderImage) != 0 && b->isActiveAndEnabled()) out.push_back(b);
  }
  return out;
}

template <class F>
void ForEachBehaviour(const Camera& cam, F&& f) {
  for (Component* c : cam.gameObject()->GetAllComponents()) {
    if (!c->isBehaviour()) continue;
    auto* b = static_cast<Behaviour*>(c);
    if (b->isActiveAndEnabled()) CallHook([&] { f(b); });
  }
}

RenderTexture* ScreenSurface() {
  StageState& s = St();
  int32_t w = std::max(1, Screen::width()), h = std::max(1, Screen::height());
  // A size change replaces the texture, so a pointer returned earlier must not be kept across a
  // resize or Reset.
  if (!s.screen || s.screen->width() != w || s.screen->height() != h) {
    s.screen = std::make_shared<RenderTexture>(w, h, 24, RenderTextureFormat::ARGB32, "Screen");
  }
  s.screen->EnsureCreated();
  return s.screen.get();
}

}  // namespace

RenderTexture* RenderStage::screenSurface() { return ScreenSurface(); }
bool RenderStage::screenDrawn() { return St().screenDrawn; }
uint64_t RenderStage::camerasRendered() { return St().camerasRendered; }

void RenderStage::RenderCamera(Camera& cam) {
  StageState& st = St();
  if (cam.gameObject() == nullptr || cam.transform() == nullptr) return;
  RenderTexture* target = cam.targetTexture() ? cam.targetTexture().get() : ScreenSurface();
  if (target->destroyed()) return;
  target->EnsureCreated();
  if (!target->IsCreated()) return;
  if (!cam.targetTexture()) st.screenDrawnThisFrame = true;

  Rect pr = cam.pixelRect();
  // The edges are rounded, not the size, so viewports that share an edge meet without a gap or
  // overlap. On a target 101 wide, halves of 50.5 become 0 to 51 and 51 to 101.
  int32_t x0 = std::clamp(static_cast<int32_t>(std::lround(pr.x)), 0, target->width());
  int32_t y0 = std::clamp(static_cast<int32_t>(std::lround(pr.y)), 0, target->height());
  int32_t x1 = std::clamp(static_cast<int32_t>(std::lround(pr.x + pr.width)), 0, target->width());
  int32_t y1 = std::clamp(static_cast<int32_t>(std::lround(pr.y + pr.height)), 0, target->height());
  const int32_t vw = x1 - x0, vh = y1 - y0;
  if (vw <= 0 || vh <= 0) return;

  // No return lies between here and the call that clears the current camera; a new early exit
  // belongs above this line.
  detail::SetCurrentCamera(&cam);
  std::vector<Behaviour*> effects = ImageEffectsOf(cam);
  const bool whole = x0 == 0 && y0 == 0 && vw == target->width() && vh == target->height();
  // With image effects the camera draws into a temporary that the effects then read.
  std::shared_ptr<RenderTexture> work;
  RenderTexture* canvas = target;
  int32_t ox = x0, oy = y0;
  if (!effects.empty()) {
    work = RenderTexture::GetTemporary(vw, vh, 24, RenderTextureFormat::ARGB32);
    // Starts from what the target already shows, so a camera that does not clear still draws over
    // it.
    CopyRegion(*target, x0, y0, *work, 0, 0, vw, vh);
    canvas = work.get();
    ox = oy = 0;
  }

  // Each camera starts with an empty depth buffer, so its boxes cover those of cameras drawn
  // earlier, whatever their distance.
  st.depth.assign(static_cast<size_t>(vw) * vh, std::numeric_limits<float>::infinity());
  Surface surf{canvas->pixels().data(), canvas->width(), ox, oy, vw, vh, st.depth.data()};
  // Skybox is cleared to the plain background colour too. With other flags the earlier pixels
  // stay.
  if (cam.clearFlags() == CameraClearFlags::Skybox || cam.clearFlags() == CameraClearFlags::SolidColor) {
    Color bg = cam.backgroundColor();
    const uint8_t c[4] = {Byte(bg.r), Byte(bg.g), Byte(bg.b), Byte(bg.a)};
    for (int32_t y = 0; y < vh; ++y) {
      uint8_t* row = surf.px + (static_cast<size_t>(oy + y) * surf.stride + ox) * 4;
      for (int32_t x = 0; x < vw; ++x) std::memcpy(row + static_cast<size_t>(x) * 4, c, 4);
    }
  }

  ForEachBehaviour(cam, [](Behaviour* b) { b->OnPreRender(); });
  // Read after OnPreRender, so changes its hooks make to the camera's matrices count in this
  // drawing.
  const Matrix4x4 view = cam.worldToCameraMatrix();
  const Matrix4x4 proj = cam.projectionMatrix();
  for (Renderer* r : VisibleRenderers(cam.cullingMask())) DrawRenderer(surf, cam, view, proj, r);
  canvas->MarkWritten();
  ForEachBehaviour(cam, [](Behaviour* b) { b->OnPostRender(); });

  if (!effects.empty()) {
    // Each effect reads the output of the one before. With two effects on a whole target the path
    // is work, one temporary, target; on a partial viewport the last effect writes a second
    // temporary, which is then copied into its place, because an effect fills a texture from its
    // corner.
    std::shared_ptr<RenderTexture> src = work;
    for (size_t i = 0; i < effects.size(); ++i) {
      const bool last = i + 1 == effects.size();
      std::shared_ptr<RenderTexture> dst;
      RenderTexture* dstPtr = nullptr;
      if (last && whole) {
        dstPtr = target;
      } else {
        dst = RenderTexture::GetTemporary(vw, vh, 0, RenderTextureFormat::ARGB32);
        dstPtr = dst.get();
      }
      Behaviour* fx = effects[i];
      // An earlier hook may have destroyed or disabled this effect; copying its input through
      // keeps the chain going.
      if (IsAlive(fx) && fx->isActiveAndEnabled()) {
        CallHook([&] { fx->OnRenderImage(src.get(), dstPtr); });
      } else {
        CopyRegion(*src, 0, 0, *dstPtr, 0, 0, vw, vh);
      }
      // The input goes back as soon as it has been read, so the chain holds at most two
      // temporaries at a time.
      RenderTexture::ReleaseTemporary(src.get());
      src = dst;
      if (last && !whole) {
        CopyRegion(*dstPtr, 0, 0, *target, x0, y0, vw, vh);
        RenderTexture::ReleaseTemporary(dstPtr);
      }
    }
    target->MarkWritten();
  }
  detail::SetCurrentCamera(nullptr);
  ++st.camerasRendered;
}

void RenderStage::RenderFrame() {
  StageState& st = St();
  const int64_t frame = detail::FrameCounter();
  if (st.renderedFrame == frame) return;
  // Marked before drawing, so a hook that asks for the same frame while it renders returns at
  // once.
  st.renderedFrame = frame;
  st.screenDrawnThisFrame = false;
  std::vector<Camera*> cams = Camera::allCameras();
  // Lower depth draws first and so ends up underneath; the stable sort keeps equal depths in their
  // listed order.
  std::stable_sort(cams.begin(), cams.end(), [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });
  // Hooks run while a camera renders and may destroy or disable another one, so each camera is
  // looked up through its handle just before its turn.
  std::vector<Handle<Camera>> handles(cams.begin(), cams.end());
  for (auto& h : handles) {
    if (Camera* c = h.get(); c != nullptr && c->isActiveAndEnabled()) RenderCamera(*c);
  }
  st.screenDrawn = st.screenDrawnThisFrame;
  RenderTexture::SweepTemporaries();
}

bool RenderStage::CopyScreenTo(uint8_t* out, int32_t w, int32_t h) {
  StageState& st = St();
  if (!st.screenDrawn || !st.screen || st.screen->width() != w || st.screen->height() != h || !st.screen->IsCreated()) {
    return false;
  }
  const size_t row = static_cast<size_t>(w) * 4;
  const uint8_t* src = st.screen->pixels().data();
  // The surface is stored bottom row first, so rows are written in reverse: with h 3, source row 0
  // goes to output row 2.
  for (int32_t y = 0; y < h; ++y) std::memcpy(out + static_cast<size_t>(h - 1 - y) * row, src + y * row, row);
  return true;
}

void RenderStage::SetScreenSource(ScreenSource source) { St().source = std::move(source); }

bool RenderStage::ReadScreen(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* out) {
  StageState& st = St();
  const uint8_t* px = nullptr;
  int32_t sw = 0, sh = 0;
  bool topFirst = true;
  if (!st.source || !st.source(px, sw, sh) || px == nullptr || sw <= 0 || sh <= 0) {
    if (!st.screen || !st.screen->IsCreated()) return false;
    px = st.screen->pixels().data();
    sw = st.screen->width();
    sh = st.screen->height();
    topFirst = false;
  }
  for (int32_t j = 0; j < h; ++j) {
    uint8_t* dst = out + static_cast<size_t>(j) * w * 4;
    const int32_t sy = y + j;  // from the bottom
    for (int32_t i = 0; i < w; ++i) {
      const int32_t sx = x + i;
      if (sx < 0 || sy < 0 || sx >= sw || sy >= sh) {
        std::memset(dst + static_cast<size_t>(i) * 4, 0, 4);
        continue;
      }
      // With sh 100, the bottom line, sy 0, is row 99 of a top-first image and row 0 of the
      // surface.
      const int32_t row = topFirst ? sh - 1 - sy : sy;
      std::memcpy(dst + static_cast<size_t>(i) * 4, px + (static_cast<size_t>(row) * sw + sx) * 4, 4);
    }
  }
  return true;
}

void RenderStage::Reset() {
  StageState& st = St();
  st.screen.reset();
  // Clearing the frame mark lets RenderFrame draw again even if the frame counter has not moved.
  st.renderedFrame = -1;
  st.screenDrawn = false;
  st.screenDrawnThisFrame = false;
  RenderTexture::ResetPool();
}

void RenderStage::EnsureFrameHook() {
  StageState& st = St();
  // Asks the player whether the stored id is still registered, so many cameras share one hook and
  // a dropped hook is added anew.
  if (st.hook != 0 && Player::HasRenderHook(st.hook)) return;
  st.hook = Player::AddRenderHook([] { RenderFrame(); });
}

}  // namespace engine
