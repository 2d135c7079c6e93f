#pragma once
// Headless drawing of the screen. While enabled, every frame's UI pass ends by drawing the
// screen into an RGBA buffer: what the cameras drew into the screen (engine/RenderStage.h), or
// the clear colour when no camera draws the screen, then each canvas that draws on its own in
// sorting order (equal orders in the order they were enabled), its graphics in hierarchy
// order: images sampled from their sprites (nearest texel), raw images from their textures and
// text glyphs from their font's atlas, each tinted by its vertex colour and its canvas groups'
// alpha, blended over what lies below. Canvases in world space are not drawn.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Color.h"

namespace engine::ui {

class ScreenRenderer {
 public:
  static void enabled(bool on);
  static bool enabled();
  static void clearColor(const Color& c);
  static Color clearColor();

  // Draws the screen now from the graphics as they were last rebuilt.
  static void Render();
  // The last frame drawn: width * height * 4 bytes, top row first. Empty before the first.
  static const std::vector<uint8_t>& pixels();
  static int32_t width();
  static int32_t height();
  static uint64_t framesDrawn();
  // The pixel at (x, y) of the last frame, y = 0 at the top; clear outside.
  static uint32_t PixelAt(int32_t x, int32_t y);  // 0xRRGGBBAA

  // Writes the last frame as PNG (a temporary file, then renamed); false with the reason.
  static bool SavePNG(const std::string& path, std::string* error = nullptr);
  // The frame as PNG bytes.
  static std::vector<uint8_t> EncodePNG();
};

}  // namespace engine::ui
