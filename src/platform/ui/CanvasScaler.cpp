/*
 * Scales root canvases to the screen and finds the graphics under a screen point. Enabled scalers
 * join one shared list, and a single pre-update hook, added when the first is enabled, walks that
 * list at the start of each UI pass and writes the computed factor to the canvas beside each
 * scaler. For raycasts, the static entry points sort the canvases by sorting order and ask each
 * one's raycaster in turn. A raycaster reads a cached list of graphics with screen boxes from last
 * drawn to first, and rebuilds it when its canvas or an engine epoch differs from the recorded
 * one.
 */
#include "platform/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasUpdateRegistry.h"
#include "platform/ui/Graphic.h"

namespace engine::ui {

namespace {
std::vector<CanvasScaler*>& Scalers() {
  static std::vector<CanvasScaler*> list;
  return list;
}
// Id of the one hook that serves every scaler. Zero means it has not been added, which is
// unambiguous because the registry numbers its hooks from 1.
int32_t g_hook = 0;
}  // namespace

void CanvasScaler::referenceResolution(const Vector2& v) {
  // A zero reference would divide by zero; the engine keeps a tiny positive one.
  referenceResolution_ = Vector2(std::max(v.x, 1e-5f), std::max(v.y, 1e-5f));
}

void CanvasScaler::matchWidthOrHeight(float v) { matchWidthOrHeight_ = std::clamp(v, 0.0f, 1.0f); }

float CanvasScaler::ComputeScaleFactor() const {
  // ConstantPhysicalSize takes this path too and gets the plain constant factor.
  if (uiScaleMode_ != ScaleMode::ScaleWithScreenSize) return scaleFactor_;
  float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
  // A screen without an area would send zero into the logarithm or give a factor of zero.
  if (sw <= 0 || sh <= 0) return 1.0f;
  float rw = std::max(referenceResolution_.x, 1e-5f), rh = std::max(referenceResolution_.y, 1e-5f);
  switch (screenMatchMode_) {
    case ScreenMatchMode::MatchWidthOrHeight: {
      // Blending exponents lets opposite ratios cancel: twice the reference width (1) and half its
      // height (-1) give 2^0 = 1 at a match of 0.5. A 1600x600 screen against 800x600 has
      // exponents 1 and 0, so a match of 0 gives 2, 1 gives 1 and 0.5 gives about 1.41.
      float lw = std::log2(sw / rw), lh = std::log2(sh / rh);
      return std::pow(2.0f, lw + (lh - lw) * matchWidthOrHeight_);
    }
    // For 1600x600 against 800x600 the ratios are 2 and 1: Expand takes 1, so the whole reference
    // area still fits, while Shrink takes 2.
    case ScreenMatchMode::Expand: return std::min(sw / rw, sh / rh);
    case ScreenMatchMode::Shrink: return std::max(sw / rw, sh / rh);
  }
  return 1.0f;
}

void CanvasScaler::Handle() {
  Canvas* c = GetComponent<Canvas>();
  if (c == nullptr || !c->isRootCanvas() || !isActiveAndEnabled()) return;
  float f = ComputeScaleFactor();
  // Writing only on a change keeps the root rectangle from being driven again on every pass.
  if (c->scaleFactor() != f) {
    c->scaleFactor(f);
    c->DriveRootRect();
  }
  if (c->referencePixelsPerUnit() != referencePixelsPerUnit_) c->referencePixelsPerUnit(referencePixelsPerUnit_);
}

void CanvasScaler::OnEnable() {
  if (!listed_) {
    Scalers().push_back(this);
    listed_ = true;
  }
  if (g_hook == 0) {
    g_hook = CanvasUpdateRegistry::AddPreUpdate([] {
      // The size and element are read afresh at each step, so a scaler that joins during the walk
      // cannot leave it with a stale iterator.
      for (size_t i = 0; i < Scalers().size(); ++i) Scalers()[i]->Handle();
    });
  }
  // Applied at once, so the canvas does not wait for the next pass to get its factor.
  Handle();
}

void CanvasScaler::OnDisable() {
  // OnDestroy calls this as well; the flag turns a second call into a no-op.
  if (!listed_) return;
  auto& l = Scalers();
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
  listed_ = false;
  if (Canvas* c = GetComponent<Canvas>(); c != nullptr && !destroyed()) {
    c->scaleFactor(1.0f);
    if (c->isRootCanvas() && c->isActiveAndEnabled()) c->DriveRootRect();
  }
}

const FieldTable<CanvasScaler>& CanvasScaler::Fields() {
  using C = CanvasScaler;
  // The two Prop entries assign through the setters, so loaded values get the same limits as
  // values set from code.
  static const FieldTable<C> t = FieldTable<C>()
                                     .Add("uiScaleMode", &C::uiScaleMode_)
                                     .Add("scaleFactor", &C::scaleFactor_)
                                     .Add("referencePixelsPerUnit", &C::referencePixelsPerUnit_)
                                     .Prop<Vector2>(
                                         "referenceResolution", [](const C& c) { return c.referenceResolution_; },
                                         [](C& c, const Vector2& v) { c.referenceResolution(v); })
                                     .Add("screenMatchMode", &C::screenMatchMode_)
                                     .Prop<float>(
                                         "matchWidthOrHeight", [](const C& c) { return c.matchWidthOrHeight_; },
                                         [](C& c, float v) { c.matchWidthOrHeight(v); });
  return t;
}
void CanvasScaler::OnSerialize(FieldWriter& out) const { Fields().Write(*this, out); }
void CanvasScaler::OnDeserialize(const FieldReader& in) { Fields().Read(*this, in); }

// ---------------------------------------------------------------- raycaster

namespace {
// Whether a transform's local rotation keeps the screen plane and its scale keeps areas: then
// the local-to-screen mapping of a rectangle is a plane affine map, and a point can hit it only
// inside the box of its corners.
bool Flat(const Transform* t) {
  const Quaternion q = t->localRotation();
  const Vector3 s = t->localScale();
  return q.x == 0.0f && q.y == 0.0f && s.x != 0.0f && s.y != 0.0f;
}

// One tilted ancestor tilts everything below it, so the whole chain up to the root has to be flat.
bool FlatUpFrom(const Transform* t) {
  for (; t != nullptr; t = t->parent()) {
    if (!Flat(t)) return false;
  }
  return true;
}

// Appends a node's graphics before those of its children, and children in sibling order, which
// gives the drawing order that RaycastInto reads backwards. `flat` says whether every transform
// from the root down to this node is flat.
void AddTargets(const Transform* node, const Canvas* canvas, bool flat, auto& out) {
  GameObject* go = node->gameObject();
  if (!go->activeInHierarchy()) return;
  go->ForEachComponent<Graphic>([&](Graphic* g) {
    auto& t = out.emplace_back();
    t.graphic = g;
    t.bounded = false;
    RectTransform* rt = g->rectTransform();
    if (flat && rt != nullptr) {
      Vector3 corners[4];
      rt->GetWorldCorners(corners);
      float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
      for (const Vector3& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
      }
      // A margin for rounding: the exact test inside the box decides.
      const float margin = 0.01f + 1e-4f * std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1)});
      // Corners that are infinite or not a number leave the target unbounded, so it goes to the
      // exact test every time.
      if (std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1)) {
        t.xMin = x0 - margin;
        t.xMax = x1 + margin;
        t.yMin = y0 - margin;
        t.yMax = y1 + margin;
        t.bounded = true;
      }
    }
    return true;
  });
  for (int32_t i = 0, n = node->childCount(); i < n; ++i) {
    const Transform* child = node->GetChild(i);
    if (child == nullptr) continue;
    // A nested canvas has its own raycaster.
    const bool own = !child->gameObject()->ForEachComponent<Canvas>(
        [canvas](Canvas* c) { return !(c != canvas && c->isActiveAndEnabled()); });
    // `own` is true when the child carries another enabled canvas. A disabled one does not stop
    // the walk, so its graphics count towards this canvas.
    if (!own) AddTargets(child, canvas, flat && Flat(child), out);
  }
}

