/*
 * Turns a string, with optional rich text tags, into placed glyphs, lines and quads. Parse
 * flattens the text into items that carry their final size, colour and style;
 * TextGenerator::Populate breaks these into lines, measures them, drops lines that do not fit,
 * anchors the block and adds the quads. Text gathers its fields into settings and runs the same
 * generator for drawing, best-fit probing and preferred sizes, so these agree. Glyph UVs belong to
 * one version of the font's atlas, so a layout is repeated when the version changes during it, and
 * Text remembers the version it drew with.
 */
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace engine::ui {

namespace {

// One character with the tags around it already applied; later steps refer to it by its index in
// the item list.
struct Item {
  uint32_t cp;
  int32_t size;
  Color32 color;
  bool bold;
  bool italic;
};

// Decodes one UTF-8 character at text[i]; invalid bytes read as U+FFFD, one byte each.
uint32_t NextCodepoint(const std::string& s, size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  // The lead byte's high bits give the length: 0xE4 >> 4 is 14, so three bytes. A stray
  // continuation byte gives 0.
  int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  // Keeps the payload bits of the lead byte; each further byte adds six. C3 A9 gives 3, then (3 <<
  // 6) | 0x29 = 0xE9.
  uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    // Only the lead byte is skipped, so the byte that broke the sequence is read again as a
    // character of its own.
    if ((c >> 6) != 2) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += len;
  return cp;
}

// Ideographs, kana, Hangul syllables and full-width forms, beside which a line may break without a
// space. Ideographs above 0xFFFF are not counted.
bool IsCjk(uint32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x3000 && cp <= 0x303F);
}

// Takes #RRGGBB, #RRGGBBAA or one of the names below, with or without quotes. Names must match
// exactly, so "Red" fails. On failure `out` is left untouched.
bool ParseColor(std::string v, Color32& out) {
  if (!v.empty() && (v.front() == '"' || v.front() == '\'')) v = v.substr(1);
  if (!v.empty() && (v.back() == '"' || v.back() == '\'')) v.pop_back();
  if (!v.empty() && v[0] == '#') {
    std::string hex = v.substr(1);
    if (hex.size() != 6 && hex.size() != 8) return false;
    for (char c : hex) {
      if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    unsigned long n = std::strtoul(hex.c_str(), nullptr, 16);
    // Six digits carry no alpha, so opaque is appended: FF8000 becomes FF8000FF.
    if (hex.size() == 6) n = (n << 8) | 0xFF;
    out = Color32(static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                  static_cast<uint8_t>(n));
    return true;
  }
  static const struct {
    const char* name;
    Color32 c;
  } names[] = {{"red", {255, 0, 0, 255}},       {"green", {0, 128, 0, 255}},      {"blue", {0, 0, 255, 255}},
               {"white", {255, 255, 255, 255}}, {"black", {0, 0, 0, 255}},        {"yellow", {255, 255, 0, 255}},
               {"cyan", {0, 255, 255, 255}},    {"aqua", {0, 255, 255, 255}},     {"magenta", {255, 0, 255, 255}},
               {"grey", {128, 128, 128, 255}},  {"gray", {128, 128, 128, 255}},   {"orange", {255, 165, 0, 255}},
               {"purple", {128, 0, 128, 255}},  {"brown", {165, 42, 42, 255}},    {"lime", {0, 255, 0, 255}},
               {"navy", {0, 0, 128, 255}},      {"silver", {192, 192, 192, 255}}, {"maroon", {128, 0, 0, 255}},
               {"olive", {128, 128, 0, 255}},   {"teal", {0, 128, 128, 255}}};
  for (const auto& n : names) {
    if (v == n.name) {
      out = n.c;
      return true;
    }
  }
  return false;
}

// The tags open at the current place. The last size and colour are in force, and closing one
// brings back the one before. Bold, italic and material are counted, so nested ones need as many
// closers; kinds are tracked apart and may overlap.
struct TagState {
  std::vector<int32_t> sizes;
  std::vector<Color32> colors;
  int bold = 0;
  int italic = 0;
  int material = 0;
};

// Reads a tag at text[i] ('<'); true (and i past it) when it is one the text may hold.
bool ReadTag(const std::string& s, size_t& i, TagState& st) {
  // Without a closing '>' the '<' is ordinary text.
  size_t end = s.find('>', i);
  if (end == std::string::npos) return false;
  std::string tag = s.substr(i + 1, end - i - 1);
  auto eq = tag.find('=');
  std::string key = tag.substr(0, eq);
  std::string value = eq == std::string::npos ? std::string() : tag.substr(eq + 1);
  bool ok = false;
  if (tag == "b") {
    ++st.bold, ok = true;
  } else if (tag == "/b") {
    // The && stops before the decrement when nothing is open, so the count cannot go below 0 and a
    // stray closer stays visible as text. The other closers work likewise.
    ok = st.bold > 0 && (--st.bold, true);
  } else if (tag == "i") {
    ++st.italic, ok = true;
  } else if (tag == "/i") {
    ok = st.italic > 0 && (--st.italic, true);
  } else if (key == "size" && !value.empty()) {
    char* stop = nullptr;
    long n = std::strtol(value.c_str(), &stop, 10);
    // The whole value must be a number from 1 to 512: "12px" and "0" leave the tag in the text.
    if (*stop == '\0' && n > 0 && n <= 512) {
      st.sizes.push_back(static_cast<int32_t>(n));
      ok = true;
    }
  } else if (tag == "/size") {
    ok = !st.sizes.empty() && (st.sizes.pop_back(), true);
  } else if (key == "color" && !value.empty()) {
    Color32 c;
    if (ParseColor(value, c)) {
      st.colors.push_back(c);
      ok = true;
    }
  } else if (tag == "/color") {
    ok = !st.colors.empty() && (st.colors.pop_back(), true);
  } else if (key == "material" && !value.empty()) {
    ++st.material, ok = true;
  } else if (tag == "/material") {
    ok = st.material > 0 && (--st.material, true);
  } else if (tag.rfind("quad", 0) == 0 && (tag.size() == 4 || tag[4] == ' ')) {
    // Accepted and removed, but it changes no state and adds no item.
    ok = true;
  }
  // A refused tag leaves both `i` and the state as they were, so the caller can read the '<' as a
  // character.
  if (ok) i = end + 1;
  return ok;
}

std::vector<Item> Parse(const std::string& text, const TextGenerationSettings& s) {
  std::vector<Item> items;
  TagState st;
  Color32 base(s.color);
  bool styleBold = s.fontStyle == FontStyle::Bold || s.fontStyle == FontStyle::BoldAndItalic;
  bool styleItalic = s.fontStyle == FontStyle::Italic || s.fontStyle == FontStyle::BoldAndItalic;
  size_t i = 0;
  while (i < text.size()) {
    if (s.richText && text[i] == '<' && ReadTag(text, i, st)) continue;
    uint32_t cp = NextCodepoint(text, i);
    // Dropped so that a CR LF pair makes one line break.
    if (cp == '\r') continue;
    Item it{cp, st.sizes.empty() ? s.fontSize : st.sizes.back(), st.colors.empty() ? base : st.colors.back(),
            styleBold || st.bold > 0, styleItalic || st.italic > 0};
    // A tag's colour still fades with the label: an opaque tag colour under a base alpha of 128
    // gets 255 * 128 / 255 = 128.
    if (!st.colors.empty()) it.color.a = static_cast<uint8_t>(it.color.a * base.a / 255);
    items.push_back(it);
  }
  return items;
}

// Corners run bottom left, top left, top right, bottom right. `shear` moves only the top edge,
// which slants the glyph while its foot stays put.
void AddQuad(VertexHelper& vh, float x0, float y0, float x1, float y1, const Rect& uv, Color32 c, float shear) {
  UIVertex q[4];
  q[0] = {Vector3(x0, y0, 0), c, Vector2(uv.xMin(), uv.yMin())};
  q[1] = {Vector3(x0 + shear, y1, 0), c, Vector2(uv.xMin(), uv.yMax())};
  q[2] = {Vector3(x1 + shear, y1, 0), c, Vector2(uv.xMax(), uv.yMax())};
  q[3] = {Vector3(x1, y0, 0), c, Vector2(uv.xMax(), uv.yMin())};
  vh.AddUIVertexQuad(q);
}

}  // namespace

// Removes exactly the tags that ReadTag accepts, so unknown or unmatched ones remain. Copying byte
// by byte keeps UTF-8 intact, as '<' never occurs inside a longer sequence.
std::string StripRichText(const std::string& text) {
  std::string out;
  TagState st;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<' && ReadTag(text, i, st)) continue;
    out.push_back(text[i++]);
  }
  return out;
}

