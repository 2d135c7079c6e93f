#include "platform/lua/UIBindings.h"

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Debug.h"
#include "platform/engine/DecodeLimits.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Physics2D.h"
#include "platform/engine/Rect.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Vector4.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Events.h"
#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace lua {
namespace {

using namespace engine;
using namespace engine::ui;

// ---- event lists -------------------------------------------------------------------------

// A script's listener: the Lua function, called while its state is open. An error it raises is
// logged and the other listeners still run, so one faulty handler cannot break a click.
template <class... Args>
struct LuaListener {
  Function<void(Args...)> fn;
  void operator()(Args... args) const {
    if (!fn.valid()) return;
    try {
      fn(args...);
    } catch (const std::exception& e) {
      Debug::LogError(std::string("UI event listener: ") + e.what());
    }
  }
};

// An event list as scripts hold it: the control is held weakly, so a list kept after its
// control is gone does nothing instead of reaching freed memory.
template <class... Args>
struct ScriptEvent {
  using Event = UnityEvent<Args...>;
  Handle<Component> owner;
  Event* (*get)(Component*) = nullptr;

  Event* event() const {
    Component* c = owner.get();
    return c != nullptr && get != nullptr ? get(c) : nullptr;
  }
  void AddListener(const Function<void(Args...)>& fn) const {
    if (Event* e = event(); e != nullptr && fn.valid()) e->AddListener(LuaListener<Args...>{fn});
  }
  // Removes every listener that is this same Lua function.
  void RemoveListener(const Function<void(Args...)>& fn) const {
    Event* e = event();
    if (e == nullptr || !fn.valid()) return;
    e->RemoveListeners([&fn](const typename Event::Listener& l) {
      const auto* mine = l.template target<LuaListener<Args...>>();
      return mine != nullptr && static_cast<const Ref&>(mine->fn) == static_cast<const Ref&>(fn);
    });
  }
  void RemoveAllListeners() const {
    if (Event* e = event()) e->RemoveAllListeners();
  }
  int32_t GetListenerCount() const {
    Event* e = event();
    return e != nullptr ? e->GetListenerCount() : 0;
  }
};

template <class C, class... Args, class G>
ScriptEvent<Args...> EventOf(C& owner, G getter) {
  (void)getter;
  ScriptEvent<Args...> ev;
  ev.owner = &owner;
  ev.get = [](Component* c) -> UnityEvent<Args...>* {
    auto* typed = dynamic_cast<C*>(c);
    return typed != nullptr ? &G{}(*typed) : nullptr;
  };
  return ev;
}

// Getters as empty function objects, so that EventOf can make a plain function pointer of them.
struct ButtonClick {
  UnityEvent<>& operator()(Button& b) const { return b.onClick(); }
};
struct ToggleChange {
  UnityEvent<bool>& operator()(Toggle& t) const { return t.onValueChanged(); }
};
struct SliderChange {
  UnityEvent<float>& operator()(Slider& s) const { return s.onValueChanged(); }
};
struct ScrollbarChange {
  UnityEvent<float>& operator()(Scrollbar& s) const { return s.onValueChanged(); }
};
struct InputChange {
  UnityEvent<const std::string&>& operator()(InputField& f) const { return f.onValueChanged(); }
};
struct InputEndEdit {
  UnityEvent<const std::string&>& operator()(InputField& f) const { return f.onEndEdit(); }
};
struct InputSubmit {
  UnityEvent<const std::string&>& operator()(InputField& f) const { return f.onSubmit(); }
};

template <class... Args>
void RegisterEvent(Binder& b, const std::string& name) {
  using E = ScriptEvent<Args...>;
  b.cls<E>(name)
      .method("AddListener", [](const E& e, Function<void(Args...)> fn) { e.AddListener(fn); })
      .method("RemoveListener", [](const E& e, Function<void(Args...)> fn) { e.RemoveListener(fn); })
      .method("RemoveAllListeners", [](const E& e) { e.RemoveAllListeners(); })
      .method("GetListenerCount", [](const E& e) { return e.GetListenerCount(); })
      .method("Invoke", [](const E& e, Args... args) {
        if (auto* ev = e.event()) ev->Invoke(args...);
      });
}

// ---- text helpers ------------------------------------------------------------------------

// The code points of UTF-8 text; a byte that starts no well-formed sequence stands for itself.
std::vector<uint32_t> CodePoints(const std::string& s) {
  std::vector<uint32_t> out;
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 99;
    uint32_t cp = n == 0 ? c : c & (0x3Fu >> n);
    bool ok = n != 99 && i + n < s.size();
    for (size_t k = 1; ok && k <= n; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      ok = (cc & 0xC0) == 0x80;
      cp = (cp << 6) | (cc & 0x3Fu);
    }
    if (!ok) {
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
  int32_t index = 0;
  int32_t size = 0;
  int32_t advance = 0;
  int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  int32_t glyphWidth() const { return maxX - minX; }
  int32_t glyphHeight() const { return maxY - minY; }
};

// ---- registrations -----------------------------------------------------------------------

void RegisterValues(Binder& b) {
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
  b.enm<RenderMode>("RenderMode")
      .value("ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay)
      .value("ScreenSpaceCamera", RenderMode::ScreenSpaceCamera)
      .value("WorldSpace", RenderMode::WorldSpace);
}

void RegisterAssets(Binder& b) {
  b.cls<Texture2D, Texture>("Texture2D")
      .fn("New",
          [](int32_t w, int32_t h) {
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
            std::shared_ptr<Sprite> s;
            if (t) s = Sprite::Create(std::move(t), r, pivot);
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
            for (uint32_t cp : CodePoints(chars)) f.GetGlyph(cp, size);
          },
          14, FontStyle::Normal)
      // A glyph's metrics: true and the info when the font has the character, false alone when not.
      .method(
          "GetCharacterInfo",
          [](Font& f, int32_t ch, int32_t size, FontStyle) -> std::tuple<bool, std::optional<CharacterInfo>> {
            if (ch < 0 || !f.HasCharacter(static_cast<uint32_t>(ch))) return {false, std::nullopt};
            const Font::Glyph& g = f.GetGlyph(static_cast<uint32_t>(ch), size);
            CharacterInfo info;
            info.index = ch;
            info.size = size;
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

void RegisterRectTransform(Binder& b) {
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
            std::vector<Vector3> out(c.begin(), c.end());
            if (into && into->valid())
              for (int i = 0; i < 4; ++i) into->Set(i + 1, Any::Of(out[static_cast<size_t>(i)]));
            return out;
          },
          std::optional<Table>())
      .method(
          "GetWorldCorners",
          [](const RectTransform& t, std::optional<Table> into) {
            auto c = t.GetWorldCorners();
            std::vector<Vector3> out(c.begin(), c.end());
            if (into && into->valid())
              for (int i = 0; i < 4; ++i) into->Set(i + 1, Any::Of(out[static_cast<size_t>(i)]));
            return out;
          },
          std::optional<Table>())
      .method("SetSizeWithCurrentAnchors",
              [](RectTransform& t, RectTransform::Axis axis, float size) { t.SetSizeWithCurrentAnchors(axis, size); })
      .method("SetInsetAndSizeFromParentEdge", [](RectTransform& t, RectTransform::Edge edge, float inset,
                                                  float size) { t.SetInsetAndSizeFromParentEdge(edge, inset, size); })
      // Rectangles are always current here; kept for scripts that ask.
      .method("ForceUpdateRectTransforms", [](RectTransform&) {});
  b.enm<RectTransform::Axis>("RectTransform.Axis")
      .value("Horizontal", RectTransform::Axis::Horizontal)
      .value("Vertical", RectTransform::Axis::Vertical);
  b.enm<RectTransform::Edge>("RectTransform.Edge")
      .value("Left", RectTransform::Edge::Left)
      .value("Right", RectTransform::Edge::Right)
      .value("Top", RectTransform::Edge::Top)
      .value("Bottom", RectTransform::Edge::Bottom);
}

void RegisterCanvases(Binder& b) {
  b.cls<UIBehaviour, Behaviour>("UIBehaviour").method("IsActive", [](const UIBehaviour& u) { return u.IsActive(); });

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
  b.enm<S::ScaleMode>("CanvasScaler.ScaleMode")
      .value("ConstantPixelSize", S::ScaleMode::ConstantPixelSize)
      .value("ScaleWithScreenSize", S::ScaleMode::ScaleWithScreenSize)
      .value("ConstantPhysicalSize", S::ScaleMode::ConstantPhysicalSize);
  b.enm<S::ScreenMatchMode>("CanvasScaler.ScreenMatchMode")
      .value("MatchWidthOrHeight", S::ScreenMatchMode::MatchWidthOrHeight)
      .value("Expand", S::ScreenMatchMode::Expand)
      .value("Shrink", S::ScreenMatchMode::Shrink);

  b.cls<GraphicRaycaster, UIBehaviour>("GraphicRaycaster")
      .prop(
          "ignoreReversedGraphics", [](const GraphicRaycaster& r) { return r.ignoreReversedGraphics(); },
          [](GraphicRaycaster& r, bool v) { r.ignoreReversedGraphics(v); })
      .method("Raycast", [](const GraphicRaycaster& r, const Vector2& p) { return r.Raycast(p); })
      .fn("RaycastAll", [](const Vector2& p) { return GraphicRaycaster::RaycastAll(p); });
}

void RegisterGraphics(Binder& b) {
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
            g.CrossFadeColor(c, d, ignore, useAlpha);
          },
          true);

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
  b.enm<Image::Type>("Image.Type")
      .value("Simple", Image::Type::Simple)
      .value("Sliced", Image::Type::Sliced)
      .value("Tiled", Image::Type::Tiled)
      .value("Filled", Image::Type::Filled);
  b.enm<Image::FillMethod>("Image.FillMethod")
      .value("Horizontal", Image::FillMethod::Horizontal)
      .value("Vertical", Image::FillMethod::Vertical)
      .value("Radial90", Image::FillMethod::Radial90)
      .value("Radial180", Image::FillMethod::Radial180)
      .value("Radial360", Image::FillMethod::Radial360);
  // Fill origins are numbers (fillOrigin); one table per fill method names them.
  b.enm<int32_t>("Image.OriginHorizontal").value("Left", 0).value("Right", 1);
  b.enm<int32_t>("Image.OriginVertical").value("Bottom", 0).value("Top", 1);
  b.enm<int32_t>("Image.Origin90")
      .value("BottomLeft", 0)
      .value("TopLeft", 1)
      .value("TopRight", 2)
      .value("BottomRight", 3);
  b.enm<int32_t>("Image.Origin180").value("Bottom", 0).value("Left", 1).value("Top", 2).value("Right", 3);
  b.enm<int32_t>("Image.Origin360").value("Bottom", 0).value("Right", 1).value("Top", 2).value("Left", 3);

  b.cls<RawImage, Graphic>("RawImage")
      .prop(
          "texture", [](const RawImage& r) { return r.sharedTexture(); },
          [](RawImage& r, std::shared_ptr<Texture2D> t) { r.texture(std::move(t)); })
      .prop(
          "uvRect", [](const RawImage& r) { return r.uvRect(); }, [](RawImage& r, const Rect& v) { r.uvRect(v); })
      .prop("mainTexture", [](const RawImage& r) { return r.mainTexture(); })
      .method("SetNativeSize", [](RawImage& r) { r.SetNativeSize(); });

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

void RegisterControls(Binder& b) {
  using Sel = Selectable;
  b.cls<Sel, UIBehaviour>("Selectable")
      .prop(
          "interactable", [](const Sel& s) { return s.interactable(); }, [](Sel& s, bool v) { s.interactable(v); })
      .prop(
          "transition", [](const Sel& s) { return s.transition(); }, [](Sel& s, Sel::Transition t) { s.transition(t); })
      .prop(
          "colors", [](const Sel& s) { return s.colors(); }, [](Sel& s, const ColorBlock& c) { s.colors(c); })
      .prop(
          "targetGraphic", [](const Sel& s) { return s.targetGraphic(); },
          [](Sel& s, Graphic* g) { s.targetGraphic(g); })
      .prop("image", [](const Sel& s) { return s.image(); })
      .method("IsInteractable", [](const Sel& s) { return s.IsInteractable(); })
      .method("Select", [](Sel& s) { s.Select(); });
  b.enm<Sel::Transition>("Selectable.Transition")
      .value("None", Sel::Transition::None)
      .value("ColorTint", Sel::Transition::ColorTint)
      .value("SpriteSwap", Sel::Transition::SpriteSwap)
      .value("Animation", Sel::Transition::Animation);

  RegisterEvent<>(b, "UnityEngine.Events.UnityEvent");
  RegisterEvent<bool>(b, "UnityEngine.Events.UnityEvent_bool");
  RegisterEvent<float>(b, "UnityEngine.Events.UnityEvent_float");
  RegisterEvent<const std::string&>(b, "UnityEngine.Events.UnityEvent_string");

  b.cls<Button, Sel>("Button").prop("onClick", [](Button& btn) { return EventOf<Button>(btn, ButtonClick{}); });

  b.cls<ToggleGroup, UIBehaviour>("ToggleGroup")
      .prop(
          "allowSwitchOff", [](const ToggleGroup& g) { return g.allowSwitchOff(); },
          [](ToggleGroup& g, bool v) { g.allowSwitchOff(v); })
      .method("RegisterToggle", [](ToggleGroup& g, Toggle* t) { g.RegisterToggle(t); })
      .method("UnregisterToggle", [](ToggleGroup& g, Toggle* t) { g.UnregisterToggle(t); })
      .method(
          "NotifyToggleOn", [](ToggleGroup& g, Toggle* t, bool send) { g.NotifyToggleOn(t, send); }, true)
      .method("AnyTogglesOn", [](const ToggleGroup& g) { return g.AnyTogglesOn(); })
      .method("ActiveToggles", [](const ToggleGroup& g) { return g.ActiveToggles(); })
      .method(
          "SetAllTogglesOff", [](ToggleGroup& g, bool send) { g.SetAllTogglesOff(send); }, true)
      .method("EnsureValidState", [](ToggleGroup& g) { g.EnsureValidState(); });

  b.cls<Toggle, Sel>("Toggle")
      .prop(
          "isOn", [](const Toggle& t) { return t.isOn(); }, [](Toggle& t, bool v) { t.isOn(v); })
      .prop(
          "group", [](const Toggle& t) { return t.group(); }, [](Toggle& t, ToggleGroup* g) { t.group(g); })
      .prop(
          "graphic", [](const Toggle& t) { return t.graphic(); }, [](Toggle& t, Graphic* g) { t.graphic(g); })
      .prop("onValueChanged", [](Toggle& t) { return EventOf<Toggle, bool>(t, ToggleChange{}); })
      .method("SetIsOnWithoutNotify", [](Toggle& t, bool v) { t.SetIsOnWithoutNotify(v); });

  b.cls<Slider, Sel>("Slider")
      .prop(
          "minValue", [](const Slider& s) { return s.minValue(); }, [](Slider& s, float v) { s.minValue(v); })
      .prop(
          "maxValue", [](const Slider& s) { return s.maxValue(); }, [](Slider& s, float v) { s.maxValue(v); })
      .prop(
          "wholeNumbers", [](const Slider& s) { return s.wholeNumbers(); },
          [](Slider& s, bool v) { s.wholeNumbers(v); })
      .prop(
          "value", [](const Slider& s) { return s.value(); }, [](Slider& s, float v) { s.value(v); })
      .prop(
          "normalizedValue", [](const Slider& s) { return s.normalizedValue(); },
          [](Slider& s, float v) { s.normalizedValue(v); })
      .prop(
          "direction", [](const Slider& s) { return s.direction(); },
          [](Slider& s, SliderDirection d) { s.direction(d); })
      .prop(
          "fillRect", [](const Slider& s) { return s.fillRect(); }, [](Slider& s, RectTransform* r) { s.fillRect(r); })
      .prop(
          "handleRect", [](const Slider& s) { return s.handleRect(); },
          [](Slider& s, RectTransform* r) { s.handleRect(r); })
      .prop("onValueChanged", [](Slider& s) { return EventOf<Slider, float>(s, SliderChange{}); })
      .method("SetValueWithoutNotify", [](Slider& s, float v) { s.SetValueWithoutNotify(v); });
  for (const char* name : {"Slider.Direction", "Scrollbar.Direction"}) {
    b.enm<SliderDirection>(name)
        .value("LeftToRight", SliderDirection::LeftToRight)
        .value("RightToLeft", SliderDirection::RightToLeft)
        .value("BottomToTop", SliderDirection::BottomToTop)
        .value("TopToBottom", SliderDirection::TopToBottom);
  }

  b.cls<Scrollbar, Sel>("Scrollbar")
      .prop(
          "value", [](const Scrollbar& s) { return s.value(); }, [](Scrollbar& s, float v) { s.value(v); })
      .prop(
          "size", [](const Scrollbar& s) { return s.size(); }, [](Scrollbar& s, float v) { s.size(v); })
      .prop(
          "numberOfSteps", [](const Scrollbar& s) { return s.numberOfSteps(); },
          [](Scrollbar& s, int32_t v) { s.numberOfSteps(v); })
      .prop(
          "direction", [](const Scrollbar& s) { return s.direction(); },
          [](Scrollbar& s, SliderDirection d) { s.direction(d); })
      .prop(
          "handleRect", [](const Scrollbar& s) { return s.handleRect(); },
          [](Scrollbar& s, RectTransform* r) { s.handleRect(r); })
      .prop("onValueChanged", [](Scrollbar& s) { return EventOf<Scrollbar, float>(s, ScrollbarChange{}); })
      .method("SetValueWithoutNotify", [](Scrollbar& s, float v) { s.SetValueWithoutNotify(v); });

  using IF = InputField;
  b.cls<IF, Sel>("InputField")
      .prop(
          "text", [](const IF& f) { return f.text(); }, [](IF& f, std::string v) { f.text(std::move(v)); })
      .prop(
          "characterLimit", [](const IF& f) { return f.characterLimit(); },
          [](IF& f, int32_t v) { f.characterLimit(v); })
      .prop(
          "contentType", [](const IF& f) { return f.contentType(); },
          [](IF& f, IF::ContentType t) { f.contentType(t); })
      .prop(
          "lineType", [](const IF& f) { return f.lineType(); }, [](IF& f, IF::LineType t) { f.lineType(t); })
      .prop("multiLine", [](const IF& f) { return f.multiLine(); })
      .prop(
          "readOnly", [](const IF& f) { return f.readOnly(); }, [](IF& f, bool v) { f.readOnly(v); })
      // The masking character as a character code.
      .prop(
          "asteriskChar",
          [](const IF& f) { return static_cast<int32_t>(static_cast<unsigned char>(f.asteriskChar())); },
          [](IF& f, int32_t c) {
            if (c > 0 && c < 0x80) f.asteriskChar(static_cast<char>(c));
          })
      .prop(
          "textComponent", [](const IF& f) { return f.textComponent(); }, [](IF& f, Text* t) { f.textComponent(t); })
      .prop(
          "placeholder", [](const IF& f) { return f.placeholder(); }, [](IF& f, Graphic* g) { f.placeholder(g); })
      .prop("isFocused", [](const IF& f) { return f.isFocused(); })
      .prop("onValueChanged", [](IF& f) { return EventOf<IF, const std::string&>(f, InputChange{}); })
      .prop("onEndEdit", [](IF& f) { return EventOf<IF, const std::string&>(f, InputEndEdit{}); })
      .prop("onSubmit", [](IF& f) { return EventOf<IF, const std::string&>(f, InputSubmit{}); })
      // A Lua function (text, position, character code) -> character code to insert, 0 to drop.
      .prop(
          "onValidateInput", [](IF&) { return std::function<uint32_t(const std::string&, int32_t, uint32_t)>(); },
          [](IF& f, std::optional<Function<int64_t(const std::string&, int32_t, int64_t)>> fn) {
            if (!fn || !fn->valid()) {
              f.onValidateInput = nullptr;
              return;
            }
            f.onValidateInput = [fn = *fn](const std::string& text, int32_t pos, uint32_t ch) -> uint32_t {
              if (!fn.valid()) return ch;
              try {
                int64_t r = fn(text, pos, static_cast<int64_t>(ch));
                return r > 0 && r <= 0x10FFFF ? static_cast<uint32_t>(r) : 0;
              } catch (const std::exception& e) {
                Debug::LogError(std::string("input validation: ") + e.what());
                return 0;
              }
            };
          })
      .method("SetTextWithoutNotify", [](IF& f, std::string v) { f.SetTextWithoutNotify(std::move(v)); })
      .method("ActivateInputField", [](IF& f) { f.ActivateInputField(); })
      .method("DeactivateInputField", [](IF& f) { f.DeactivateInputField(); })
      // Typing without a keyboard: UTF-8 text at the end ("\n" submits a single-line field).
      .method("TypeText", [](IF& f, const std::string& s) { f.TypeText(s); })
      .method("Backspace", [](IF& f) { f.Backspace(); })
      .method("Submit", [](IF& f) { f.Submit(); });
  b.enm<IF::ContentType>("InputField.ContentType")
      .value("Standard", IF::ContentType::Standard)
      .value("Autocorrected", IF::ContentType::Autocorrected)
      .value("IntegerNumber", IF::ContentType::IntegerNumber)
      .value("DecimalNumber", IF::ContentType::DecimalNumber)
      .value("Alphanumeric", IF::ContentType::Alphanumeric)
      .value("Name", IF::ContentType::Name)
      .value("EmailAddress", IF::ContentType::EmailAddress)
      .value("Password", IF::ContentType::Password)
      .value("Pin", IF::ContentType::Pin)
      .value("Custom", IF::ContentType::Custom);
  b.enm<IF::LineType>("InputField.LineType")
      .value("SingleLine", IF::LineType::SingleLine)
      .value("MultiLineSubmit", IF::LineType::MultiLineSubmit)
      .value("MultiLineNewline", IF::LineType::MultiLineNewline);
}

void RegisterLayout(Binder& b) {
  using LG = LayoutGroup;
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
  b.cls<HorizontalLayoutGroup, HV>("HorizontalLayoutGroup");
  b.cls<VerticalLayoutGroup, HV>("VerticalLayoutGroup");

  using GG = GridLayoutGroup;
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
  b.enm<GG::Corner>("GridLayoutGroup.Corner")
      .value("UpperLeft", GG::Corner::UpperLeft)
      .value("UpperRight", GG::Corner::UpperRight)
      .value("LowerLeft", GG::Corner::LowerLeft)
      .value("LowerRight", GG::Corner::LowerRight);
  b.enm<GG::Axis>("GridLayoutGroup.Axis")
      .value("Horizontal", GG::Axis::Horizontal)
      .value("Vertical", GG::Axis::Vertical);
  b.enm<GG::Constraint>("GridLayoutGroup.Constraint")
      .value("Flexible", GG::Constraint::Flexible)
      .value("FixedColumnCount", GG::Constraint::FixedColumnCount)
      .value("FixedRowCount", GG::Constraint::FixedRowCount);

  using LE = LayoutElement;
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
  b.cls<CSF, UIBehaviour>("ContentSizeFitter")
      .prop(
          "horizontalFit", [](const CSF& f) { return f.horizontalFit(); },
          [](CSF& f, CSF::FitMode m) { f.horizontalFit(m); })
      .prop(
          "verticalFit", [](const CSF& f) { return f.verticalFit(); }, [](CSF& f, CSF::FitMode m) { f.verticalFit(m); })
      .method("SetLayoutHorizontal", [](CSF& f) { f.SetLayoutHorizontal(); })
      .method("SetLayoutVertical", [](CSF& f) { f.SetLayoutVertical(); });
  b.enm<CSF::FitMode>("ContentSizeFitter.FitMode")
      .value("Unconstrained", CSF::FitMode::Unconstrained)
      .value("MinSize", CSF::FitMode::MinSize)
      .value("PreferredSize", CSF::FitMode::PreferredSize);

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

  b.cls<LayoutRebuilder>("LayoutRebuilder")
      .fn("MarkLayoutForRebuild", [](RectTransform* r) { LayoutRebuilder::MarkLayoutForRebuild(r); })
      .fn("ForceRebuildLayoutImmediate", [](RectTransform* r) { LayoutRebuilder::ForceRebuildLayoutImmediate(r); });
}

void RegisterPhysics2D(Binder& b) {
  b.cls<Collider2D, Behaviour>("Collider2D")
      .prop(
          "isTrigger", [](const Collider2D& c) { return c.isTrigger(); }, [](Collider2D& c, bool v) { c.isTrigger(v); })
      .prop(
          "offset", [](const Collider2D& c) { return c.offset(); },
          [](Collider2D& c, const Vector2& v) { c.offset(v); })
      .prop("bounds", [](const Collider2D& c) { return c.bounds(); })
      .method("OverlapPoint", [](const Collider2D& c, const Vector2& p) { return c.OverlapPoint(p); });
  b.cls<BoxCollider2D, Collider2D>("BoxCollider2D")
      .prop(
          "size", [](const BoxCollider2D& c) { return c.size(); },
          [](BoxCollider2D& c, const Vector2& v) { c.size(v); });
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

}  // namespace

void RegisterUIBindings(Binder& b) {
  RegisterValues(b);
  RegisterAssets(b);
  RegisterRectTransform(b);
  RegisterCanvases(b);
  RegisterGraphics(b);
  RegisterControls(b);
  RegisterLayout(b);
  RegisterPhysics2D(b);
}

}  // namespace lua
