/*
 * Checks text layout with the default font: glyph positions, wrapping, rich text, alignment, best
 * fit and font loading. Most tests fill a TextGenerator from Settings and compare its glyphs and
 * lines with sums of the font's own metrics, so they hold without fixed pixel numbers. Layout
 * space has y going up from the lower edge, which is why first lines sit near the box height. The
 * label tests go through a Text component on a canvas, where a forced canvas update builds the
 * mesh.
 */
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "support/PlayerFixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

class TextTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    font_ = Font::Default().get();
    // A fatal failure here makes the test framework skip the test body, so no test runs with a
    // null font.
    ASSERT_NE(font_, nullptr) << "the default font " << Font::kDefaultFontPath << " is missing";
  }
  // Adds plain advances, so comparing it with a laid out width also requires that no kerning is
  // applied. It takes one byte as one character; CJK text must go through GetGlyph with its code
  // point.
  float Advance(const std::string& ascii, int size) {
    float w = 0;
    for (char c : ascii) w += font_->GetGlyph(static_cast<uint32_t>(c), size).advance;
    return w;
  }
  // Fields not set here keep their defaults, and the tests rely on these: wrapping at the width,
  // cutting at the height, upper left alignment and rich text on.
  TextGenerationSettings Settings(float w, float h, int size = 20) {
    TextGenerationSettings s;
    s.font = font_;
    s.fontSize = size;
    s.extents = Rect(0, 0, w, h);
    return s;
  }
  // Borrowed and not owned here: the default font has to stay loaded while a test runs.
  Font* font_ = nullptr;
};

TEST_F(TextTest, MetricsAreDeterministicAndPositionsAddUp) {
  TextGenerator g;
  g.Populate("Ab", Settings(500, 100));
  ASSERT_EQ(g.glyphs().size(), 2u);
  EXPECT_FLOAT_EQ(g.glyphs()[0].x, 0);
  EXPECT_FLOAT_EQ(g.glyphs()[1].x, font_->GetGlyph('A', 20).advance);
  EXPECT_FLOAT_EQ(g.glyphs()[0].baseline, 100 - font_->Ascent(20));
  // Ascent and descent span the em plus the face's own margins; the line is their sum plus gap.
  EXPECT_GT(font_->Ascent(20), 0);
  EXPECT_LT(font_->Descent(20), 0);
  // Descent is negative, so subtracting it adds its depth. The line may be higher by the face's
  // gap but never lower.
  EXPECT_GE(font_->LineHeight(20), font_->Ascent(20) - font_->Descent(20));
  TextGenerator again;
  again.Populate("Ab", Settings(500, 100));
  EXPECT_FLOAT_EQ(again.glyphs()[1].x, g.glyphs()[1].x);
}

TEST_F(TextTest, CjkTextHasGlyphsAndWrapsBetweenCharacters) {
  EXPECT_TRUE(font_->HasCharacter(0x9EBB));  // 麻
  std::string text = "麻将胡牌了";
  float each = font_->GetGlyph(0x9EBB, 20).advance;
  EXPECT_FLOAT_EQ(each, font_->GetGlyph(0x5C06, 20).advance);  // a full-width face
  TextGenerator g;
  // Two and a half characters of width hold two whole ones, so five characters break into 2, 2 and
  // 1 without any space to break at.
  g.Populate(text, Settings(each * 2.5f, 500));
  ASSERT_EQ(g.lines().size(), 3u);
  EXPECT_EQ(g.lines()[0].glyphCount, 2);
  EXPECT_EQ(g.lines()[2].glyphCount, 1);
  EXPECT_EQ(g.characterCountVisible(), 5);
  EXPECT_EQ(g.glyphs()[2].codepoint, 0x80E1u);  // 胡 starts the second line
  EXPECT_FLOAT_EQ(g.glyphs()[2].x, 0);
}

