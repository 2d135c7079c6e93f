/*
 * Tells the Lua binder about the UI value types, enums, textures, sprites and fonts, and holds the
 * entry point that runs the registration groups in their order. Each group chains calls on the
 * Binder it is given, pairing a script name with a member pointer or a small lambda; this code
 * keeps no state of its own. The font bindings rely on two local helpers: CodePoints turns script
 * text into character codes, and CharacterInfo carries a glyph's measurements out to the script.
 * Bases must be registered before derived classes, so the order of calls in RegisterUIBindings
 * matters.
 */
#include "platform/lua/UIBindings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/DecodeLimits.h"
#include "platform/engine/Rect.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Vector4.h"
#include "platform/lua/UIBindingParts.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace lua {
namespace {

using namespace engine;
using namespace engine::ui;

// ---- text helpers ------------------------------------------------------------------------

// The code points of UTF-8 text; a byte that starts no well-formed sequence stands for itself.
std::vector<uint32_t> CodePoints(const std::string& s) {
  std::vector<uint32_t> out;
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    // The number of continuation bytes, from the lead byte's top bits; 99 marks a byte that cannot
    // start a sequence. For "é", stored as C3 A9, C3 >> 5 is 6, so n is 1, the lead byte gives 3,
    // and (3 << 6) | 0x29 is 233.
    size_t n = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 99;
    uint32_t cp = n == 0 ? c : c & (0x3Fu >> n);
    // Checks that the whole sequence lies inside the text before the loop reads ahead; a sequence
    // cut off at the end fails here.
    bool ok = n != 99 && i + n < s.size();
    for (size_t k = 1; ok && k <= n; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      ok = (cc & 0xC0) == 0x80;
      cp = (cp << 6) | (cc & 0x3Fu);
    }
    if (!ok) {
      // Only one byte is consumed, so decoding picks up again at the very next one: C3 41 gives
      // 0xC3 and then 0x41.
      out.push_back(c);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += n + 1;
  }
  return out;
}

// A glyph's metrics as scripts measure text with them (pixels).
struct CharacterInfo {
  // Filled by GetCharacterInfo below: index is the character code asked for, and size the
  // requested size.
  int32_t index = 0;
  int32_t size = 0;
  int32_t advance = 0;
  // Edges of the glyph's box. Width and height are computed from them on each call, so they cannot
  // fall out of step.
  int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  int32_t glyphWidth() const { return maxX - minX; }
  int32_t glyphHeight() const { return maxY - minY; }
};

}  // namespace

