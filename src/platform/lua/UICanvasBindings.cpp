// Rect transforms, canvases, canvas groups, scalers and raycasters for scripts.
#include "platform/lua/UIBindingParts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace lua::detail {

using namespace engine;
using namespace engine::ui;

void RegisterUIRectTransform(Binder& b) {
  // Getter and setter share one name in RectTransform, so each pair is wrapped in lambdas that
  // pick the overload. The getters return copies: changing x of a vector read from anchorMin
  // leaves the transform as it was until the whole vector is assigned back. rect is given a getter
  // only.
  b.cls<RectTransform, Transform>("RectTransform")
      .prop(
          "anchorMin", [](const RectTransform& t) { return t.anchorMin(); },
          [](RectTransform& t, const Vector2& v) { t.anchorMin(v); })
      .prop(
          "anchorMax", [](const RectTransform& t) { return t.anchorMax(); },
          [](RectTransform& t, const Vector2& v) { t.anchorMax(v); })
      .prop(
          "pivot", [](const RectTransform& t) { return t.pivot(); },
          [](RectTransform& t, const Vector2& v) { t.pivot(v); })
      .prop(
          "anchoredPosition", [](const RectTransform& t) { return t.anchoredPosition(); },
          [](RectTransform& t, const Vector2& v) { t.anchoredPosition(v); })
      .prop(
          "anchoredPosition3D", [](const RectTransform& t) { return t.anchoredPosition3D(); },
          [](RectTransform& t, const Vector3& v) { t.anchoredPosition3D(v); })
      .prop(
          "sizeDelta", [](const RectTransform& t) { return t.sizeDelta(); },
          [](RectTransform& t, const Vector2& v) { t.sizeDelta(v); })
      .prop(
          "offsetMin", [](const RectTransform& t) { return t.offsetMin(); },
          [](RectTransform& t, const Vector2& v) { t.offsetMin(v); })
      .prop(
          "offsetMax", [](const RectTransform& t) { return t.offsetMax(); },
          [](RectTransform& t, const Vector2& v) { t.offsetMax(v); })
      .prop("rect", [](const RectTransform& t) { return t.rect(); })
      // Corners lower-left, upper-left, upper-right, lower-right; a table given is filled too
      // (entries 1 to 4).
      .method(
          "GetLocalCorners",
          [](const RectTransform& t, std::optional<Table> into) {
            auto c = t.GetLocalCorners();
            // Copied into a vector that becomes the return value, whether or not a table was
            // passed.
            std::vector<Vector3> out(c.begin(), c.end());
            // An absent or invalid table is skipped. Lua lists count from 1, so corner 0 goes to
            // entry 1 and corner 3 to entry 4; other entries of the table are left alone.
            if (into && into->valid())
              for (int i = 0; i < 4; ++i) into->Set(i + 1, Any::Of(out[static_cast<size_t>(i)]));
            return out;
          },
          std::optional<Table>())
      .method(
          "GetWorldCorners",
          [](const RectTransform& t, std::optional<Table> into) {
            // Same steps as GetLocalCorners, with the corners taken from GetWorldCorners; a given
            // table is filled in the same way.
            auto c = t.GetWorldCorners();
            std::vector<Vector3> out(c.begin(), c.end());
            if (into && into->valid())
              for (int i = 0; i < 4; ++i) into->Set(i + 1, Any::Of(out[static_cast<size_t>(i)]));
            // The returned list is built anew on each call, apart from the table the script passed
            // in.
            return out;
          },
          std::optional<Table>())
      .method("SetSizeWithCurrentAnchors",
              [](RectTransform& t, RectTransform::Axis axis, float size) { t.SetSizeWithCurrentAnchors(axis, size); })
      .method("SetInsetAndSizeFromParentEdge", [](RectTransform& t, RectTransform::Edge edge, float inset,
                                                  float size) { t.SetInsetAndSizeFromParentEdge(edge, inset, size); })
      // Rectangles are always current here; kept for scripts that ask.
      .method("ForceUpdateRectTransforms", [](RectTransform&) {});
  // The dotted name follows the C++ nesting, and the values are the ones SetSizeWithCurrentAnchors
  // takes as its first argument.
  b.enm<RectTransform::Axis>("RectTransform.Axis")
      .value("Horizontal", RectTransform::Axis::Horizontal)
      .value("Vertical", RectTransform::Axis::Vertical);
  // First argument of SetInsetAndSizeFromParentEdge, followed by the inset and the size.
  b.enm<RectTransform::Edge>("RectTransform.Edge")
      .value("Left", RectTransform::Edge::Left)
      .value("Right", RectTransform::Edge::Right)
      .value("Top", RectTransform::Edge::Top)
      .value("Bottom", RectTransform::Edge::Bottom);
}