TEST_F(TextTest, LatinWrapsAtSpacesAndKeepsLongWordsWhole) {
  float w = Advance("one two", 20) + 1;
  TextGenerator g;
  g.Populate("one two three", Settings(w, 500));
  ASSERT_EQ(g.lines().size(), 2u);
  // The space inside the line counts as a glyph, while the one at the break belongs to neither
  // line and adds nothing to the width: 7 + 5 of the 13 characters remain.
  EXPECT_EQ(g.lines()[0].glyphCount, 7);  // "one two"
  EXPECT_EQ(g.lines()[1].glyphCount, 5);  // "three", the space dropped
  EXPECT_FLOAT_EQ(g.lines()[0].width, Advance("one two", 20));
  // A word longer than the line breaks inside it.
  g.Populate("abcdefghij", Settings(Advance("abcd", 20) + 0.5f, 500));
  // The extra half unit leaves room for four letters but not for a fifth.
  EXPECT_EQ(g.lines()[0].glyphCount, 4);
  // Overflow keeps one line.
  TextGenerationSettings s = Settings(10, 500);
  s.horizontalOverflow = HorizontalWrapMode::Overflow;
  g.Populate("one two three", s);
  EXPECT_EQ(g.lines().size(), 1u);
}

TEST_F(TextTest, RichTextTagsAreReadAndMalformedOnesShown) {
  TextGenerator g;
  TextGenerationSettings s = Settings(1000, 500);
  g.Populate("a<color=#FF000080>b</color><size=40>c</size><b>d</b>", s);
  // Tags that are understood leave no glyphs, so just a, b, c and d remain. The colour's last two
  // hex digits are alpha: 80 is 128.
  ASSERT_EQ(g.glyphs().size(), 4u);
  EXPECT_EQ(g.glyphs()[1].color.r, 255);
  EXPECT_EQ(g.glyphs()[1].color.g, 0);
  EXPECT_EQ(g.glyphs()[1].color.a, 128);
  EXPECT_EQ(g.glyphs()[2].size, 40);
  EXPECT_TRUE(g.glyphs()[3].bold);
  // The tall glyph makes the line as high as a 40 pixel line.
  EXPECT_FLOAT_EQ(g.lines()[0].height, font_->LineHeight(40));
  g.Populate("<color=nope>x</b><size=>", s);
  // An unknown colour, a closing tag without an opening one and an empty size are shown letter by
  // letter, so the glyph count equals the whole string's length.
  EXPECT_EQ(g.glyphs().size(), std::string("<color=nope>x</b><size=>").size());
  s.richText = false;
  g.Populate("<b>x</b>", s);
  EXPECT_EQ(g.glyphs().size(), 8u);
  EXPECT_EQ(StripRichText("<i>麻</i><color=red>将</color>"), "麻将");
}

TEST_F(TextTest, AlignmentAndTruncation) {
  float lh = font_->LineHeight(20);
  float w = Advance("ab", 20);
  struct Case {
    TextAnchor anchor;
    float x, top;
  };
  // With a 200 x 300 box, x is the free width times 0, 1/2 or 1. The top is the upper edge of the
  // line: 300 when upper, half a line above 150 when centred, and one line height above the bottom
  // when lower.
  const Case cases[] = {
      {TextAnchor::UpperLeft, 0, 300},
      {TextAnchor::MiddleCenter, (200 - w) / 2, 150 + lh / 2},
      {TextAnchor::LowerRight, 200 - w, lh},
  };
  for (const Case& c : cases) {
    TextGenerationSettings s = Settings(200, 300);
    s.textAnchor = c.anchor;
    TextGenerator g;
    g.Populate("ab", s);
    ASSERT_EQ(g.lines().size(), 1u);
    EXPECT_FLOAT_EQ(g.glyphs()[0].x, c.x) << static_cast<int>(c.anchor);
    EXPECT_FLOAT_EQ(g.lines()[0].top, c.top) << static_cast<int>(c.anchor);
  }
  // Two lines fit in 2.5 line heights; the third is cut.
  TextGenerator g;
  g.Populate("a\nb\nc", Settings(200, lh * 2.5f));
  // Whole lines are dropped, not clipped: the third would need 3 line heights and there are 2.5.
  EXPECT_EQ(g.lines().size(), 2u);
  TextGenerationSettings s = Settings(200, lh * 2.5f);
  s.verticalOverflow = VerticalWrapMode::Overflow;
  g.Populate("a\nb\nc", s);
  EXPECT_EQ(g.lines().size(), 3u);
  // Not even one line fits: nothing shows.
  g.Populate("a", Settings(200, lh / 2));
  EXPECT_EQ(g.characterCountVisible(), 0);
}