// Lays the text out from scratch; earlier results are cleared first, so a null font leaves an
// empty layout. With a null `vh` it only measures and places.
void TextGenerator::Populate(const std::string& text, const TextGenerationSettings& s, VertexHelper* vh) {
  glyphs_.clear();
  lines_.clear();
  width_ = height_ = 0;
  visible_ = 0;
  Font* font = s.font;
  if (font == nullptr) return;
  std::vector<Item> items = Parse(text, s);
  // Must be read before the first GetGlyph, or a restart of the atlas during this layout would go
  // unnoticed at the end.
  uint64_t version = font->atlasVersion();

  // Break into lines: indices into items.
  struct Line {
    std::vector<int32_t> idx;
  };
  std::vector<Line> lines(1);
  bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap;
  float maxW = s.extents.width;
  const std::vector<float>* boxes = s.inlineAdvances;
  // Characters from 0xE000 on index the inline advances: 0xE002 takes the third. Those beyond the
  // list are ordinary glyphs. The lower bound is tested first so that the subtraction cannot wrap.
  auto box = [&](uint32_t cp) -> const float* {
    if (boxes == nullptr || cp < 0xE000 || cp - 0xE000 >= boxes->size()) return nullptr;
    return &(*boxes)[cp - 0xE000];
  };
  auto adv = [&](int32_t k) {
    if (const float* b = box(items[k].cp)) return *b;
    return font->GetGlyph(items[k].cp, items[k].size).advance;
  };
  float lineW = 0;
  for (int32_t k = 0; k < static_cast<int32_t>(items.size()); ++k) {
    uint32_t cp = items[k].cp;
    if (cp == '\n') {
      lines.emplace_back();
      lineW = 0;
      continue;
    }
    float a = adv(k);
    Line& cur = lines.back();
    // The line must already hold something, so a glyph wider than the box still gets a place. A
    // space never starts a wrap but hangs past the edge. The small margin absorbs rounding.
    if (wrap && !cur.idx.empty() && cp != ' ' && lineW + a > maxW + 0.001f) {
      // Break after the last space, or at the last place beside a CJK character.
      int32_t cut = -1;
      // Searches backwards for the break. In "ab cd" with "e" not fitting, the space at index 2
      // gives cut 3: "ab" stays, "cd" moves down and "e" joins it.
      for (int32_t j = static_cast<int32_t>(cur.idx.size()) - 1; j >= 0; --j) {
        uint32_t c = items[cur.idx[j]].cp;
        if (c == ' ') {
          cut = j + 1;
          break;
        }
        // The right-hand neighbour of the last item is the incoming character, not yet on the
        // line.
        if (IsCjk(c) || IsCjk(j + 1 < static_cast<int32_t>(cur.idx.size()) ? items[cur.idx[j + 1]].cp : cp)) {
          cut = j + 1;
          break;
        }
      }
      // With no place to break, the line stays whole and the new character starts the next one.
      if (cut <= 0) cut = static_cast<int32_t>(cur.idx.size());
      Line next;
      next.idx.assign(cur.idx.begin() + cut, cur.idx.end());
      cur.idx.resize(cut);
      while (!cur.idx.empty() && items[cur.idx.back()].cp == ' ') cur.idx.pop_back();
      while (!next.idx.empty() && items[next.idx.front()].cp == ' ') next.idx.erase(next.idx.begin());
      lines.push_back(std::move(next));
      lineW = 0;
      // The items carried over already take up width on the new line.
      for (int32_t j : lines.back().idx) lineW += adv(j);
    }
    // Goes through lines.back(), since after a wrap `cur` names the previous line and the push may
    // have moved it.
    lines.back().idx.push_back(k);
    lineW += a;
  }

  // Measure lines.
  struct Measured {
    float width, height, ascent;
  };
  std::vector<Measured> m;
  for (const Line& l : lines) {
    int32_t maxSize = 0;
    float w = 0;
    for (int32_t k : l.idx) {
      maxSize = std::max(maxSize, items[k].size);
      w += adv(k);
    }
    // A line without characters takes the label's own size, so a blank line keeps its height.
    if (maxSize == 0) maxSize = s.fontSize;
    // The largest size on a line sets its height and ascent; the line spacing scales only the
    // height.
    m.push_back(
        {w, font->LineHeight(static_cast<float>(maxSize)) * s.lineSpacing, font->Ascent(static_cast<float>(maxSize))});
  }
  size_t keep = lines.size();
  if (s.verticalOverflow == VerticalWrapMode::Truncate) {
    float h = 0;
    keep = 0;
    for (const Measured& x : m) {
      // Only whole lines are kept, and the first that does not fit ends the text: with lines of 20
      // in a box of 50, two remain.
      if (h + x.height > s.extents.height + 0.001f) break;
      h += x.height;
      ++keep;
    }
  }
  for (size_t i = 0; i < keep; ++i) {
    height_ += m[i].height;
    width_ = std::max(width_, m[i].width);
  }

  const Rect& r = s.extents;
  int anchor = static_cast<int>(s.textAnchor);
  // The anchor counts across rows of three: 5 gives h = 2 and v = 1, right-aligned and vertically
  // centred.
  int h = anchor % 3, v = anchor / 3;
  // y grows upwards, so `top` is the upper edge of the block and falls by one line height per
  // line. Only the kept lines count in height_.
  float top = v == 0 ? r.yMax() : v == 1 ? r.center().y + height_ / 2 : r.yMin() + height_;
  for (size_t li = 0; li < keep; ++li) {
    const Line& l = lines[li];
    float x = h == 0 ? r.xMin() : h == 1 ? r.xMin() + (r.width - m[li].width) / 2 : r.xMax() - m[li].width;
    float baseline = top - m[li].ascent;
    TextLine tl{static_cast<int32_t>(glyphs_.size()), static_cast<int32_t>(l.idx.size()), m[li].width, m[li].height,
                top};
    for (int32_t k : l.idx) {
      const Item& it = items[k];
      if (const float* b = box(it.cp)) {
        // An inline box gets a placement with its position and width, but no quad, and does not
        // count as visible.
        GlyphPlacement p{it.cp, static_cast<int32_t>(li), x, baseline, *b, it.size, it.color, false, false, false, k};
        glyphs_.push_back(p);
        x += *b;
        continue;
      }
      const Font::Glyph& g = font->GetGlyph(it.cp, it.size);
      GlyphPlacement p{
          it.cp, static_cast<int32_t>(li), x, baseline, g.advance, it.size, it.color, it.bold, it.italic, !g.blank, k};
      if (!g.blank) {
        ++visible_;
        if (vh != nullptr) {
          // The top edge leans right by a fifth of the glyph's height: 4 for a height of 20.
          float shear = it.italic ? (g.y1 - g.y0) * 0.2f : 0.0f;
          AddQuad(*vh, x + g.x0, baseline + g.y0, x + g.x1, baseline + g.y1, g.uv, it.color, shear);
          // Bold is a second copy one unit to the right; the advance stays the same, so bold text
          // wraps and measures like regular text.
          if (it.bold)
            AddQuad(*vh, x + g.x0 + 1, baseline + g.y0, x + g.x1 + 1, baseline + g.y1, g.uv, it.color, shear);
        }
      }
      glyphs_.push_back(p);
      x += g.advance;
    }
    lines_.push_back(tl);
    top -= m[li].height;
  }
  // Rasterising a glyph can start the atlas over; lay out again against the new atlas.
  if (font->atlasVersion() != version) {
    // Quads added before the restart carry UVs of the old atlas.
    if (vh != nullptr) vh->Clear();
    // The recursion ends with the first run that leaves the version unchanged.
    Populate(text, s, vh);
  }
}

