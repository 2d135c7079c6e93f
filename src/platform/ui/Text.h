#pragma once
// Text labels. The generator lays a text out in a rectangle: rich-text tags (<b>, <i>,
// <size=N>, <color=#RRGGBB[AA] or a colour name>, <material=..> and <quad ..> are read and not
// shown; a tag that is not well formed shows as text), line breaks at "\n", word wrap at spaces
// and between CJK characters, horizontal and vertical alignment, wrap or overflow, truncation of
// lines that do not fit, and one quad per visible glyph.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Layout.h"

namespace engine::ui {

enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

struct TextGenerationSettings {
  Font* font = nullptr;
  int32_t fontSize = 14;
  FontStyle fontStyle = FontStyle::Normal;
  float lineSpacing = 1.0f;
  bool richText = true;
  TextAnchor textAnchor = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  Color color = Color(1, 1, 1, 1);
  Rect extents;  // the rectangle in local space
  // Inline boxes: the codepoint U+E000 + i stands for a blank box of (*inlineAdvances)[i]
  // pixels' width at its size (the rich-text label's pictures); null for none.
  const std::vector<float>* inlineAdvances = nullptr;
};

struct GlyphPlacement {
  uint32_t codepoint = 0;
  int32_t line = 0;
  float x = 0;  // pen position on the baseline
  float baseline = 0;
  float advance = 0;
  int32_t size = 0;
  Color32 color;
  bool bold = false;
  bool italic = false;
  bool visible = false;  // has a quad
  int32_t item = 0;      // index of the character in the text without its tags
};

struct TextLine {
  int32_t firstGlyph = 0;
  int32_t glyphCount = 0;
  float width = 0;
  float height = 0;
  float top = 0;
};

class TextGenerator {
 public:
  // Lays `text` out; the quads go into `vh` when it is given.
  void Populate(const std::string& text, const TextGenerationSettings& settings, VertexHelper* vh = nullptr);
  const std::vector<GlyphPlacement>& glyphs() const { return glyphs_; }
  const std::vector<TextLine>& lines() const { return lines_; }
  // Widest line and the total height of the lines.
  float width() const { return width_; }
  float height() const { return height_; }
  // Characters shown (tags excluded, truncated lines excluded).
  int32_t characterCountVisible() const { return visible_; }

 private:
  std::vector<GlyphPlacement> glyphs_;
  std::vector<TextLine> lines_;
  float width_ = 0;
  float height_ = 0;
  int32_t visible_ = 0;
};

// The text with its rich-text tags taken out.
std::string StripRichText(const std::string& text);

class Text : public Graphic, public ILayoutElement {
 public:
  Text();

  const std::string& text() const { return text_; }
  void text(std::string value);
  Font* font() const { return font_.get(); }
  const std::shared_ptr<Font>& sharedFont() const { return font_; }
  void font(std::shared_ptr<Font> f);
  int32_t fontSize() const { return fontSize_; }
  void fontSize(int32_t v);
  FontStyle fontStyle() const { return fontStyle_; }
  void fontStyle(FontStyle s);
  float lineSpacing() const { return lineSpacing_; }
  void lineSpacing(float v);
  bool supportRichText() const { return supportRichText_; }
  void supportRichText(bool v);
  TextAnchor alignment() const { return alignment_; }
  void alignment(TextAnchor a);
  bool alignByGeometry() const { return alignByGeometry_; }
  void alignByGeometry(bool v) { alignByGeometry_ = v; }
  HorizontalWrapMode horizontalOverflow() const { return horizontalOverflow_; }
  void horizontalOverflow(HorizontalWrapMode m);
  VerticalWrapMode verticalOverflow() const { return verticalOverflow_; }
  void verticalOverflow(VerticalWrapMode m);
  bool resizeTextForBestFit() const { return bestFit_; }
  void resizeTextForBestFit(bool v);
  int32_t resizeTextMinSize() const { return bestFitMin_; }
  void resizeTextMinSize(int32_t v);
  int32_t resizeTextMaxSize() const { return bestFitMax_; }
  void resizeTextMaxSize(int32_t v);

  // The layout of the last rebuild.
  const TextGenerator& cachedTextGenerator() const { return generator_; }
  TextGenerationSettings GetGenerationSettings(const Rect& extents) const;

  Texture2D* mainTexture() const override;
  // The atlas version the quads were made for.
  uint64_t atlasVersionUsed() const { return atlasVersionUsed_; }
  bool StaleForDrawing() const override;

  // ILayoutElement: preferred width unwrapped, preferred height wrapped at the current width.
  float minWidth() const override { return 0; }
  float preferredWidth() const override;
  float flexibleWidth() const override { return -1; }
  float minHeight() const override { return 0; }
  float preferredHeight() const override;
  float flexibleHeight() const override { return -1; }

  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;
  static const FieldTable<Text>& Fields();

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;
  // What the generator lays out, and the settings it adds: a label with its own markup
  // (the rich-text label) answers its text with that markup turned into the generator's.
  virtual const std::string& GeneratorText() const { return text_; }
  virtual void ExtendSettings(TextGenerationSettings& /*s*/) const {}
  Font* UsedFont() const;

 private:
  std::shared_ptr<Font> font_;
  std::string text_;
  int32_t fontSize_ = 14;
  FontStyle fontStyle_ = FontStyle::Normal;
  float lineSpacing_ = 1.0f;
  bool supportRichText_ = true;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  bool alignByGeometry_ = false;
  HorizontalWrapMode horizontalOverflow_ = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow_ = VerticalWrapMode::Truncate;
  bool bestFit_ = false;
  int32_t bestFitMin_ = 10;
  int32_t bestFitMax_ = 40;
  TextGenerator generator_;
  uint64_t atlasVersionUsed_ = 0;
};
ENGINE_COMPONENT(Text)

}  // namespace engine::ui
