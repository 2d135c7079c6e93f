/*
 * Reads font files through stb_truetype, answers their metrics in pixels and draws glyphs into one
 * atlas texture per font. New fonts come through FromBytes, which hands one out only after Init
 * succeeds. GetGlyph measures a glyph, asks Pack for room, writes its coverage and caches the
 * result. The cache, the pixels and the shelf position belong together, so ResetAtlas clears all
 * three and raises the version.
 */
#include "platform/ui/Font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/engine/AsciiCase.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Resources.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace engine {

namespace {
constexpr int kAtlasSize = 1024;
constexpr int kMaxGlyphSize = 512;

bool g_registered = [] {
  FieldAssets::Register(
      std::type_index(typeid(Font)), [](std::string_view n) -> std::shared_ptr<Object> { return Font::Named(n); },
      [](const std::shared_ptr<Object>& found) -> std::shared_ptr<Object> {
        if (auto f = std::dynamic_pointer_cast<Font>(found)) return f;
        if (auto t = std::dynamic_pointer_cast<TextAsset>(found)) return Font::FromBytes(t->name(), t->bytes());
        return nullptr;
      });
  return true;
}();
}  // namespace

// info points into the font's bytes_ instead of copying them, so bytes_ must stay unchanged while
// the font lives. The metrics are in font units.
struct Font::Impl {
  stbtt_fontinfo info;
  int ascent = 0, descent = 0, lineGap = 0;
};

Font::Font(std::string name, std::vector<uint8_t> bytes)
    : Object(std::move(name)), impl_(std::make_unique<Impl>()), bytes_(std::move(bytes)) {}
Font::~Font() = default;

bool Font::Init(int faceIndex, std::string* error) {
  (void)g_registered;
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (bytes_.size() < 12) return fail("too short for a font file");
  int offset = stbtt_GetFontOffsetForIndex(bytes_.data(), faceIndex);
  if (offset < 0 || static_cast<size_t>(offset) >= bytes_.size()) return fail("no such face in the font file");
  if (!stbtt_InitFont(&impl_->info, bytes_.data(), offset)) return fail("not a TrueType or OpenType font");
  stbtt_GetFontVMetrics(&impl_->info, &impl_->ascent, &impl_->descent, &impl_->lineGap);
  if (impl_->ascent - impl_->descent <= 0) return fail("font has no usable vertical metrics");
  ResetAtlas();
  return true;
}

std::shared_ptr<Font> Font::FromBytes(std::string name, std::vector<uint8_t> bytes, int faceIndex, std::string* error) {
  std::shared_ptr<Font> f(new Font(std::move(name), std::move(bytes)));
  if (!f->Init(faceIndex, error)) return nullptr;
  return f;
}

std::shared_ptr<Font> Font::FromFile(const std::string& path, std::string name, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return nullptr;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (name.empty()) {
    // Without a slash, npos + 1 wraps to 0 and keeps the whole path. The name then ends at the
    // first dot: "fonts/Foo.Bold.ttf" gives "Foo".
    name = path.substr(path.find_last_of('/') + 1);
    name = name.substr(0, name.find('.'));
  }
  return FromBytes(std::move(name), std::move(bytes), 0, error);
}

std::shared_ptr<Font> Font::Default() {
  static std::shared_ptr<Font> font = FromFile(kDefaultFontPath, kDefaultFontName);
  return font;
}

std::shared_ptr<Font> Font::Named(std::string_view name) {
  std::string lower = LowerAscii(std::string(name));
  if (lower.empty() || lower == "arial" || lower == "arial.ttf" || lower == "legacyruntime.ttf" ||
      lower == kDefaultFontName) {
    return Default();
  }
  auto asset = Resources::Load<TextAsset>(name);
  if (!asset) return nullptr;
  // One font per resource, kept while the resource asset lives.
  static std::unordered_map<const TextAsset*, std::pair<std::weak_ptr<TextAsset>, std::shared_ptr<Font>>> cache;
  // The key is a bare address that a new asset may reuse once the old one is freed, so an entry
  // counts only while its weak pointer lives.
  auto it = cache.find(asset.get());
  if (it != cache.end() && !it->second.first.expired()) return it->second.second;
  auto font = FromBytes(asset->name(), asset->bytes());
  cache[asset.get()] = {asset, font};
  return font;
}

bool Font::HasCharacter(uint32_t cp) const { return stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(cp)) != 0; }

float Font::Ascent(float size) const { return impl_->ascent * stbtt_ScaleForMappingEmToPixels(&impl_->info, size); }
float Font::Descent(float size) const { return impl_->descent * stbtt_ScaleForMappingEmToPixels(&impl_->info, size); }
// Descent is negative, so subtracting it adds. With 2048 units per em, ascent 1600, descent -400
// and gap 48 make 2048 units, or 16 pixels at size 16.
float Font::LineHeight(float size) const {
  return (impl_->ascent - impl_->descent + impl_->lineGap) * stbtt_ScaleForMappingEmToPixels(&impl_->info, size);
}

