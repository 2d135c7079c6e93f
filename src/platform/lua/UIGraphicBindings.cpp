// Graphics for scripts: images, raw images and text labels.
#include "platform/lua/UIBindingParts.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/engine/Color.h"
#include "platform/engine/Material.h"
#include "platform/engine/Rect.h"
#include "platform/engine/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace lua::detail {

using namespace engine;
using namespace engine::ui;

// Each cls call names its C++ type, and after the comma its base, then chains props and methods.
// Graphic comes before Image, RawImage and Text because all three name it as their base and add
// only what is their own. The lambdas are thin forwards without range or null checks, so any limit
// on a value has to come from the widget's own setter.
void RegisterUIGraphics(Binder& b) {
  // Props given a single lambda, such as canvas and depth, have a getter and no setter. The
  // material getter falls back to the shared default when ownMaterial() is empty, so a script
  // can't tell from it whether the graphic has its own. Reading material and assigning the result
  // back therefore passes the default to the setter as if it were the graphic's own.
  b.cls<Graphic, UIBehaviour>("Graphic")
      .prop(
          "color", [](const Graphic& g) { return g.color(); }, [](Graphic& g, const Color& c) { g.color(c); })
      .prop(
          "raycastTarget", [](const Graphic& g) { return g.raycastTarget(); },
          [](Graphic& g, bool v) { g.raycastTarget(v); })
      .prop(
          "material",
          [](const Graphic& g) { return g.ownMaterial() ? g.ownMaterial() : Graphic::defaultGraphicMaterial(); },
          [](Graphic& g, std::shared_ptr<Material> m) { g.material(std::move(m)); })
      .prop("defaultMaterial", [](const Graphic&) { return Graphic::defaultGraphicMaterial(); })
      .prop("canvas", [](const Graphic& g) { return g.canvas(); })
      .prop("depth", [](const Graphic& g) { return g.depth(); })
      .prop("rectTransform", [](const Graphic& g) { return g.rectTransform(); })
      .method("SetAllDirty", [](Graphic& g) { g.SetAllDirty(); })
      .method("SetVerticesDirty", [](Graphic& g) { g.SetVerticesDirty(); })
      .method("SetMaterialDirty", [](Graphic& g) { g.SetMaterialDirty(); })
      .method("SetLayoutDirty", [](Graphic& g) { g.SetLayoutDirty(); })
      .method("CrossFadeAlpha", [](Graphic& g, float a, float d, bool ignore) { g.CrossFadeAlpha(a, d, ignore); })
      .method(
          "CrossFadeColor",
          [](Graphic& g, const Color& c, float d, bool ignore, bool useAlpha) {
            // Arguments are forwarded by position, so the parameter order of the lambda is also
            // the order scripts must use. The true that follows the lambda lines up with useAlpha,
            // its last parameter, and has to stay in step if parameters are added or moved.
            g.CrossFadeColor(c, d, ignore, useAlpha);
          },
          true);

  // The sprite setters take a shared_ptr by value and move it on, which hands over the reference
  // without counting it twice. The getters go through the shared accessors so that scripts receive
  // the same kind of handle that the setters accept. Of the two similar scale props,
  // pixelsPerUnitMultiplier can be set, while pixelsPerUnit can only be read, like the preferred
  // sizes.
  b.cls<Image, Graphic>("Image")
      .prop(
          "sprite", [](const Image& i) { return i.sharedSprite(); },
          [](Image& i, std::shared_ptr<Sprite> s) { i.sprite(std::move(s)); })
      .prop(
          "overrideSprite", [](const Image& i) { return i.sharedOverrideSprite(); },
          [](Image& i, std::shared_ptr<Sprite> s) { i.overrideSprite(std::move(s)); })
      .prop(
          "type", [](const Image& i) { return i.type(); }, [](Image& i, Image::Type t) { i.type(t); })
      .prop(
          "preserveAspect", [](const Image& i) { return i.preserveAspect(); },
          [](Image& i, bool v) { i.preserveAspect(v); })
      .prop(
          "fillCenter", [](const Image& i) { return i.fillCenter(); }, [](Image& i, bool v) { i.fillCenter(v); })
      .prop(
          "fillMethod", [](const Image& i) { return i.fillMethod(); },
          [](Image& i, Image::FillMethod m) { i.fillMethod(m); })
      .prop(
          "fillAmount", [](const Image& i) { return i.fillAmount(); }, [](Image& i, float v) { i.fillAmount(v); })
      .prop(
          "fillClockwise", [](const Image& i) { return i.fillClockwise(); },
          [](Image& i, bool v) { i.fillClockwise(v); })
      .prop(
          "fillOrigin", [](const Image& i) { return i.fillOrigin(); }, [](Image& i, int32_t v) { i.fillOrigin(v); })
      .prop(
          "pixelsPerUnitMultiplier", [](const Image& i) { return i.pixelsPerUnitMultiplier(); },
          [](Image& i, float v) { i.pixelsPerUnitMultiplier(v); })
      .prop("pixelsPerUnit", [](const Image& i) { return i.pixelsPerUnit(); })
      .prop("hasBorder", [](const Image& i) { return i.hasBorder(); })
      .prop("mainTexture", [](const Image& i) { return i.mainTexture(); })
      .prop("preferredWidth", [](const Image& i) { return i.preferredWidth(); })
      .prop("preferredHeight", [](const Image& i) { return i.preferredHeight(); })
      .method("SetNativeSize", [](Image& i) { i.SetNativeSize(); });
  // The values are taken from the C++ enumerators and not written as numbers, so renumbering the
  // enum needs no change here. A new enumerator stays unknown to scripts until a value line is
  // added.
  b.enm<Image::Type>("Image.Type")
      .value("Simple", Image::Type::Simple)
      .value("Sliced", Image::Type::Sliced)
      .value("Tiled", Image::Type::Tiled)
      .value("Filled", Image::Type::Filled);
  // The chosen method decides which origin table below gives fillOrigin its meaning. The number 1
  // is Right for Horizontal, Top for Vertical, TopLeft for Radial90, Left for Radial180 and Right
  // for Radial360.
  b.enm<Image::FillMethod>("Image.FillMethod")
      .value("Horizontal", Image::FillMethod::Horizontal)
      .value("Vertical", Image::FillMethod::Vertical)
      .value("Radial90", Image::FillMethod::Radial90)
      .value("Radial180", Image::FillMethod::Radial180)
      .value("Radial360", Image::FillMethod::Radial360);
  // Fill origins are numbers (fillOrigin); one table per fill method names them.
  b.enm<int32_t>("Image.OriginHorizontal").value("Left", 0).value("Right", 1);
  // The origin tables all use plain int32_t, so only their names tell them apart, and a value from
  // the wrong table is accepted as readily as one from the right table.
  b.enm<int32_t>("Image.OriginVertical").value("Bottom", 0).value("Top", 1);
  // This table names corners, while the other origin tables name sides. The numbers run clockwise
  // from the bottom left corner.
  b.enm<int32_t>("Image.Origin90")
      .value("BottomLeft", 0)
      .value("TopLeft", 1)
      .value("TopRight", 2)
      .value("BottomRight", 3);
  // Runs clockwise from the bottom: Left is 1 and Right is 3.
  b.enm<int32_t>("Image.Origin180").value("Bottom", 0).value("Left", 1).value("Top", 2).value("Right", 3);
  // Runs the other way round from Origin180: Right is 1 and Left is 3. Only Bottom and Top carry
  // the same number in both, so the two tables can't be merged.
  b.enm<int32_t>("Image.Origin360").value("Bottom", 0).value("Right", 1).value("Top", 2).value("Left", 3);

  // The texture prop is the assignable one and takes a shared Texture2D; mainTexture can only be
  // read. The uvRect setter takes a whole Rect, so a script that wants to move one edge builds the
  // full rectangle and assigns it.
  b.cls<RawImage, Graphic>("RawImage")
      .prop(
          "texture", [](const RawImage& r) { return r.sharedTexture(); },
          [](RawImage& r, std::shared_ptr<Texture2D> t) { r.texture(std::move(t)); })
      .prop(
          "uvRect", [](const RawImage& r) { return r.uvRect(); }, [](RawImage& r, const Rect& v) { r.uvRect(v); })
      .prop("mainTexture", [](const RawImage& r) { return r.mainTexture(); })
      .method("SetNativeSize", [](RawImage& r) { r.SetNativeSize(); });

  // The string setter takes its argument by value and moves it, which saves a second copy of long
  // texts. Both characterCountVisible and lineCount read the cached generator, so a script that
  // assigns text and reads them at once can still see the counts of the former text. The line
  // count is cast from the container's size type to int32_t, the integer type used by the other
  // numeric props here.
  b.cls<Text, Graphic>("Text")
      .prop(
          "text", [](const Text& t) { return t.text(); }, [](Text& t, std::string v) { t.text(std::move(v)); })
      .prop(
          "font", [](const Text& t) { return t.sharedFont(); },
          [](Text& t, std::shared_ptr<Font> f) { t.font(std::move(f)); })
      .prop(
          "fontSize", [](const Text& t) { return t.fontSize(); }, [](Text& t, int32_t v) { t.fontSize(v); })
      .prop(
          "fontStyle", [](const Text& t) { return t.fontStyle(); }, [](Text& t, FontStyle s) { t.fontStyle(s); })
      .prop(
          "lineSpacing", [](const Text& t) { return t.lineSpacing(); }, [](Text& t, float v) { t.lineSpacing(v); })
      .prop(
          "supportRichText", [](const Text& t) { return t.supportRichText(); },
          [](Text& t, bool v) { t.supportRichText(v); })
      .prop(
          "alignment", [](const Text& t) { return t.alignment(); }, [](Text& t, TextAnchor a) { t.alignment(a); })
      .prop(
          "alignByGeometry", [](const Text& t) { return t.alignByGeometry(); },
          [](Text& t, bool v) { t.alignByGeometry(v); })
      .prop(
          "horizontalOverflow", [](const Text& t) { return t.horizontalOverflow(); },
          [](Text& t, HorizontalWrapMode m) { t.horizontalOverflow(m); })
      .prop(
          "verticalOverflow", [](const Text& t) { return t.verticalOverflow(); },
          [](Text& t, VerticalWrapMode m) { t.verticalOverflow(m); })
      .prop(
          "resizeTextForBestFit", [](const Text& t) { return t.resizeTextForBestFit(); },
          [](Text& t, bool v) { t.resizeTextForBestFit(v); })
      .prop(
          "resizeTextMinSize", [](const Text& t) { return t.resizeTextMinSize(); },
          [](Text& t, int32_t v) { t.resizeTextMinSize(v); })
      .prop(
          "resizeTextMaxSize", [](const Text& t) { return t.resizeTextMaxSize(); },
          [](Text& t, int32_t v) { t.resizeTextMaxSize(v); })
      .prop("preferredWidth", [](const Text& t) { return t.preferredWidth(); })
      .prop("preferredHeight", [](const Text& t) { return t.preferredHeight(); })
      .prop("mainTexture", [](const Text& t) { return t.mainTexture(); })
      // What the last rebuild laid out: visible characters and lines.
      .prop("characterCountVisible", [](const Text& t) { return t.cachedTextGenerator().characterCountVisible(); })
      .prop("lineCount", [](const Text& t) { return static_cast<int32_t>(t.cachedTextGenerator().lines().size()); });
}

}  // namespace lua::detail
