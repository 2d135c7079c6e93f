#pragma once
// Textures and sprites. A Texture2D holds RGBA8 pixels, row 0 at the bottom as the engines
// store them; LoadImage decodes PNG and JPEG files. A Sprite shows a rectangle of a texture.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Object.h"
#include "platform/engine/Rect.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector4.h"

namespace engine {

namespace detail {
// A block the image decoder made that the next pixel buffer of exactly that size takes over.
void* TakeDecodedPixels(size_t bytes) noexcept;

// The allocator of texture pixels: operator new storage that can take over the image
// decoder's own block, so a decoded image becomes a texture without a second copy. Growing a
// buffer leaves the new bytes as they are (they are written right after).
template <class T>
struct PixelAllocator {
  using value_type = T;
  PixelAllocator() = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (void* p = TakeDecodedPixels(n * sizeof(T))) return static_cast<T*>(p);
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, size_t) noexcept { ::operator delete(p); }
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
  }
  friend bool operator==(const PixelAllocator&, const PixelAllocator&) noexcept { return true; }
};
}  // namespace detail

// RGBA8 pixels, bottom row first.
using PixelBuffer = std::vector<uint8_t, detail::PixelAllocator<uint8_t>>;

enum class TextureWrapMode { Repeat, Clamp, Mirror };
enum class FilterMode { Point, Bilinear, Trilinear };

class Texture : public Object {
 public:
  using Object::Object;
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  TextureWrapMode wrapMode() const { return wrap_; }
  void wrapMode(TextureWrapMode m) { wrap_ = m; }
  FilterMode filterMode() const { return filter_; }
  void filterMode(FilterMode m) { filter_ = m; }

 protected:
  int32_t width_ = 0;
  int32_t height_ = 0;
  TextureWrapMode wrap_ = TextureWrapMode::Repeat;
  FilterMode filter_ = FilterMode::Bilinear;
};

class Texture2D : public Texture {
 public:
  // A texture of the given size; every pixel starts clear (0, 0, 0, 0).
  Texture2D(int32_t width, int32_t height, std::string name = std::string());

  // Decodes PNG or JPEG bytes into this texture (size taken from the image). False, texture
  // unchanged and the reason in *error, when the bytes are no image that the decoder reads or
  // the image is larger than DecodeLimits allow. The size is checked before anything is
  // decoded, and a PNG's chunk layout before the decoder sees it.
  bool LoadImage(const uint8_t* data, size_t size, std::string* error = nullptr);
  bool LoadImage(const std::vector<uint8_t>& bytes) { return LoadImage(bytes.data(), bytes.size()); }
  // A new texture decoded from image bytes, or null.
  static std::shared_ptr<Texture2D> Decode(std::string name, const uint8_t* data, size_t size,
                                           std::string* error = nullptr);

  // Pixels by (x, y) with y = 0 at the bottom; outside the texture: clear.
  Color GetPixel(int32_t x, int32_t y) const;
  Color32 GetPixel32(int32_t x, int32_t y) const;
  void SetPixel(int32_t x, int32_t y, const Color& c);
  // Every pixel, bottom row first, four bytes each (r, g, b, a).
  const PixelBuffer& rawData() const { return pixels_; }
  // The same pixels for in-place writes (glyph atlases); the size stays width * height * 4.
  PixelBuffer& mutableRawData() { return pixels_; }
  void SetRawData(std::vector<uint8_t> rgba, int32_t width, int32_t height);
  // Resizes to the new size; the content becomes clear.
  bool Reinitialize(int32_t width, int32_t height);
  // Kept for callers that upload pixels; nothing to do on a headless engine.
  void Apply() {}

  // Copies the rectangle `source` (pixels from the bottom left) of the active render texture,
  // or of the screen as shown when none is active, to (destX, destY) of this texture. Only the
  // part inside both the source and this texture is copied. False when there was nothing to
  // read (no active texture holding pixels and no screen image).
  bool ReadPixels(const Rect& source, int32_t destX, int32_t destY, bool recalculateMipMaps = true);
  // The pixels as PNG or JPEG file bytes (quality 1..100); empty for a texture of no size.
  std::vector<uint8_t> EncodeToPNG() const;
  std::vector<uint8_t> EncodeToJPG(int32_t quality = 75) const;

 private:
  PixelBuffer pixels_;
};

class Sprite : public Object {
 public:
  Sprite(std::shared_ptr<Texture2D> texture, const Rect& rect, const Vector2& pivot, std::string name = std::string());
  // A sprite over a whole texture, pivot at the centre, named after the texture.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, const Rect& rect, const Vector2& pivot);
  static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture2D> texture);

  Texture2D* texture() const { return texture_.get(); }
  const std::shared_ptr<Texture2D>& sharedTexture() const { return texture_; }
  const Rect& rect() const { return rect_; }
  const Vector2& pivot() const { return pivot_; }
  // Nine-slice borders in texture pixels: left, bottom, right, top.
  const Vector4& border() const { return border_; }
  void border(const Vector4& b) { border_ = b; }
  float pixelsPerUnit() const { return pixelsPerUnit_; }
  void pixelsPerUnit(float v) { pixelsPerUnit_ = v; }

 private:
  std::shared_ptr<Texture2D> texture_;
  Rect rect_;
  Vector2 pivot_;
  Vector4 border_;
  float pixelsPerUnit_ = 100.0f;
};

}  // namespace engine