void RegisterUICanvases(Binder& b) {
  // Comes first because the four classes below name it as their base, as Selectable and
  // ToggleGroup do in the control bindings. IsActive is bound here once and not repeated on any of
  // them.
  b.cls<UIBehaviour, Behaviour>("UIBehaviour").method("IsActive", [](const UIBehaviour& u) { return u.IsActive(); });

  // renderMode takes the RenderMode values registered by RegisterUIValues, which runs earlier.
  // isRootCanvas and rootCanvas are given no setter. ForceUpdateCanvases is registered with fn and
  // calls a static function, so it takes no canvas and is not tied to the one a script happens to
  // hold.
  b.cls<Canvas, UIBehaviour>("Canvas")
      .prop(
          "renderMode", [](const Canvas& c) { return c.renderMode(); },
          [](Canvas& c, RenderMode m) { c.renderMode(m); })
      .prop(
          "sortingOrder", [](const Canvas& c) { return c.sortingOrder(); },
          [](Canvas& c, int32_t v) { c.sortingOrder(v); })
      .prop(
          "overrideSorting", [](const Canvas& c) { return c.overrideSorting(); },
          [](Canvas& c, bool v) { c.overrideSorting(v); })
      .prop(
          "sortingLayerName", [](const Canvas& c) { return c.sortingLayerName(); },
          [](Canvas& c, std::string v) { c.sortingLayerName(std::move(v)); })
      .prop(
          "sortingLayerID", [](const Canvas& c) { return c.sortingLayerID(); },
          [](Canvas& c, int32_t v) { c.sortingLayerID(v); })
      .prop(
          "scaleFactor", [](const Canvas& c) { return c.scaleFactor(); }, [](Canvas& c, float v) { c.scaleFactor(v); })
      .prop(
          "referencePixelsPerUnit", [](const Canvas& c) { return c.referencePixelsPerUnit(); },
          [](Canvas& c, float v) { c.referencePixelsPerUnit(v); })
      .prop(
          "pixelPerfect", [](const Canvas& c) { return c.pixelPerfect(); },
          [](Canvas& c, bool v) { c.pixelPerfect(v); })
      .prop("isRootCanvas", [](const Canvas& c) { return c.isRootCanvas(); })
      .prop("rootCanvas", [](const Canvas& c) { return c.rootCanvas(); })
      .fn("ForceUpdateCanvases", [] { Canvas::ForceUpdateCanvases(); });

  // Four read-write settings, each passed straight on to the group. alpha reaches it as the script
  // gave it; this binding does no clamping.
  b.cls<CanvasGroup, UIBehaviour>("CanvasGroup")
      .prop(
          "alpha", [](const CanvasGroup& g) { return g.alpha(); }, [](CanvasGroup& g, float v) { g.alpha(v); })
      .prop(
          "interactable", [](const CanvasGroup& g) { return g.interactable(); },
          [](CanvasGroup& g, bool v) { g.interactable(v); })
      .prop(
          "blocksRaycasts", [](const CanvasGroup& g) { return g.blocksRaycasts(); },
          [](CanvasGroup& g, bool v) { g.blocksRaycasts(v); })
      .prop(
          "ignoreParentGroups", [](const CanvasGroup& g) { return g.ignoreParentGroups(); },
          [](CanvasGroup& g, bool v) { g.ignoreParentGroups(v); });

  using S = CanvasScaler;
  // scaleFactor and referencePixelsPerUnit exist on Canvas too; these entries go to the scaler's
  // own accessors, so setting one here is a separate call from setting it on the canvas.
  // referenceResolution is handed out as a copy, so a script assigns a whole Vector2 to change it.
  b.cls<S, UIBehaviour>("CanvasScaler")
      .prop(
          "uiScaleMode", [](const S& s) { return s.uiScaleMode(); }, [](S& s, S::ScaleMode m) { s.uiScaleMode(m); })
      .prop(
          "scaleFactor", [](const S& s) { return s.scaleFactor(); }, [](S& s, float v) { s.scaleFactor(v); })
      .prop(
          "referencePixelsPerUnit", [](const S& s) { return s.referencePixelsPerUnit(); },
          [](S& s, float v) { s.referencePixelsPerUnit(v); })
      .prop(
          "referenceResolution", [](const S& s) { return s.referenceResolution(); },
          [](S& s, const Vector2& v) { s.referenceResolution(v); })
      .prop(
          "screenMatchMode", [](const S& s) { return s.screenMatchMode(); },
          [](S& s, S::ScreenMatchMode m) { s.screenMatchMode(m); })
      .prop(
          "matchWidthOrHeight", [](const S& s) { return s.matchWidthOrHeight(); },
          [](S& s, float v) { s.matchWidthOrHeight(v); });
  // Values for uiScaleMode; the property's lambdas use this same C++ type, which is what ties the
  // two registrations together.
  b.enm<S::ScaleMode>("CanvasScaler.ScaleMode")
      .value("ConstantPixelSize", S::ScaleMode::ConstantPixelSize)
      .value("ScaleWithScreenSize", S::ScaleMode::ScaleWithScreenSize)
      .value("ConstantPhysicalSize", S::ScaleMode::ConstantPhysicalSize);
  // Values for screenMatchMode. The matchWidthOrHeight property is a separate float, despite the
  // likeness to the first name here.
  b.enm<S::ScreenMatchMode>("CanvasScaler.ScreenMatchMode")
      .value("MatchWidthOrHeight", S::ScreenMatchMode::MatchWidthOrHeight)
      .value("Expand", S::ScreenMatchMode::Expand)
      .value("Shrink", S::ScreenMatchMode::Shrink);

  // Raycast asks the one raycaster it is called on, while RaycastAll is a class function that
  // needs no instance. Both take the point as a Vector2 and hand it on without converting it, so
  // the script must supply it in the coordinates the raycaster works in.
  b.cls<GraphicRaycaster, UIBehaviour>("GraphicRaycaster")
      .prop(
          "ignoreReversedGraphics", [](const GraphicRaycaster& r) { return r.ignoreReversedGraphics(); },
          [](GraphicRaycaster& r, bool v) { r.ignoreReversedGraphics(v); })
      .method("Raycast", [](const GraphicRaycaster& r, const Vector2& p) { return r.Raycast(p); })
      .fn("RaycastAll", [](const Vector2& p) { return GraphicRaycaster::RaycastAll(p); });
}

}  // namespace lua::detail
