#include "platform/engine/Texture.h"

#include <algorithm>
#include <cstring>
#include <limits>

// The decoder is compiled privately into this file so that it cannot clash with another copy.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {

namespace {
// Images larger than this on a side are refused: a crafted header must not make us allocate
// gigabytes.
constexpr int kMaxSide = 16384;
}  // namespace

Texture2D::Texture2D(int32_t width, int32_t height, std::string name) : Texture(std::move(name)) {
  Reinitialize(width, height);
}

bool Texture2D::Reinitialize(int32_t width, int32_t height) {
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) return false;
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u, 0);
  return true;
}

bool Texture2D::LoadImage(const uint8_t* data, size_t size) {
  if (data == nullptr || size == 0 || size > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &comp)) return false;
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
  // The file's first row is the top of the picture; the texture keeps the bottom row first.
  stbi_uc* img = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &comp, 4);
  if (img == nullptr) return false;
  const size_t row = static_cast<size_t>(w) * 4u;
  std::vector<uint8_t> flipped(row * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    std::memcpy(flipped.data() + row * static_cast<size_t>(h - 1 - y), img + row * static_cast<size_t>(y), row);
  }
  stbi_image_free(img);
  width_ = w;
  height_ = h;
  pixels_ = std::move(flipped);
  return true;
}

std::shared_ptr<Texture2D> Texture2D::Decode(std::string name, const uint8_t* data, size_t size) {
  auto tex = std::make_shared<Texture2D>(0, 0, std::move(name));
  if (!tex->LoadImage(data, size)) return nullptr;
  return tex;
}

Color32 Texture2D::GetPixel32(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color32(0, 0, 0, 0);
  const uint8_t* p = pixels_.data() + (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4u;
  return Color32(p[0], p[1], p[2], p[3]);
}

Color Texture2D::GetPixel(int32_t x, int32_t y) const {
  Color32 c = GetPixel32(x, y);
  return Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

void Texture2D::SetPixel(int32_t x, int32_t y, const Color& c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Color32 c32(c);
  uint8_t* p = pixels_.data() + (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4u;
  p[0] = c32.r;
  p[1] = c32.g;
  p[2] = c32.b;
  p[3] = c32.a;
}

void Texture2D::SetRawData(std::vector<uint8_t> rgba, int32_t width, int32_t height) {
  if (width < 0 || height < 0 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4u) return;
  width_ = width;
  height_ = height;
  pixels_ = std::move(rgba);
}

Sprite::Sprite(std::shared_ptr<Texture2D> texture, const Rect& rect, const Vector2& pivot, std::string name)
    : Object(std::move(name)), texture_(std::move(texture)), rect_(rect), pivot_(pivot) {}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, const Rect& rect, const Vector2& pivot) {
  std::string name = texture ? texture->name() : std::string();
  return std::make_shared<Sprite>(std::move(texture), rect, pivot, std::move(name));
}

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture2D> texture) {
  if (!texture) return nullptr;
  Rect r(0.0f, 0.0f, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
  return Create(std::move(texture), r, Vector2(0.5f, 0.5f));
}

}  // namespace engine
