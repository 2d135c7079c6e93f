/*
 * Keeps root canvases fitted to the screen and answers questions about canvases and canvas groups
 * by walking up the object hierarchy. Enabling a canvas puts it in a shared list, and the first
 * one enabled also hooks a pass over that list into the UI update, ahead of the rebuild. Results
 * are worked out from the current parents and enabled states on each call, so reparenting or
 * disabling an object needs no cache to be refreshed.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>

#include "platform/engine/Screen.h"
#include "platform/ui/CanvasUpdateRegistry.h"

namespace engine {

namespace {
// Holds plain pointers and owns nothing: OnEnable adds a canvas and OnDisable takes it out. Being
// local to the function, the vector is built on first use, whatever the order of static
// initialisation.
std::vector<Canvas*>& List() {
  static std::vector<Canvas*> list;
  return list;
}
// Zero means DriveAll is not hooked in yet; afterwards it holds what AddPreUpdate returned, so
// later canvases do not add the pass again.
int32_t g_rootHook = 0;

// Root status is asked again on each pass, so a canvas moved under another enabled one is no
// longer resized here.
void DriveAll() {
  for (Canvas* c : List()) {
    if (IsAlive(c) && c->isRootCanvas()) c->DriveRootRect();
  }
}
}  // namespace

int32_t Canvas::sortingOrder() const { return sortingOrder_; }

int32_t Canvas::effectiveSortingOrder() const {
  if (drawsOnItsOwn()) return sortingOrder_;
  // The search starts at the parent, since Of on this canvas's own object could return this canvas
  // and recurse without end. With a root at order 5, a nested canvas set to 9 gives 5, or 9 once
  // it overrides sorting.
  Transform* p = transform() != nullptr ? transform()->parent() : nullptr;
  Canvas* above = p != nullptr ? Of(p->gameObject()) : nullptr;
  return above != nullptr ? above->effectiveSortingOrder() : sortingOrder_;
}

void Canvas::scaleFactor(float v) {
  // DriveRootRect divides by the factor, so zero and negative values are ignored and the old one
  // stays.
  if (v <= 0.0f) return;
  scaleFactor_ = v;
}

bool Canvas::isRootCanvas() const {
  Transform* t = transform();
  if (t == nullptr) return true;
  for (Transform* p = t->parent(); p != nullptr; p = p->parent()) {
    // The callback stops at an enabled canvas, which makes ForEachComponent return false; disabled
    // canvases above do not count.
    if (!p->gameObject()->ForEachComponent<Canvas>([](Canvas* c) { return !c->isActiveAndEnabled(); })) return false;
  }
  return true;
}

Canvas* Canvas::rootCanvas() const {
  // Each enabled canvas met on the way up replaces the last, so the topmost wins; with none above,
  // the result is this canvas, even if it is disabled.
  Canvas* root = const_cast<Canvas*>(this);
  Transform* t = transform();
  for (Transform* p = t != nullptr ? t->parent() : nullptr; p != nullptr; p = p->parent()) {
    p->gameObject()->ForEachComponent<Canvas>([&root](Canvas* c) {
      if (c->isActiveAndEnabled()) root = c;
      return true;
    });
  }
  return root;
}

Canvas* Canvas::Of(const GameObject* go) {
  for (const GameObject* g = go; g != nullptr; g = g->parentObject()) {
    Canvas* found = nullptr;
    g->ForEachComponent<Canvas>([&found](Canvas* c) {
      // The first enabled canvas ends the scan of this object, and the walk then stops at the
      // nearest level that has one.
      if (c->isActiveAndEnabled()) found = c;
      return found == nullptr;
    });
    if (found != nullptr) return found;
  }
  return nullptr;
}

void Canvas::DriveRootRect() {
  // A world-space canvas keeps the rectangle it was given.
  if (renderMode_ == RenderMode::WorldSpace) return;
  RectTransform* rt = rectTransform();
  if (rt == nullptr) rt = gameObject()->AddComponent<RectTransform>();
  if (rt == nullptr) return;
  float w = static_cast<float>(Screen::width());
  float h = static_cast<float>(Screen::height());
  // On a 1920 by 1080 screen with factor 2 the size is 960 by 540; the local scale of 2 below
  // brings it back to full pixels, and the centred pivot is placed at (960, 540).
  Vector2 size(w / scaleFactor_, h / scaleFactor_);
  // Each property is written only when it differs, as this runs on every update and an unchanged
  // canvas should not trigger setters.
  if (rt->anchorMin() != Vector2(0, 0)) rt->anchorMin(Vector2(0, 0));
  if (rt->anchorMax() != Vector2(0, 0)) rt->anchorMax(Vector2(0, 0));
  if (rt->pivot() != Vector2(0.5f, 0.5f)) rt->pivot(Vector2(0.5f, 0.5f));
  if (rt->sizeDelta() != size) rt->sizeDelta(size);
  Vector3 pos(w / 2.0f, h / 2.0f, 0.0f);
  if (rt->localPosition() != pos) rt->localPosition(pos);
  Vector3 scale(scaleFactor_, scaleFactor_, scaleFactor_);
  if (rt->localScale() != scale) rt->localScale(scale);
  if (rt->localRotation() != Quaternion::identity()) rt->localRotation(Quaternion::identity());
}

void Canvas::OnEnable() {
  // The flag keeps a canvas from being listed twice.
  if (!listed_) {
    List().push_back(this);
    listed_ = true;
  }
  if (g_rootHook == 0) g_rootHook = ui::CanvasUpdateRegistry::AddPreUpdate(DriveAll);
  ui::CanvasUpdateRegistry::EnsureFrameHook();
  if (rectTransform() == nullptr) gameObject()->AddComponent<RectTransform>();
  // Sized at once, so the rectangle is right before the next update pass.
  if (isRootCanvas()) DriveRootRect();
}

void Canvas::OnDisable() {
  // OnDestroy comes through here too; the flag makes a second call do nothing. Erasing this way
  // keeps the others in the order they were enabled.
  if (listed_) {
    auto& l = List();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    listed_ = false;
  }
}

void Canvas::OnDestroy() { OnDisable(); }

// This is the live list, so enabling or disabling a canvas while looping over it changes the
// vector underneath the loop.
const std::vector<Canvas*>& Canvas::allCanvases() { return List(); }

void Canvas::ForceUpdateCanvases() { ui::CanvasUpdateRegistry::PerformUpdate(); }

const FieldTable<Canvas>& Canvas::Fields() {
  // One table serves both writing and reading, so the two cannot drift apart. listed_ is left out
  // because it describes the running list, not saved state.
  static const FieldTable<Canvas> t = FieldTable<Canvas>()
                                          .Add("renderMode", &Canvas::renderMode_)
                                          .Add("sortingOrder", &Canvas::sortingOrder_)
                                          .Add("overrideSorting", &Canvas::overrideSorting_)
                                          .Add("sortingLayerName", &Canvas::sortingLayerName_)
                                          .Add("sortingLayerID", &Canvas::sortingLayerID_)
                                          .Add("scaleFactor", &Canvas::scaleFactor_)
                                          .Add("referencePixelsPerUnit", &Canvas::referencePixelsPerUnit_)
                                          .Add("pixelPerfect", &Canvas::pixelPerfect_);
  return t;
}
void Canvas::OnSerialize(FieldWriter& out) const { Fields().Write(*this, out); }
void Canvas::OnDeserialize(const FieldReader& in) { Fields().Read(*this, in); }

// ---------------------------------------------------------------- canvas group

void CanvasGroup::alpha(float v) { alpha_ = std::clamp(v, 0.0f, 1.0f); }

// Multiplies from the object upwards: 0.5 below 0.8 gives 0.4, but 0.5 alone if the lower group
// ignores its parents. That group's own alpha is applied before the walk stops. Disabled groups
// are skipped, and no groups at all gives 1.
float CanvasGroup::AlphaOf(const GameObject* go) {
  float a = 1.0f;
  for (const GameObject* g = go; g != nullptr; g = g->parentObject()) {
    bool stop = false;
    g->ForEachComponent<CanvasGroup>([&](CanvasGroup* cg) {
      if (!cg->isActiveAndEnabled()) return true;
      a *= cg->alpha_;
      stop = cg->ignoreParentGroups_;
      return !stop;
    });
    if (stop) return a;
  }
  return a;
}

// The nearest deciding group wins. A group that is not interactable answers false, even if it
// ignores its parents; an interactable one answers true only if it ignores them, and otherwise the
// walk goes on. Reaching the top undecided means true.
bool CanvasGroup::InteractableOf(const GameObject* go) {
  for (const GameObject* g = go; g != nullptr; g = g->parentObject()) {
    int answer = -1;  // -1 undecided, 0 false, 1 true
    g->ForEachComponent<CanvasGroup>([&answer](CanvasGroup* cg) {
      if (!cg->isActiveAndEnabled()) return true;
      if (!cg->interactable_)
        answer = 0;
      else if (cg->ignoreParentGroups_)
        answer = 1;
      return answer < 0;
    });
    if (answer >= 0) return answer == 1;
  }
  return true;
}

// Follows the same walk as InteractableOf, so a blocking group that ignores its parents still
// blocks under one that does not.
bool CanvasGroup::BlocksRaycastsOf(const GameObject* go) {
  for (const GameObject* g = go; g != nullptr; g = g->parentObject()) {
    int answer = -1;  // -1 undecided, 0 false, 1 true
    g->ForEachComponent<CanvasGroup>([&answer](CanvasGroup* cg) {
      if (!cg->isActiveAndEnabled()) return true;
      if (!cg->blocksRaycasts_)
        answer = 0;
      else if (cg->ignoreParentGroups_)
        answer = 1;
      return answer < 0;
    });
    if (answer >= 0) return answer == 1;
  }
  return true;
}

const FieldTable<CanvasGroup>& CanvasGroup::Fields() {
  static const FieldTable<CanvasGroup> t = FieldTable<CanvasGroup>()
                                               .Add("alpha", &CanvasGroup::alpha_)
                                               .Add("interactable", &CanvasGroup::interactable_)
                                               .Add("blocksRaycasts", &CanvasGroup::blocksRaycasts_)
                                               .Add("ignoreParentGroups", &CanvasGroup::ignoreParentGroups_);
  return t;
}
void CanvasGroup::OnSerialize(FieldWriter& out) const { Fields().Write(*this, out); }
void CanvasGroup::OnDeserialize(const FieldReader& in) { Fields().Read(*this, in); }

}  // namespace engine
