// Texture2D read-back from render targets and its PNG and JPEG encoders.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/engine/RenderStage.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Texture.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace engine {

namespace {
// The stb writers hand over the encoded file in successive chunks, so each is added at the end of
// the vector passed as ctx.
void Append(void* ctx, void* data, int size) {
  auto* v = static_cast<std::vector<uint8_t>*>(ctx);
  v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}
}  // namespace

// Copies in two steps, source to block, then block to pixels_, each clipped on its own. Every
// false return comes before pixels_ is touched.
bool Texture2D::ReadPixels(const Rect& source, int32_t destX, int32_t destY, bool /*recalculateMipMaps*/) {
  // The casts drop fractions toward zero, so x = 10.9 reads from column 10.
  const int32_t sx = static_cast<int32_t>(source.x), sy = static_cast<int32_t>(source.y);
  const int32_t w = static_cast<int32_t>(source.width), h = static_cast<int32_t>(source.height);
  if (w <= 0 || h <= 0 || width_ <= 0 || height_ <= 0) return false;
  // Starts at zero because texels outside the render texture are skipped below, yet still copied
  // out as transparent black.
  std::vector<uint8_t> block(static_cast<size_t>(w) * h * 4, 0);
  std::vector<bool> inside;  // rows and columns inside the source image
  int32_t srcW = 0, srcH = 0;
  if (RenderTexture* rt = RenderTexture::active()) {
    if (!rt->IsCreated()) return false;
    srcW = rt->width();
    srcH = rt->height();
    for (int32_t j = 0; j < h; ++j) {
      for (int32_t i = 0; i < w; ++i) {
        const int32_t x = sx + i, y = sy + j;
        if (x < 0 || y < 0 || x >= srcW || y >= srcH) continue;
        std::memcpy(&block[(static_cast<size_t>(j) * w + i) * 4],
                    &rt->pixels()[(static_cast<size_t>(y) * srcW + x) * 4], 4);
      }
    }
  } else {
    if (!RenderStage::ReadScreen(sx, sy, w, h, block.data())) return false;
  }
  // Clips to this texture: with destX = -2, columns 0 and 1 of the block are dropped and column 2
  // lands at 0.
  for (int32_t j = 0; j < h; ++j) {
    const int32_t ty = destY + j;
    if (ty < 0 || ty >= height_) continue;
    for (int32_t i = 0; i < w; ++i) {
      const int32_t tx = destX + i;
      if (tx < 0 || tx >= width_) continue;
      std::memcpy(&pixels_[(static_cast<size_t>(ty) * width_ + tx) * 4], &block[(static_cast<size_t>(j) * w + i) * 4],
                  4);
    }
  }
  return true;
}

// Row 0 is the bottom row, so stb starts at the last row and steps back by a negative stride. A
// 2x3 image is read from bytes 16, 8, 0. Empty when the texture has no size.
std::vector<uint8_t> Texture2D::EncodeToPNG() const {
  std::vector<uint8_t> out;
  if (width_ <= 0 || height_ <= 0) return out;
  // Files store the top row first.
  stbi_write_png_to_func(Append, &out, width_, height_, 4,
                         pixels_.data() + static_cast<size_t>(height_ - 1) * width_ * 4, -width_ * 4);
  return out;
}

std::vector<uint8_t> Texture2D::EncodeToJPG(int32_t quality) const {
  std::vector<uint8_t> out;
  if (width_ <= 0 || height_ <= 0) return out;
  // The JPEG writer takes no stride, so the rows are reversed in a copy.
  std::vector<uint8_t> flipped(static_cast<size_t>(width_) * height_ * 4);
  const size_t row = static_cast<size_t>(width_) * 4;
  for (int32_t y = 0; y < height_; ++y) {
    std::memcpy(&flipped[static_cast<size_t>(height_ - 1 - y) * row], &pixels_[static_cast<size_t>(y) * row], row);
  }
  // JPEG has no alpha, so the fourth channel is ignored.
  stbi_write_jpg_to_func(Append, &out, width_, height_, 4, flipped.data(), std::clamp(quality, 1, 100));
  return out;
}

}  // namespace engine