// ---------------------------------------------------------------- Text

Text::Text() = default;

// Each setter marks the label dirty only when the value really changes, so setting the same value
// every frame costs no new layout.
#define MJ_TEXT_SETTER(name, member, T)         \
  void Text::name(T v) {                        \
    if (SetIfChanged(member, v)) SetAllDirty(); \
  }
MJ_TEXT_SETTER(fontStyle, fontStyle_, FontStyle)
MJ_TEXT_SETTER(lineSpacing, lineSpacing_, float)
MJ_TEXT_SETTER(supportRichText, supportRichText_, bool)
MJ_TEXT_SETTER(alignment, alignment_, TextAnchor)
MJ_TEXT_SETTER(horizontalOverflow, horizontalOverflow_, HorizontalWrapMode)
MJ_TEXT_SETTER(verticalOverflow, verticalOverflow_, VerticalWrapMode)
MJ_TEXT_SETTER(resizeTextForBestFit, bestFit_, bool)
MJ_TEXT_SETTER(resizeTextMinSize, bestFitMin_, int32_t)
MJ_TEXT_SETTER(resizeTextMaxSize, bestFitMax_, int32_t)
#undef MJ_TEXT_SETTER

void Text::text(std::string value) {
  if (SetIfChanged(text_, std::move(value))) SetAllDirty();
}

