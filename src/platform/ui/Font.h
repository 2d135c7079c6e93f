#pragma once
// TrueType fonts (stb_truetype). Sizes are pixels per em; metrics are exact functions of the
// font file and the size, so positions computed from them are the same on every run. Glyph
// coverage is rasterised on first use into the font's atlas texture (white, coverage in
// alpha); when the atlas is full it starts over and atlasVersion() changes, so text built
// against the old atlas rebuilds.
//
// A font asset is a .ttf, .ttc or .otf file among the built-in resources or in a bundle (read
// as bytes); fields name it by its name. The default font is a CJK-capable face from the
// system's fonts-wqy-microhei package.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/Rect.h"
#include "platform/engine/Texture.h"

namespace engine {

class Font : public Object {
 public:
  // The one place that names the default font.
  static constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
  static constexpr const char* kDefaultFontName = "wqy-microhei";

  struct Glyph {
    float advance = 0;  // pen advance in pixels
    // Coverage box relative to the pen on the baseline, y up (pixels).
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Rect uv;            // box in the atlas, normalised; empty for blank glyphs
    bool blank = true;  // nothing to draw (spaces)
  };

  // Null, with the reason in *error, when the bytes are no font stb_truetype reads.
  static std::shared_ptr<Font> FromBytes(std::string name, std::vector<uint8_t> bytes, int faceIndex = 0,
                                         std::string* error = nullptr);
  static std::shared_ptr<Font> FromFile(const std::string& path, std::string name = std::string(),
                                        std::string* error = nullptr);
  // The default font, loaded once; null when the font file is missing.
  static std::shared_ptr<Font> Default();
  // The font a field's name means: the built-in names ("Arial", "Arial.ttf", the default's
  // name) are the default font; anything else a font file among the built-in resources.
  static std::shared_ptr<Font> Named(std::string_view name);

  ~Font() override;

  bool HasCharacter(uint32_t codepoint) const;
  float Ascent(float size) const;   // above the baseline, positive
  float Descent(float size) const;  // below the baseline, negative
  float LineHeight(float size) const;
  // Metrics (and atlas place) of a glyph at a pixel size; sizes are rounded to whole pixels.
  const Glyph& GetGlyph(uint32_t codepoint, int size);
  float Kerning(uint32_t a, uint32_t b, int size) const;

  Texture2D* atlas() const { return atlas_.get(); }
  uint64_t atlasVersion() const { return atlasVersion_; }

 private:
  Font(std::string name, std::vector<uint8_t> bytes);
  bool Init(int faceIndex, std::string* error);
  void ResetAtlas();
  bool Pack(int w, int h, int& x, int& y);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<uint8_t> bytes_;
  std::shared_ptr<Texture2D> atlas_;
  std::unordered_map<uint64_t, Glyph> glyphs_;
  uint64_t atlasVersion_ = 0;
  int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
};

}  // namespace engine
