// Layout groups, elements, fitters and rebuilders, and the 2D box colliders, for scripts.
#include "platform/lua/UIBindingParts.h"

#include <cstdint>

#include "platform/engine/Bounds.h"
#include "platform/engine/Physics2D.h"
#include "platform/engine/Vector2.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectTransform.h"

namespace lua::detail {

using namespace engine;
using namespace engine::ui;

// Base classes are bound before the classes that name them: LayoutGroup, then the horizontal or
// vertical group, then the two concrete groups. The local aliases only shorten the lambdas; the
// quoted names are what scripts see.
void RegisterUILayout(Binder& b) {
  using LG = LayoutGroup;
  // The six size props have no setters, because a group derives them from its children. Each of
  // the four methods forwards one single pass, and nothing here chains them. A script that drives
  // layout by hand has to calculate an axis before setting it, and do width before height, since
  // height can depend on the width that was assigned.
  b.cls<LG, UIBehaviour>("LayoutGroup")
      .prop(
          "padding", [](const LG& g) { return g.padding(); }, [](LG& g, const RectOffset& p) { g.padding(p); })
      .prop(
          "childAlignment", [](const LG& g) { return g.childAlignment(); },
          [](LG& g, TextAnchor a) { g.childAlignment(a); })
      .prop("minWidth", [](const LG& g) { return g.minWidth(); })
      .prop("preferredWidth", [](const LG& g) { return g.preferredWidth(); })
      .prop("flexibleWidth", [](const LG& g) { return g.flexibleWidth(); })
      .prop("minHeight", [](const LG& g) { return g.minHeight(); })
      .prop("preferredHeight", [](const LG& g) { return g.preferredHeight(); })
      .prop("flexibleHeight", [](const LG& g) { return g.flexibleHeight(); })
      .method("CalculateLayoutInputHorizontal", [](LG& g) { g.CalculateLayoutInputHorizontal(); })
      .method("CalculateLayoutInputVertical", [](LG& g) { g.CalculateLayoutInputVertical(); })
      .method("SetLayoutHorizontal", [](LG& g) { g.SetLayoutHorizontal(); })
      .method("SetLayoutVertical", [](LG& g) { g.SetLayoutVertical(); });

  using HV = HorizontalOrVerticalLayoutGroup;
  // Holds what the row and column groups share, so both get it by inheritance. Its spacing is one
  // float, whereas the grid's is a Vector2, which is why spacing is bound on each of them and not
  // on LayoutGroup.
  b.cls<HV, LG>("HorizontalOrVerticalLayoutGroup")
      .prop(
          "spacing", [](const HV& g) { return g.spacing(); }, [](HV& g, float v) { g.spacing(v); })
      .prop(
          "childForceExpandWidth", [](const HV& g) { return g.childForceExpandWidth(); },
          [](HV& g, bool v) { g.childForceExpandWidth(v); })
      .prop(
          "childForceExpandHeight", [](const HV& g) { return g.childForceExpandHeight(); },
          [](HV& g, bool v) { g.childForceExpandHeight(v); })
      .prop(
          "childControlWidth", [](const HV& g) { return g.childControlWidth(); },
          [](HV& g, bool v) { g.childControlWidth(v); })
      .prop(
          "childControlHeight", [](const HV& g) { return g.childControlHeight(); },
          [](HV& g, bool v) { g.childControlHeight(v); })
      .prop(
          "reverseArrangement", [](const HV& g) { return g.reverseArrangement(); },
          [](HV& g, bool v) { g.reverseArrangement(v); });
  // Adds no members; the entry gives scripts the concrete type by name, with its props reached
  // through the two bases.
  b.cls<HorizontalLayoutGroup, HV>("HorizontalLayoutGroup");
  // Same members as the horizontal group; a prop meant for both belongs on their common base.
  b.cls<VerticalLayoutGroup, HV>("VerticalLayoutGroup");

  using GG = GridLayoutGroup;
  // Derives straight from LayoutGroup, so the child control and force expand switches don't exist
  // on a grid. The constraintCount value is passed on unchanged, zero and negative numbers
  // included.
  b.cls<GG, LG>("GridLayoutGroup")
      .prop(
          "startCorner", [](const GG& g) { return g.startCorner(); }, [](GG& g, GG::Corner c) { g.startCorner(c); })
      .prop(
          "startAxis", [](const GG& g) { return g.startAxis(); }, [](GG& g, GG::Axis a) { g.startAxis(a); })
      .prop(
          "cellSize", [](const GG& g) { return g.cellSize(); }, [](GG& g, const Vector2& v) { g.cellSize(v); })
      .prop(
          "spacing", [](const GG& g) { return g.spacing(); }, [](GG& g, const Vector2& v) { g.spacing(v); })
      .prop(
          "constraint", [](const GG& g) { return g.constraint(); }, [](GG& g, GG::Constraint c) { g.constraint(c); })
      .prop(
          "constraintCount", [](const GG& g) { return g.constraintCount(); },
          [](GG& g, int32_t v) { g.constraintCount(v); });
  // Dotted names place an enum under its owning class, which keeps short words such as Corner and
  // Axis from clashing with other types.
  b.enm<GG::Corner>("GridLayoutGroup.Corner")
      .value("UpperLeft", GG::Corner::UpperLeft)
      .value("UpperRight", GG::Corner::UpperRight)
      .value("LowerLeft", GG::Corner::LowerLeft)
      .value("LowerRight", GG::Corner::LowerRight);
  // Used by startAxis only; the LayoutUtility functions below take their axis as a plain integer
  // instead.
  b.enm<GG::Axis>("GridLayoutGroup.Axis")
      .value("Horizontal", GG::Axis::Horizontal)
      .value("Vertical", GG::Axis::Vertical);
  // Selects how constraintCount is read: as columns under FixedColumnCount and as rows under
  // FixedRowCount.
  b.enm<GG::Constraint>("GridLayoutGroup.Constraint")
      .value("Flexible", GG::Constraint::Flexible)
      .value("FixedColumnCount", GG::Constraint::FixedColumnCount)
      .value("FixedRowCount", GG::Constraint::FixedRowCount);

  using LE = LayoutElement;
  // Shares its six size names with LayoutGroup, but here they have setters, because an element
  // states its sizes instead of working them out. Values aren't clamped on the way: assigning -1
  // to minWidth hands -1 to the element.
  b.cls<LE, UIBehaviour>("LayoutElement")
      .prop(
          "ignoreLayout", [](const LE& e) { return e.ignoreLayout(); }, [](LE& e, bool v) { e.ignoreLayout(v); })
      .prop(
          "minWidth", [](const LE& e) { return e.minWidth(); }, [](LE& e, float v) { e.minWidth(v); })
      .prop(
          "minHeight", [](const LE& e) { return e.minHeight(); }, [](LE& e, float v) { e.minHeight(v); })
      .prop(
          "preferredWidth", [](const LE& e) { return e.preferredWidth(); }, [](LE& e, float v) { e.preferredWidth(v); })
      .prop(
          "preferredHeight", [](const LE& e) { return e.preferredHeight(); },
          [](LE& e, float v) { e.preferredHeight(v); })
      .prop(
          "flexibleWidth", [](const LE& e) { return e.flexibleWidth(); }, [](LE& e, float v) { e.flexibleWidth(v); })
      .prop(
          "flexibleHeight", [](const LE& e) { return e.flexibleHeight(); }, [](LE& e, float v) { e.flexibleHeight(v); })
      .prop(
          "layoutPriority", [](const LE& e) { return e.layoutPriority(); },
          [](LE& e, int32_t v) { e.layoutPriority(v); });

  using CSF = ContentSizeFitter;
  // Has the two set passes but no calculate passes, unlike LayoutGroup, so it acts on sizes that
  // others report. Each axis has its own mode and can be fitted alone.
  b.cls<CSF, UIBehaviour>("ContentSizeFitter")
      .prop(
          "horizontalFit", [](const CSF& f) { return f.horizontalFit(); },
          [](CSF& f, CSF::FitMode m) { f.horizontalFit(m); })
      .prop(
          "verticalFit", [](const CSF& f) { return f.verticalFit(); }, [](CSF& f, CSF::FitMode m) { f.verticalFit(m); })
      .method("SetLayoutHorizontal", [](CSF& f) { f.SetLayoutHorizontal(); })
      .method("SetLayoutVertical", [](CSF& f) { f.SetLayoutVertical(); });
  // One type serves both axes, for example horizontalFit Unconstrained with verticalFit
  // PreferredSize to keep the width and let the height follow the content.
  b.enm<CSF::FitMode>("ContentSizeFitter.FitMode")
      .value("Unconstrained", CSF::FitMode::Unconstrained)
      .value("MinSize", CSF::FitMode::MinSize)
      .value("PreferredSize", CSF::FitMode::PreferredSize);

  // Static functions bound with fn, so scripts call them on the class and no instance is involved.
  // The rect is a borrowed const pointer and is handed on without a null check, as is the axis
  // number without a range check. The Width and Height variants spare the caller that number.
  b.cls<LayoutUtility>("LayoutUtility")
      .fn("GetMinSize", [](const RectTransform* r, int32_t axis) { return LayoutUtility::GetMinSize(r, axis); })
      .fn("GetPreferredSize",
          [](const RectTransform* r, int32_t axis) { return LayoutUtility::GetPreferredSize(r, axis); })
      .fn("GetFlexibleSize",
          [](const RectTransform* r, int32_t axis) { return LayoutUtility::GetFlexibleSize(r, axis); })
      .fn("GetMinWidth", [](const RectTransform* r) { return LayoutUtility::GetMinWidth(r); })
      .fn("GetPreferredWidth", [](const RectTransform* r) { return LayoutUtility::GetPreferredWidth(r); })
      .fn("GetFlexibleWidth", [](const RectTransform* r) { return LayoutUtility::GetFlexibleWidth(r); })
      .fn("GetMinHeight", [](const RectTransform* r) { return LayoutUtility::GetMinHeight(r); })
      .fn("GetPreferredHeight", [](const RectTransform* r) { return LayoutUtility::GetPreferredHeight(r); })
      .fn("GetFlexibleHeight", [](const RectTransform* r) { return LayoutUtility::GetFlexibleHeight(r); });

  // The pointers are not const here, since a rebuild moves and resizes rects. Marking queues the
  // work for a later layout pass, while the immediate call does it before returning, so a script
  // that reads sizes on its next line needs the latter.
  b.cls<LayoutRebuilder>("LayoutRebuilder")
      .fn("MarkLayoutForRebuild", [](RectTransform* r) { LayoutRebuilder::MarkLayoutForRebuild(r); })
      .fn("ForceRebuildLayoutImmediate", [](RectTransform* r) { LayoutRebuilder::ForceRebuildLayoutImmediate(r); });
}

// Registered apart from the layout types: colliders derive from Behaviour, not UIBehaviour, and
// nothing here uses a type bound above.
void RegisterUIPhysics2D(Binder& b) {
  // The bounds prop is read only because it follows from the collider's shape and placement;
  // scripts change it indirectly, for instance through offset.
  b.cls<Collider2D, Behaviour>("Collider2D")
      .prop(
          "isTrigger", [](const Collider2D& c) { return c.isTrigger(); }, [](Collider2D& c, bool v) { c.isTrigger(v); })
      .prop(
          "offset", [](const Collider2D& c) { return c.offset(); },
          [](Collider2D& c, const Vector2& v) { c.offset(v); })
      .prop("bounds", [](const Collider2D& c) { return c.bounds(); })
      .method("OverlapPoint", [](const Collider2D& c, const Vector2& p) { return c.OverlapPoint(p); });
  // Only size is added; the trigger flag, offset, bounds and point test come from Collider2D.
  b.cls<BoxCollider2D, Collider2D>("BoxCollider2D")
      .prop(
          "size", [](const BoxCollider2D& c) { return c.size(); },
          [](BoxCollider2D& c, const Vector2& v) { c.size(v); });
  // The -1 after each lambda lines up with mask, its last parameter. As an int32_t it has all 32
  // bits set, so used as a bit mask it excludes no layer. Keep mask last if a function gains
  // parameters.
  b.cls<Physics2D>("Physics2D")
      .fn(
          "OverlapAreaAll",
          [](const Vector2& a, const Vector2& c, int32_t mask) { return Physics2D::OverlapAreaAll(a, c, mask); }, -1)
      .fn(
          "OverlapArea",
          [](const Vector2& a, const Vector2& c, int32_t mask) { return Physics2D::OverlapArea(a, c, mask); }, -1)
      .fn(
          "OverlapPointAll", [](const Vector2& p, int32_t mask) { return Physics2D::OverlapPointAll(p, mask); }, -1);
}

}  // namespace lua::detail