float Font::Kerning(uint32_t a, uint32_t b, int size) const {
  return stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(a), static_cast<int>(b)) *
         stbtt_ScaleForMappingEmToPixels(&impl_->info, static_cast<float>(size));
}

// The texture is created only once, so atlas() keeps its pointer across resets. Clearing glyphs_
// ends the references GetGlyph has handed out.
void Font::ResetAtlas() {
  if (!atlas_) {
    atlas_ = std::make_shared<Texture2D>(kAtlasSize, kAtlasSize, name() + " atlas");
    atlas_->filterMode(FilterMode::Point);
  }
  std::vector<uint8_t> px(static_cast<size_t>(kAtlasSize) * kAtlasSize * 4, 0);
  for (size_t i = 0; i < px.size(); i += 4) px[i] = px[i + 1] = px[i + 2] = 255;
  atlas_->SetRawData(std::move(px), kAtlasSize, kAtlasSize);
  glyphs_.clear();
  shelfX_ = shelfY_ = shelfH_ = 0;
  ++atlasVersion_;
}

// Fills rows from left to right with a one-pixel gap. At shelfX_ 1000 in a first row 30 high, a
// glyph 40 wide would end at 1040, past 1024, so it opens a row at y 31 and shelfX_ becomes 41. On
// false, x and y are untouched.
bool Font::Pack(int w, int h, int& x, int& y) {
  if (w > kAtlasSize || h > kAtlasSize) return false;
  if (shelfX_ + w > kAtlasSize) {
    shelfY_ += shelfH_ + 1;
    shelfX_ = 0;
    shelfH_ = 0;
  }
  if (shelfY_ + h > kAtlasSize) return false;
  x = shelfX_;
  y = shelfY_;
  shelfX_ += w + 1;
  shelfH_ = std::max(shelfH_, h);
  return true;
}

const Font::Glyph& Font::GetGlyph(uint32_t cp, int size) {
  size = std::clamp(size, 1, kMaxGlyphSize);
  // The size fills the upper 32 bits and the code point the lower, so one character at two sizes
  // has two entries.
  uint64_t key = (static_cast<uint64_t>(size) << 32) | cp;
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
  const stbtt_fontinfo* info = &impl_->info;
  float scale = stbtt_ScaleForMappingEmToPixels(info, static_cast<float>(size));
  int glyph = stbtt_FindGlyphIndex(info, static_cast<int>(cp));
  int advance = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(info, glyph, &advance, &lsb);
  Glyph g;
  g.advance = advance * scale;
  int ix0, iy0, ix1, iy1;
  stbtt_GetGlyphBitmapBox(info, glyph, scale, scale, &ix0, &iy0, &ix1, &iy1);
  int w = ix1 - ix0, h = iy1 - iy0;
  // A glyph without ink, such as a space, takes no atlas room but is still cached for its advance.
  if (w > 0 && h > 0 && !stbtt_IsGlyphEmpty(info, glyph)) {
    int x = 0, y = 0;
    if (!Pack(w, h, x, y)) {
      // Full: start over; text drawn from the old atlas sees the new version and rebuilds.
      ResetAtlas();
      Pack(w, h, x, y);
    }
    std::vector<unsigned char> cov(static_cast<size_t>(w) * h);
    stbtt_MakeGlyphBitmap(info, cov.data(), w, h, w, scale, scale, glyph);
    // The atlas stores rows bottom first: bitmap row 0 (top) goes to the highest row.
    auto& px = atlas_->mutableRawData();
    for (int row = 0; row < h; ++row) {
      // With y 31 and h 30, row 0 lands on atlas row 60 and row 29 on row 31. Only alpha is
      // written, since ResetAtlas made the colour white.
      int ty = y + (h - 1 - row);
      for (int col = 0; col < w; ++col) {
        px[(static_cast<size_t>(ty) * kAtlasSize + x + col) * 4 + 3] = cov[static_cast<size_t>(row) * w + col];
      }
    }
    g.blank = false;
    g.x0 = static_cast<float>(ix0);
    g.x1 = static_cast<float>(ix1);
    // The bitmap box has y pointing down, so the edges swap as they change sign: iy0 -12 and iy1 3
    // give y0 -3 and y1 12.
    g.y0 = static_cast<float>(-iy1);
    g.y1 = static_cast<float>(-iy0);
    g.uv = Rect(static_cast<float>(x) / kAtlasSize, static_cast<float>(y) / kAtlasSize,
                static_cast<float>(w) / kAtlasSize, static_cast<float>(h) / kAtlasSize);
  }
  // Inserted last, because a reset above would have dropped an earlier entry. The reference holds
  // until the next reset, which a later GetGlyph can cause.
  return glyphs_.emplace(key, g).first->second;
}

}  // namespace engine