void Text::font(std::shared_ptr<Font> f) {
  if (SetIfChanged(font_, std::move(f))) SetAllDirty();
}

void Text::fontSize(int32_t v) {
  // The same upper limit as for a size tag.
  v = std::clamp(v, 0, 512);
  if (SetIfChanged(fontSize_, v)) SetAllDirty();
}

// A label without a font of its own draws with the default font.
Font* Text::UsedFont() const { return font_ ? font_.get() : Font::Default().get(); }

// Another label's glyphs can restart a shared atlas after this mesh was built, which leaves its
// UVs out of date.
bool Text::StaleForDrawing() const {
  Font* f = UsedFont();
  return f != nullptr && f->atlasVersion() != atlasVersionUsed_;
}

Texture2D* Text::mainTexture() const {
  Font* f = UsedFont();
  return f != nullptr ? f->atlas() : nullptr;
}

TextGenerationSettings Text::GetGenerationSettings(const Rect& extents) const {
  TextGenerationSettings s;
  s.font = UsedFont();
  s.fontSize = fontSize_;
  s.fontStyle = fontStyle_;
  s.lineSpacing = lineSpacing_;
  s.richText = supportRichText_;
  s.textAnchor = alignment_;
  s.horizontalOverflow = horizontalOverflow_;
  s.verticalOverflow = verticalOverflow_;
  s.color = color_;
  s.extents = extents;
  // Called once all the fields above are filled in.
  ExtendSettings(s);
  return s;
}