// Kept between calls for its storage; the next call of RaycastCanvases overwrites the contents.
std::vector<Canvas*>& CanvasScratch() {
  static std::vector<Canvas*> canvases;
  return canvases;
}

// The enabled canvases with a raycaster, topmost first.
const std::vector<Canvas*>& RaycastCanvases() {
  std::vector<Canvas*>& canvases = CanvasScratch();
  canvases.clear();
  for (Canvas* c : Canvas::allCanvases()) {
    if (IsAlive(c) && c->isActiveAndEnabled() && c->GetComponent<GraphicRaycaster>() != nullptr) canvases.push_back(c);
  }
  // Canvases with equal sorting orders keep their order from allCanvases.
  std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
    return a->effectiveSortingOrder() > b->effectiveSortingOrder();
  });
  return canvases;
}
}  // namespace

const std::vector<GraphicRaycaster::Target>& GraphicRaycaster::CurrentTargets(const Canvas* canvas) const {
  Targets& t = targets_;
  const uint64_t structure = GameObject::structureEpoch(), pose = Transform::poseEpoch(),
                 rect = RectTransform::rectEpoch();
  if (t.built && t.canvas == canvas && t.structure == structure && t.pose == pose && t.rect == rect) return t.list;
  t.list.clear();
  AddTargets(canvas->transform(), canvas, FlatUpFrom(canvas->transform()), t.list);
  t.canvas = canvas;
  // Reading world poses refreshes cached matrices but changes no pose.
  t.structure = structure;
  // Read again after the walk, since the walk itself may advance these counters; storing the
  // earlier values would make the next call rebuild for nothing.
  t.pose = Transform::poseEpoch();
  t.rect = RectTransform::rectEpoch();
  t.built = true;
  ++t.rebuilds;
  return t.list;
}