namespace detail {

void RegisterUIValues(Binder& b) {
  // The edge, position and size properties go through lambdas because the getter and setter in
  // Rect share one name, and a bare member pointer would be ambiguous. Contains is registered for
  // both a Vector2 and a Vector3 point.
  b.cls<Rect>("Rect")
      .ctor<>()
      .ctor<float, float, float, float>()
      .ctor<Vector2, Vector2>()
      .prop("x", &Rect::x)
      .prop("y", &Rect::y)
      .prop("width", &Rect::width)
      .prop("height", &Rect::height)
      .prop(
          "xMin", [](const Rect& r) { return r.xMin(); }, [](Rect& r, float v) { r.xMin(v); })
      .prop(
          "yMin", [](const Rect& r) { return r.yMin(); }, [](Rect& r, float v) { r.yMin(v); })
      .prop(
          "xMax", [](const Rect& r) { return r.xMax(); }, [](Rect& r, float v) { r.xMax(v); })
      .prop(
          "yMax", [](const Rect& r) { return r.yMax(); }, [](Rect& r, float v) { r.yMax(v); })
      .prop(
          "position", [](const Rect& r) { return r.position(); }, [](Rect& r, const Vector2& v) { r.position(v); })
      .prop(
          "size", [](const Rect& r) { return r.size(); }, [](Rect& r, const Vector2& v) { r.size(v); })
      .prop(
          "center", [](const Rect& r) { return r.center(); }, [](Rect& r, const Vector2& v) { r.center(v); })
      .prop(
          "min", [](const Rect& r) { return r.min(); }, [](Rect& r, const Vector2& v) { r.min(v); })
      .prop(
          "max", [](const Rect& r) { return r.max(); }, [](Rect& r, const Vector2& v) { r.max(v); })
      .method("Set", [](Rect& r, float x, float y, float w, float h) { r.Set(x, y, w, h); })
      .method("Contains", [](const Rect& r, const Vector2& p) { return r.Contains(p); })
      .method("Contains", [](const Rect& r, const Vector3& p) { return r.Contains(p); })
      .method("Overlaps", [](const Rect& r, const Rect& o) { return r.Overlaps(o); })
      .method("Equals", [](const Rect& r, const Rect& o) { return r == o; })
      .sprop("zero", [] { return Rect::zero(); })
      .fn("MinMaxRect", [](float a, float c, float d, float e) { return Rect::MinMaxRect(a, c, d, e); });

  b.cls<RectOffset>("RectOffset")
      .ctor<>()
      .fn("New",
          [](int32_t l, int32_t r, int32_t t, int32_t bo) {
            // The arguments are left, right, top, bottom; each is stored by name, so the result
            // does not depend on the field order of RectOffset.
            RectOffset o;
            o.left = l;
            o.right = r;
            o.top = t;
            o.bottom = bo;
            return o;
          })
      .prop("left", &RectOffset::left)
      .prop("right", &RectOffset::right)
      .prop("top", &RectOffset::top)
      .prop("bottom", &RectOffset::bottom)
      .prop("horizontal", [](const RectOffset& o) { return o.horizontal(); })
      .prop("vertical", [](const RectOffset& o) { return o.vertical(); });

  // Selectable.colors in the control bindings hands this block out by value, so a script that
  // changes a field must assign the block back to the control.
  b.cls<ColorBlock>("ColorBlock")
      .ctor<>()
      .prop("normalColor", &ColorBlock::normalColor)
      .prop("highlightedColor", &ColorBlock::highlightedColor)
      .prop("pressedColor", &ColorBlock::pressedColor)
      .prop("selectedColor", &ColorBlock::selectedColor)
      .prop("disabledColor", &ColorBlock::disabledColor)
      .prop("colorMultiplier", &ColorBlock::colorMultiplier)
      .prop("fadeDuration", &ColorBlock::fadeDuration)
      .sprop("defaultColorBlock", [] { return ColorBlock::defaultColorBlock(); });

  // Each enumerator is listed by hand, so a value added to the C++ enum stays unknown to scripts
  // until it gets a line here.
  b.enm<TextAnchor>("TextAnchor")
      .value("UpperLeft", TextAnchor::UpperLeft)
      .value("UpperCenter", TextAnchor::UpperCenter)
      .value("UpperRight", TextAnchor::UpperRight)
      .value("MiddleLeft", TextAnchor::MiddleLeft)
      .value("MiddleCenter", TextAnchor::MiddleCenter)
      .value("MiddleRight", TextAnchor::MiddleRight)
      .value("LowerLeft", TextAnchor::LowerLeft)
      .value("LowerCenter", TextAnchor::LowerCenter)
      .value("LowerRight", TextAnchor::LowerRight);
  b.enm<FontStyle>("FontStyle")
      .value("Normal", FontStyle::Normal)
      .value("Bold", FontStyle::Bold)
      .value("Italic", FontStyle::Italic)
      .value("BoldAndItalic", FontStyle::BoldAndItalic);
  b.enm<HorizontalWrapMode>("HorizontalWrapMode")
      .value("Wrap", HorizontalWrapMode::Wrap)
      .value("Overflow", HorizontalWrapMode::Overflow);
  b.enm<VerticalWrapMode>("VerticalWrapMode")
      .value("Truncate", VerticalWrapMode::Truncate)
      .value("Overflow", VerticalWrapMode::Overflow);
  // Read and set through Canvas.renderMode, registered later in RegisterUICanvases.
  b.enm<RenderMode>("RenderMode")
      .value("ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay)
      .value("ScreenSpaceCamera", RenderMode::ScreenSpaceCamera)
      .value("WorldSpace", RenderMode::WorldSpace);
}

void RegisterUIAssets(Binder& b) {
  b.cls<Texture2D, Texture>("Texture2D")
      .fn("New",
          [](int32_t w, int32_t h) {
            // The size is checked before the texture is made, so a script cannot ask for an image
            // beyond the decode limits. The exception text names the call and gives the reason.
            if (std::string why = DecodeLimits::ImageSizeError(w, h); !why.empty())
              throw std::length_error("Texture2D.New: " + why);
            return std::make_shared<Texture2D>(w, h);
          })
      .method("GetPixel", [](const Texture2D& t, int32_t x, int32_t y) { return t.GetPixel(x, y); })
      .method("SetPixel", [](Texture2D& t, int32_t x, int32_t y, const Color& c) { t.SetPixel(x, y, c); })
      .method("Apply", [](Texture2D& t) { t.Apply(); });

  b.cls<Sprite, Object>("Sprite")
      .fn("Create",
          [](std::shared_ptr<Texture2D> t, const Rect& r, const Vector2& pivot, std::optional<float> ppu,
             std::optional<Vector4> border) {
            // Starts out null and stays so when no texture is given, so the script gets no sprite
            // instead of an error.
            std::shared_ptr<Sprite> s;
            if (t) s = Sprite::Create(std::move(t), r, pivot);
            // A value of zero or less is ignored, like a missing one, and the sprite keeps what
            // Create gave it.
            if (s && ppu && *ppu > 0) s->pixelsPerUnit(*ppu);
            if (s && border) s->border(*border);
            return s;
          })
      .prop("texture", [](const Sprite& s) { return s.sharedTexture(); })
      .prop("rect", [](const Sprite& s) { return s.rect(); })
      .prop("textureRect", [](const Sprite& s) { return s.rect(); })
      .prop("pivot", [](const Sprite& s) { return s.pivot(); })
      .prop(
          "border", [](const Sprite& s) { return s.border(); }, [](Sprite& s, const Vector4& v) { s.border(v); })
      .prop("pixelsPerUnit", [](const Sprite& s) { return s.pixelsPerUnit(); });

  b.cls<CharacterInfo>("CharacterInfo")
      .prop("index", &CharacterInfo::index)
      .prop("size", &CharacterInfo::size)
      .prop("advance", &CharacterInfo::advance)
      .prop("minX", &CharacterInfo::minX)
      .prop("maxX", &CharacterInfo::maxX)
      .prop("minY", &CharacterInfo::minY)
      .prop("maxY", &CharacterInfo::maxY)
      .prop("glyphWidth", [](const CharacterInfo& c) { return c.glyphWidth(); })
      .prop("glyphHeight", [](const CharacterInfo& c) { return c.glyphHeight(); });

  b.cls<Font, Object>("Font")
      // A font by name: the built-in names give the default (CJK-capable) font.
      .fn("Named", [](const std::string& name) { return Font::Named(name); })
      .sprop("default", [] { return Font::Default(); })
      .method("HasCharacter",
              [](const Font& f, int32_t ch) { return ch >= 0 && f.HasCharacter(static_cast<uint32_t>(ch)); })
      .method(
          "RequestCharactersInTexture",
          [](Font& f, const std::string& chars, int32_t size, FontStyle) {
            // The glyphs returned are ignored; each code point goes through the same GetGlyph call
            // that GetCharacterInfo makes. The font style is accepted but plays no part.
            for (uint32_t cp : CodePoints(chars)) f.GetGlyph(cp, size);
          },
          14, FontStyle::Normal)
      // A glyph's metrics: true and the info when the font has the character, false alone when not.
      .method(
          "GetCharacterInfo",
          [](Font& f, int32_t ch, int32_t size, FontStyle) -> std::tuple<bool, std::optional<CharacterInfo>> {
            // The sign test comes first, as -1 cast to uint32_t would be 4294967295.
            if (ch < 0 || !f.HasCharacter(static_cast<uint32_t>(ch))) return {false, std::nullopt};
            const Font::Glyph& g = f.GetGlyph(static_cast<uint32_t>(ch), size);
            CharacterInfo info;
            info.index = ch;
            info.size = size;
            // Adding a half before the cast rounds a positive advance to the nearest pixel, 7.6 to
            // 8, whereas the box edges below are cut toward zero: x0 = 0.6 and x1 = 7.9 give 0 and
            // 7, so glyphWidth is 7.
            info.advance = static_cast<int32_t>(g.advance + 0.5f);
            info.minX = static_cast<int32_t>(g.x0);
            info.maxX = static_cast<int32_t>(g.x1);
            info.minY = static_cast<int32_t>(g.y0);
            info.maxY = static_cast<int32_t>(g.y1);
            return {true, info};
          },
          14, FontStyle::Normal)
      .method("LineHeight", [](const Font& f, float size) { return f.LineHeight(size); })
      .method("Ascent", [](const Font& f, float size) { return f.Ascent(size); })
      .method("Descent", [](const Font& f, float size) { return f.Descent(size); });
}

}  // namespace detail

// Base classes are registered before the classes that derive from them.
void RegisterUIBindings(Binder& b) {
  detail::RegisterUIValues(b);
  detail::RegisterUIAssets(b);
  detail::RegisterUIRectTransform(b);
  // Registers UIBehaviour, the base of Selectable and ToggleGroup in RegisterUIControls, so it has
  // to run before that call.
  detail::RegisterUICanvases(b);
  detail::RegisterUIGraphics(b);
  detail::RegisterUIControls(b);
  detail::RegisterUILayout(b);
  detail::RegisterUIPhysics2D(b);
}

}  // namespace lua