void Text::OnPopulateMesh(VertexHelper& vh) {
  Font* f = UsedFont();
  if (f == nullptr) return;
  Rect r = GetPixelAdjustedRect();
  TextGenerationSettings s = GetGenerationSettings(r);
  if (bestFit_) {
    // The largest size from max down to min whose text fits the rectangle.
    TextGenerator probe;
    // If the two limits are reversed, the minimum is used.
    int32_t size = std::max(bestFitMin_, bestFitMax_);
    // Each step is a full layout. With limits 10 and 40 it tries 40 down to 11 and otherwise
    // settles on 10, which is used without a test even if the text is too large.
    for (; size > bestFitMin_; --size) {
      TextGenerationSettings t = s;
      t.fontSize = size;
      // Truncation would drop the lines that do not fit, and every size would then seem to fit in
      // height.
      t.verticalOverflow = VerticalWrapMode::Overflow;
      probe.Populate(GeneratorText(), t);
      // The width matters only without wrapping, as wrapped lines are already broken to the
      // rectangle.
      if (probe.height() <= r.height + 0.001f &&
          (s.horizontalOverflow == HorizontalWrapMode::Wrap || probe.width() <= r.width + 0.001f))
        break;
    }
    s.fontSize = size;
  }
  generator_.Populate(GeneratorText(), s, &vh);
  // Read after the layout, which may itself have changed the version.
  atlasVersionUsed_ = f->atlasVersion();
}