void GraphicRaycaster::RaycastInto(const Vector2& p, std::vector<Graphic*>& out, bool firstOnly) const {
  Canvas* canvas = GetComponent<Canvas>();
  if (canvas == nullptr || !isActiveAndEnabled()) return;
  const std::vector<Target>& targets = CurrentTargets(canvas);
  // Drawn last is on top.
  for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
    // This costs four comparisons at most and spares the exact test for most misses.
    if (it->bounded && (p.x < it->xMin || p.x > it->xMax || p.y < it->yMin || p.y > it->yMax)) continue;
    Graphic* g = it->graphic;
    if (!g->isActiveAndEnabled() || !g->raycastTarget() || !g->Raycast(p)) continue;
    if (!CanvasGroup::BlocksRaycastsOf(g->gameObject())) continue;
    out.push_back(g);
    if (firstOnly) return;
  }
}

std::vector<Graphic*> GraphicRaycaster::Raycast(const Vector2& screenPoint) const {
  std::vector<Graphic*> hits;
  RaycastInto(screenPoint, hits, false);
  return hits;
}

std::vector<Graphic*> GraphicRaycaster::RaycastAll(const Vector2& screenPoint) {
  std::vector<Graphic*> out;
  // The component needs no null check, because RaycastCanvases keeps only canvases that have one.
  for (Canvas* c : RaycastCanvases()) c->GetComponent<GraphicRaycaster>()->RaycastInto(screenPoint, out, false);
  return out;
}

Graphic* GraphicRaycaster::RaycastTop(const Vector2& screenPoint) {
  static std::vector<Graphic*> hit;
  for (Canvas* c : RaycastCanvases()) {
    hit.clear();
    c->GetComponent<GraphicRaycaster>()->RaycastInto(screenPoint, hit, true);
    // Lower canvases are not tested once a higher one has a hit.
    if (!hit.empty()) return hit.front();
  }
  return nullptr;
}

void GraphicRaycaster::OnSerialize(FieldWriter& out) const {
  out.Write("ignoreReversedGraphics", ignoreReversedGraphics_);
}
void GraphicRaycaster::OnDeserialize(const FieldReader& in) {
  in.Read("ignoreReversedGraphics", ignoreReversedGraphics_);
}

}  // namespace engine::ui
