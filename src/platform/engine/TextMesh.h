#pragma once
// Text drawn in the world by the object's MeshRenderer: the text and how it is laid out. The
// headless renderer draws no glyphs for it; its size gives the renderer's bounds.
#include <cstdint>
#include <string>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"

namespace engine {

class TextMesh final : public Component {
 public:
  // The same numbering as the UI toolkit's anchors and font styles.
  enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
  };
  enum class TextAlignment { Left, Center, Right };
  enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

  const std::string& text() const { return text_; }
  void text(std::string v) { text_ = std::move(v); }
  int32_t fontSize() const { return fontSize_; }
  void fontSize(int32_t v) { fontSize_ = v; }
  float characterSize() const { return characterSize_; }
  void characterSize(float v) { characterSize_ = v; }
  float lineSpacing() const { return lineSpacing_; }
  void lineSpacing(float v) { lineSpacing_ = v; }
  float offsetZ() const { return offsetZ_; }
  void offsetZ(float v) { offsetZ_ = v; }
  float tabSize() const { return tabSize_; }
  void tabSize(float v) { tabSize_ = v; }
  bool richText() const { return richText_; }
  void richText(bool v) { richText_ = v; }
  Color color() const { return color_; }
  void color(const Color& c) { color_ = c; }
  TextAnchor anchor() const { return anchor_; }
  void anchor(TextAnchor a) { anchor_ = a; }
  TextAlignment alignment() const { return alignment_; }
  void alignment(TextAlignment a) { alignment_ = a; }
  FontStyle fontStyle() const { return fontStyle_; }
  void fontStyle(FontStyle s) { fontStyle_ = s; }
  // The font by name ("" for the default font).
  const std::string& font() const { return font_; }
  void font(std::string v) { font_ = std::move(v); }

  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;

 private:
  std::string text_;
  std::string font_;
  int32_t fontSize_ = 0;
  float characterSize_ = 1.0f;
  float lineSpacing_ = 1.0f;
  float offsetZ_ = 0.0f;
  float tabSize_ = 4.0f;
  bool richText_ = true;
  Color color_ = Color::white();
  TextAnchor anchor_ = TextAnchor::UpperLeft;
  TextAlignment alignment_ = TextAlignment::Left;
  FontStyle fontStyle_ = FontStyle::Normal;
};

ENGINE_COMPONENT(TextMesh)

}  // namespace engine