// The width of the longest line when only line breaks in the text count. Like preferredHeight it
// uses fontSize_, even when best fit is on.
float Text::preferredWidth() const {
  if (UsedFont() == nullptr) return 0;
  TextGenerationSettings s = GetGenerationSettings(Rect());
  s.horizontalOverflow = HorizontalWrapMode::Overflow;
  s.verticalOverflow = VerticalWrapMode::Overflow;
  s.textAnchor = TextAnchor::UpperLeft;
  TextGenerator g;
  g.Populate(GeneratorText(), s);
  return g.width();
}

float Text::preferredHeight() const {
  if (UsedFont() == nullptr) return 0;
  RectTransform* rt = rectTransform();
  // Wraps at the present width of the rectangle, so the width has to be settled before this height
  // means anything.
  TextGenerationSettings s = GetGenerationSettings(Rect(0, 0, rt != nullptr ? rt->rect().width : 0, 0));
  s.verticalOverflow = VerticalWrapMode::Overflow;
  s.textAnchor = TextAnchor::UpperLeft;
  TextGenerator g;
  g.Populate(GeneratorText(), s);
  return g.height();
}

const FieldTable<Text>& Text::Fields() {
  static const FieldTable<Text> t = FieldTable<Text>()
                                        .Base(Graphic::Fields())
                                        .Add("font", &Text::font_)
                                        .Add("text", &Text::text_)
                                        .Add("fontSize", &Text::fontSize_)
                                        .Add("fontStyle", &Text::fontStyle_)
                                        .Add("lineSpacing", &Text::lineSpacing_)
                                        .Add("supportRichText", &Text::supportRichText_)
                                        .Add("alignment", &Text::alignment_)
                                        .Add("alignByGeometry", &Text::alignByGeometry_)
                                        .Add("horizontalOverflow", &Text::horizontalOverflow_)
                                        .Add("verticalOverflow", &Text::verticalOverflow_)
                                        .Add("resizeTextForBestFit", &Text::bestFit_)
                                        .Add("resizeTextMinSize", &Text::bestFitMin_)
                                        .Add("resizeTextMaxSize", &Text::bestFitMax_);
  return t;
}
void Text::OnSerialize(FieldWriter& out) const { Fields().Write(*this, out); }
void Text::OnDeserialize(const FieldReader& in) {
  Fields().Read(*this, in);
  // The table writes the fields directly and bypasses the setters, so the clamp and the dirty mark
  // are repeated here.
  fontSize_ = std::clamp(fontSize_, 0, 512);
  SetAllDirty();
}

}  // namespace engine::ui