TEST_F(TextTest, LabelBuildsGlyphQuadsAndReportsPreferredSizes) {
  Canvas* canvas = uitest::MakeCanvas();
  RectTransform* rt = uitest::MakeRect(canvas->transform(), "label", 100, 200);
  auto* t = rt->gameObject()->AddComponent<Text>();
  t->fontSize(20);
  t->text("hi 麻将");
  // No frame is stepped in this test, so the mesh exists only after this forced update.
  Canvas::ForceUpdateCanvases();
  // Four visible glyphs, one quad each; the space has none.
  EXPECT_EQ(t->mesh().currentVertCount(), 16);
  EXPECT_EQ(t->mainTexture(), font_->atlas());
  EXPECT_FLOAT_EQ(t->preferredWidth(), Advance("hi ", 20) + 2 * font_->GetGlyph(0x9EBB, 20).advance);
  EXPECT_FLOAT_EQ(t->preferredHeight(), font_->LineHeight(20));
  // Room for the two CJK characters but not for "hi " before them: two lines.
  rt->sizeDelta(Vector2(2 * font_->GetGlyph(0x9EBB, 20).advance + 1, 200));
  // Read straight after the resize: the preferred height follows the current width without waiting
  // for a canvas update.
  EXPECT_FLOAT_EQ(t->preferredHeight(), 2 * font_->LineHeight(20));
  // A change of text rebuilds once.
  uint64_t n = t->rebuildCount();
  t->text("x");
  t->color(Color(1, 0, 0, 1));
  Canvas::ForceUpdateCanvases();
  // Both setters fall before one update, so they share a single rebuild, which must also carry the
  // new colour into the vertices, with 1.0 stored as 255.
  EXPECT_EQ(t->rebuildCount(), n + 1);
  EXPECT_EQ(t->mesh().vertices()[0].color.r, 255);
  EXPECT_EQ(t->mesh().vertices()[0].color.g, 0);
}

TEST_F(TextTest, BestFitShrinksUntilTheTextFits) {
  Canvas* canvas = uitest::MakeCanvas();
  RectTransform* rt = uitest::MakeRect(canvas->transform(), "label", 400, 0);
  // Height decides the result here: size 30 fits with half a unit to spare, and a larger size from
  // the range of 10 to 60 must not.
  rt->sizeDelta(Vector2(400, font_->LineHeight(30) + 0.5f));
  auto* t = rt->gameObject()->AddComponent<Text>();
  t->text("fit");
  t->resizeTextForBestFit(true);
  t->resizeTextMinSize(10);
  t->resizeTextMaxSize(60);
  Canvas::ForceUpdateCanvases();
  ASSERT_FALSE(t->cachedTextGenerator().glyphs().empty());
  // The chosen size is read from the laid out glyphs, since best fit applies there.
  EXPECT_EQ(t->cachedTextGenerator().glyphs()[0].size, 30);
}

TEST_F(TextTest, FontsLoadFromBytesAndBadBytesAreRefused) {
  std::string error;
  EXPECT_EQ(Font::FromBytes("bad", std::vector<uint8_t>(100, 7), 0, &error), nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Font::FromBytes("empty", {}, 0, &error), nullptr);
  // This name resolves to the very same default font object, whereas an unknown name gives null
  // and no silent fallback.
  EXPECT_EQ(Font::Named("Arial").get(), font_);
  EXPECT_EQ(Font::Named("no/such/font"), nullptr);
}

}  // namespace
