#include "platform/engine/Texture.h"

#include "platform/engine/DecodeLimits.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>

// The decoder allocates through the C++ allocator like the rest of the engine, so its memory
// is counted and bounded the same way.
namespace {
void* ImageAlloc(size_t n) { return ::operator new(n == 0 ? 1 : n, std::nothrow); }
void ImageFree(void* p) { ::operator delete(p); }
void* ImageRealloc(void* p, size_t oldSize, size_t newSize) {
  void* q = ImageAlloc(newSize);
  if (q == nullptr) return nullptr;
  if (p != nullptr) {
    std::memcpy(q, p, oldSize < newSize ? oldSize : newSize);
    ImageFree(p);
  }
  return q;
}
// The decoded block a pixel buffer is about to take over (this thread's decode only).
struct DecodedPixels {
  void* block = nullptr;
  size_t bytes = 0;
};
thread_local DecodedPixels t_decoded;
}  // namespace

namespace engine::detail {
void* TakeDecodedPixels(size_t bytes) noexcept {
  if (t_decoded.block == nullptr || t_decoded.bytes != bytes) return nullptr;
  void* p = t_decoded.block;
  t_decoded = {};
  return p;
}
}  // namespace engine::detail

#define STBI_MALLOC(sz) ImageAlloc(sz)
#define STBI_FREE(p) ImageFree(p)
#define STBI_REALLOC_SIZED(p, oldsz, newsz) ImageRealloc(p, oldsz, newsz)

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

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Walks a PNG's chunks before the decoder sees them: every chunk must lie inside the data
// (the decoder grows its buffer to a chunk's stated length before it reads), IHDR comes first,
// IEND ends the image, and no empty IDAT comes before the first one with data (the decoder
// copies it from a buffer it has not made yet). Data after IEND is ignored, as decoders do.
bool CheckPngLayout(const uint8_t* data, size_t size, std::string& error) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) {
    error = "not a PNG image";
    return false;
  }
  size_t pos = 8;
  bool first = true;
  bool idatData = false;
  while (true) {
    if (size - pos < 12) {
      error = "PNG image ends before its IEND chunk";
      return false;
    }
    const uint32_t length = BigEndian32(data + pos);
    const uint32_t type = BigEndian32(data + pos + 4);
    if (length > 0x7fffffffu || length > size - pos - 12) {
      error = "PNG chunk at byte " + std::to_string(pos) + " is longer than the data";
      return false;
    }
    constexpr uint32_t kIHDR = 0x49484452u, kIDAT = 0x49444154u, kIEND = 0x49454e44u;
    if (first && type != kIHDR) {
      error = "PNG image does not start with IHDR";
      return false;
    }
    first = false;
    if (type == kIDAT) {
      if (length == 0 && !idatData) {
        error = "PNG image has an empty IDAT chunk before its image data";
        return false;
      }
      if (length > 0) idatData = true;
    }
    pos += 12 + static_cast<size_t>(length);
    if (type == kIEND) return true;
  }
}

// Walks a JPEG's marker segments before the decoder sees them, for what the decoder does not
// check itself: a Huffman table (DHT) may define at most 256 codes (more would be written
// past the decoder's table). Entropy-coded data between segments is skipped; the walk ends
// at EOI or at the end of the data.
// Whether the data starts as the decoder reads a JPEG: SOI, after any fill bytes (0xFF).
// `pos` is set after the SOI.
bool IsJpeg(const uint8_t* data, size_t size, size_t& pos) {
  if (size < 2 || data[0] != 0xFF) return false;
  size_t p = 1;
  while (p < size && data[p] == 0xFF) ++p;
  if (p >= size || data[p] != 0xD8) return false;
  pos = p + 1;
  return true;
}

