/*
 * Keeps a UI element's mesh in step with its settings and tests whether a screen point hits it.
 * Setters only mark the graphic dirty and register it with CanvasUpdateRegistry; Rebuild then
 * makes the mesh in the PreRender step. UpdateGeometry lets OnPopulateMesh fill the mesh and
 * passes it through the object's active mesh modifiers. An inactive graphic is not registered, and
 * OnEnable marks everything dirty to catch up.
 */
#include "platform/ui/Graphic.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RaycastFilter.h"

namespace engine::ui {

void BaseMeshEffect::DirtyGraphic() {
  if (auto* g = GetComponent<Graphic>()) g->SetVerticesDirty();
}

Graphic::Graphic() = default;
// Copies the settings only and shares the material; the mesh and dirty flags are not taken over.
Graphic::Graphic(const Graphic& other)
    : UIBehaviour(other),
      ICanvasElement(),
      color_(other.color_),
      raycastTarget_(other.raycastTarget_),
      material_(other.material_) {}

// Colour is stored in the vertices, so a change needs a new mesh; setting the same colour costs no
// rebuild.
void Graphic::color(const Color& c) {
  if (SetIfChanged(color_, c)) SetVerticesDirty();
}

const std::shared_ptr<Material>& Graphic::defaultGraphicMaterial() {
  static const std::shared_ptr<Material> m = std::make_shared<Material>("UI/Default", "Default UI Material");
  return m;
}

Material* Graphic::material() const { return material_ ? material_.get() : defaultGraphicMaterial().get(); }

void Graphic::material(std::shared_ptr<Material> m) {
  if (SetIfChanged(material_, std::move(m))) SetMaterialDirty();
}

Canvas* Graphic::canvas() const { return Canvas::Of(gameObject()); }

namespace {
// Walks depth first, parents before children, and adds to n each active graphic met before the
// target. Inactive children are skipped with their whole subtree, so a target inside one is not
// found.
bool CountTo(const Transform* t, const Graphic* target, int32_t& n) {
  for (int32_t i = 0, k = t->childCount(); i < k; ++i) {
    Transform* c = t->GetChild(i);
    if (c == nullptr || !c->gameObject()->activeInHierarchy()) continue;
    bool found = false;
    c->gameObject()->ForEachComponent<Graphic>([&](Graphic* g) {
      found = g == target;
      if (!found && g->isActiveAndEnabled()) ++n;
      return !found;
    });
    if (found || CountTo(c, target, n)) return true;
  }
  return false;
}
}  // namespace

// If the canvas object holds graphic A and its children are B, with a child C, and then D, the
// depths are A 0, B 1, C 2 and D 3. Without a canvas the answer is -1.
int32_t Graphic::depth() const {
  Canvas* c = canvas();
  if (c == nullptr) return -1;
  int32_t n = 0;
  bool found = false;
  c->gameObject()->ForEachComponent<Graphic>([&](Graphic* g) {
    found = g == this;
    if (!found && g->isActiveAndEnabled()) ++n;
    return !found;
  });
  if (found) return 0;
  return CountTo(c->transform(), this, n) ? n : -1;
}

void Graphic::SetAllDirty() {
  SetLayoutDirty();
  SetVerticesDirty();
  SetMaterialDirty();
}

void Graphic::SetVerticesDirty() {
  if (!isActiveAndEnabled()) {
    verticesDirty_ = true;
    return;
  }
  verticesDirty_ = true;
  CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
}

void Graphic::SetMaterialDirty() {
  materialDirty_ = true;
  if (isActiveAndEnabled()) CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
}

void Graphic::SetLayoutDirty() {
  if (!isActiveAndEnabled()) return;
  if (RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void Graphic::Rebuild(CanvasUpdate executing) {
  if (executing != CanvasUpdate::PreRender) return;
  if (verticesDirty_) UpdateGeometry();
  materialDirty_ = false;
}

// Serves callers that need the mesh before the PreRender step; a queued Rebuild then finds the
// flag cleared and does not repeat the work.
void Graphic::UpdateGeometryNow() {
  if (verticesDirty_ || StaleForDrawing()) UpdateGeometry();
}

void Graphic::UpdateGeometry() {
  // Cleared before the mesh is filled, so a SetVerticesDirty made while filling it is not lost.
  verticesDirty_ = false;
  ++rebuildCount_;
  mesh_.Clear();
  if (rectTransform() == nullptr) return;
  OnPopulateMesh(mesh_);
  gameObject()->ForEachComponent<IMeshModifier>([this](IMeshModifier* m, Component* c) {
    if (GameObject::IsActiveComponent(c)) m->ModifyMesh(mesh_);
    return true;
  });
}

int32_t Graphic::HierarchyDepth() const {
  int32_t d = 0;
  for (Transform* t = transform(); t != nullptr; t = t->parent()) ++d;
  return d;
}

Rect Graphic::GetPixelAdjustedRect() const {
  RectTransform* rt = rectTransform();
  return rt != nullptr ? rt->rect() : Rect();
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
  Rect r = GetPixelAdjustedRect();
  Color32 c(color_);
  UIVertex q[4];
  // The corners run clockwise from the lower left, with matching texture coordinates. A rect from
  // (-50, -20) to (50, 20) puts (0, 0) at its first corner and (1, 1) at (50, 20).
  q[0] = {Vector3(r.xMin(), r.yMin(), 0), c, Vector2(0, 0)};
  q[1] = {Vector3(r.xMin(), r.yMax(), 0), c, Vector2(0, 1)};
  q[2] = {Vector3(r.xMax(), r.yMax(), 0), c, Vector2(1, 1)};
  q[3] = {Vector3(r.xMax(), r.yMin(), 0), c, Vector2(1, 0)};
  vh.AddUIVertexQuad(q);
}

bool Graphic::Raycast(const Vector2& screenPoint) const {
  if (!isActiveAndEnabled()) return false;
  if (!RectTransformUtility::RectangleContainsScreenPoint(rectTransform(), screenPoint)) return false;
  // Raycast filters on the object and its ancestors may turn the hit down.
  for (const GameObject* go = gameObject(); go != nullptr;) {
    bool stop = false;
    go->ForEachComponent<Canvas>([&stop](Canvas* cv) {
      if (cv->isActiveAndEnabled() && cv->overrideSorting()) stop = true;
      return true;
    });
    const bool valid = go->ForEachComponent<ICanvasRaycastFilter>([&](ICanvasRaycastFilter* filter, Component* c) {
      return !GameObject::IsActiveComponent(c) || filter->IsRaycastLocationValid(screenPoint, nullptr);
    });
    if (!valid) return false;
    // An active canvas with its own sorting ends the climb, but only after the filters on its own
    // object have been asked.
    go = stop ? nullptr : go->parentObject();
  }
  return true;
}

void Graphic::CrossFadeAlpha(float alpha, float /*duration*/, bool /*ignoreTimeScale*/) { tint_.a = alpha; }

// Changes the tint at once and leaves color_ and the mesh alone. Without useAlpha, a tint alpha of
// 0.5 survives a target alpha of 1.
void Graphic::CrossFadeColor(const Color& target, float /*duration*/, bool /*ignoreTimeScale*/, bool useAlpha) {
  tint_ = Color(target.r, target.g, target.b, useAlpha ? target.a : tint_.a);
}

void Graphic::OnEnable() {
  // The RectTransform must exist before SetAllDirty, because the layout mark is skipped without
  // one.
  if (rectTransform() == nullptr) gameObject()->AddComponent<RectTransform>();
  CanvasUpdateRegistry::EnsureFrameHook();
  SetAllDirty();
}

void Graphic::OnDisable() {
  CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
  // Calls the rebuilder directly, since SetLayoutDirty does nothing for an inactive graphic.
  if (RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void Graphic::OnDestroy() { CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this); }

// Reading and writing share this table, so the names stay the same in both directions. The strings
// are the stored keys, and changing one stops older data from matching.
const FieldTable<Graphic>& Graphic::Fields() {
  static const FieldTable<Graphic> t = FieldTable<Graphic>()
                                           .Add("color", &Graphic::color_)
                                           .Add("raycastTarget", &Graphic::raycastTarget_)
                                           .Add("material", &Graphic::material_);
  return t;
}
void Graphic::OnSerialize(FieldWriter& out) const { Fields().Write(*this, out); }
void Graphic::OnDeserialize(const FieldReader& in) { Fields().Read(*this, in); }

}  // namespace engine::ui
