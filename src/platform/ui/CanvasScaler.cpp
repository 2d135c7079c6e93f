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
int32_t g_hook = 0;
}  // namespace

void CanvasScaler::referenceResolution(const Vector2& v) {
  // A zero reference would divide by zero; the engine keeps a tiny positive one.
  referenceResolution_ = Vector2(std::max(v.x, 1e-5f), std::max(v.y, 1e-5f));
}

void CanvasScaler::matchWidthOrHeight(float v) { matchWidthOrHeight_ = std::clamp(v, 0.0f, 1.0f); }

float CanvasScaler::ComputeScaleFactor() const {
  if (uiScaleMode_ != ScaleMode::ScaleWithScreenSize) return scaleFactor_;
  float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
  if (sw <= 0 || sh <= 0) return 1.0f;
  float rw = std::max(referenceResolution_.x, 1e-5f), rh = std::max(referenceResolution_.y, 1e-5f);
  switch (screenMatchMode_) {
    case ScreenMatchMode::MatchWidthOrHeight: {
      float lw = std::log2(sw / rw), lh = std::log2(sh / rh);
      return std::pow(2.0f, lw + (lh - lw) * matchWidthOrHeight_);
    }
    case ScreenMatchMode::Expand: return std::min(sw / rw, sh / rh);
    case ScreenMatchMode::Shrink: return std::max(sw / rw, sh / rh);
  }
  return 1.0f;
}

void CanvasScaler::Handle() {
  Canvas* c = GetComponent<Canvas>();
  if (c == nullptr || !c->isRootCanvas() || !isActiveAndEnabled()) return;
  float f = ComputeScaleFactor();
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
      for (size_t i = 0; i < Scalers().size(); ++i) Scalers()[i]->Handle();
    });
  }
  Handle();
}

void CanvasScaler::OnDisable() {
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
void Collect(const Transform* node, const Canvas* canvas, const Vector2& p, std::vector<Graphic*>& out) {
  GameObject* go = node->gameObject();
  if (!go->activeInHierarchy()) return;
  for (Graphic* g : go->GetComponents<Graphic>()) {
    if (g->isActiveAndEnabled() && g->raycastTarget() && g->Raycast(p)) out.push_back(g);
  }
  for (int32_t i = 0, n = node->childCount(); i < n; ++i) {
    const Transform* child = node->GetChild(i);
    if (child == nullptr) continue;
    bool own = false;
    for (Canvas* c : child->gameObject()->GetComponents<Canvas>()) {
      if (c != canvas && c->isActiveAndEnabled()) own = true;
    }
    if (!own) Collect(child, canvas, p, out);
  }
}
}  // namespace

std::vector<Graphic*> GraphicRaycaster::Raycast(const Vector2& screenPoint) const {
  std::vector<Graphic*> hits;
  Canvas* canvas = GetComponent<Canvas>();
  if (canvas == nullptr || !isActiveAndEnabled()) return hits;
  Collect(canvas->transform(), canvas, screenPoint, hits);
  hits.erase(std::remove_if(hits.begin(), hits.end(),
                            [](Graphic* g) { return !CanvasGroup::BlocksRaycastsOf(g->gameObject()); }),
             hits.end());
  std::reverse(hits.begin(), hits.end());  // drawn last is on top
  return hits;
}

std::vector<Graphic*> GraphicRaycaster::RaycastAll(const Vector2& screenPoint) {
  std::vector<Canvas*> canvases;
  for (Canvas* c : Canvas::allCanvases()) {
    if (IsAlive(c) && c->isActiveAndEnabled() && c->GetComponent<GraphicRaycaster>() != nullptr) canvases.push_back(c);
  }
  std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
    return a->effectiveSortingOrder() > b->effectiveSortingOrder();
  });
  std::vector<Graphic*> out;
  for (Canvas* c : canvases) {
    for (Graphic* g : c->GetComponent<GraphicRaycaster>()->Raycast(screenPoint)) out.push_back(g);
  }
  return out;
}

void GraphicRaycaster::OnSerialize(FieldWriter& out) const {
  out.Write("ignoreReversedGraphics", ignoreReversedGraphics_);
}
void GraphicRaycaster::OnDeserialize(const FieldReader& in) {
  in.Read("ignoreReversedGraphics", ignoreReversedGraphics_);
}

}  // namespace engine::ui