bool CheckJpegLayout(const uint8_t* data, size_t size, size_t pos, std::string& error) {
  while (pos + 1 < size) {
    if (data[pos] != 0xFF) {
      ++pos;  // entropy-coded data
      continue;
    }
    const uint8_t marker = data[pos + 1];
    if (marker == 0xFF) {
      ++pos;  // fill byte
      continue;
    }
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      pos += 2;  // a stuffed byte, TEM, RSTn or SOI: no length
      continue;
    }
    if (marker == 0xD9) return true;  // EOI
    if (pos + 4 > size) return true;
    const size_t length = (size_t{data[pos + 2]} << 8) | data[pos + 3];
    if (length < 2) {
      error = "JPEG segment at byte " + std::to_string(pos) + " has a length below 2";
      return false;
    }
    if (marker == 0xC4) {
      // The decoder reads bytes past the end of the data as zeros, and walks the segment to
      // its stated length: so does this check.
      const size_t end = pos + 2 + length;
      auto byteAt = [&](size_t i) -> size_t { return i < size ? data[i] : 0; };
      for (size_t at = pos + 4; at < end && at < size;) {
        size_t codes = 0;
        for (size_t i = 1; i <= 16; ++i) codes += byteAt(at + i);
        if (codes > 256) {
          error = "JPEG Huffman table at byte " + std::to_string(at) + " defines more than 256 codes";
          return false;
        }
        at += 17 + codes;
      }
    }
    pos += 2 + length;
  }
  return true;
}

}  // namespace

Texture2D::Texture2D(int32_t width, int32_t height, std::string name) : Texture(std::move(name)) {
  Reinitialize(width, height);
}

bool Texture2D::Reinitialize(int32_t width, int32_t height) {
  const DecodeLimits limits = DecodeLimits::Get();
  if (width < 0 || height < 0 || width > limits.maxImageSide || height > limits.maxImageSide ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > limits.maxImagePixels)
    return false;
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u, 0);
  return true;
}

bool Texture2D::LoadImage(const uint8_t* data, size_t size, std::string* error) {
  std::string why;
  auto fail = [&](std::string reason) {
    if (error) *error = std::move(reason);
    return false;
  };
  if (data == nullptr || size == 0) return fail("no image data");
  if (size > static_cast<size_t>(std::numeric_limits<int>::max())) return fail("image data too large");
  if (size >= 8 && data[0] == 0x89 && data[1] == 'P' && !CheckPngLayout(data, size, why)) return fail(why);
  if (size_t soi = 0; IsJpeg(data, size, soi) && !CheckJpegLayout(data, size, soi, why)) return fail(why);
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &comp)) return fail("image data does not decode");
  // The size comes from the image's header: check it before the decoder allocates for it.
  const DecodeLimits limits = DecodeLimits::Get();
  if (w <= 0 || h <= 0) return fail("image data does not decode");
  if (w > limits.maxImageSide || h > limits.maxImageSide)
    return fail("image " + std::to_string(w) + " x " + std::to_string(h) + " is wider or taller than " +
                std::to_string(limits.maxImageSide) + " pixels");
  if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > limits.maxImagePixels)
    return fail("image " + std::to_string(w) + " x " + std::to_string(h) + " has more than " +
                std::to_string(limits.maxImagePixels) + " pixels");
  // The file's first row is the top of the picture; the texture keeps the bottom row first.
  // The decoder flips its own buffer in place, so no flipped copy is made.
  stbi_set_flip_vertically_on_load_thread(1);
  int dw = 0, dh = 0;
  stbi_uc* img = stbi_load_from_memory(data, static_cast<int>(size), &dw, &dh, &comp, 4);
  stbi_set_flip_vertically_on_load_thread(0);
  if (img == nullptr) return fail(std::string("image data does not decode: ") + stbi_failure_reason());
  if (dw != w || dh != h) {
    stbi_image_free(img);
    return fail("image data does not decode");
  }
  // The texture takes the decoder's block over: one copy of the pixels, at any moment.
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4u;
  PixelBuffer adopted;
  t_decoded = {img, bytes};
  try {
    adopted.resize(bytes);
  } catch (...) {
    t_decoded = {};
    stbi_image_free(img);
    return fail("out of memory for the image");
  }
  if (t_decoded.block != nullptr) {
    // Not taken over (a buffer that allocates differently): copy, then free the block.
    t_decoded = {};
    std::memcpy(adopted.data(), img, bytes);
    stbi_image_free(img);
  }
  pixels_ = std::move(adopted);
  width_ = w;
  height_ = h;
  return true;
}

std::shared_ptr<Texture2D> Texture2D::Decode(std::string name, const uint8_t* data, size_t size, std::string* error) {
  auto tex = std::make_shared<Texture2D>(0, 0, std::move(name));
  if (!tex->LoadImage(data, size, error)) return nullptr;
  return tex;
}

Color32 Texture2D::GetPixel32(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color32(0, 0, 0, 0);
  const uint8_t* p =
      pixels_.data() + (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4u;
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
  pixels_.assign(rgba.begin(), rgba.end());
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
