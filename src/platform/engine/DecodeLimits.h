#pragma once
// Bounds on what decoding asset data may make the engine allocate. Bundles, images and
// prefabs come from files that a patch or a crafted download can change, so their headers are
// not trusted with sizes: data over a bound is refused with an error that names the bound, and
// nothing is kept. Each bound is a setting with a generous default.
#include <cstdint>
#include <string>

namespace engine {

struct DecodeLimits {
  // One bundle entry, inflated.
  uint64_t maxBundleEntryBytes = 512ull * 1024 * 1024;
  // Every entry of one bundle together, inflated.
  uint64_t maxBundleBytes = 1024ull * 1024 * 1024;
  // Pixels of one decoded image (width x height): 64 Mpx, 256 MB as RGBA.
  uint64_t maxImagePixels = 8192ull * 8192;
  // Width or height of one image.
  int32_t maxImageSide = 16384;

  // The bounds in force (read by every decoder, any thread).
  static DecodeLimits Get();
  static void Set(const DecodeLimits& limits);
  // Back to the defaults.
  static void Reset();
  // Why an image of `width` x `height` pixels is over the image bounds in force; empty when it
  // is within them. Textures made by code (render targets, script-made textures) share the
  // bounds of decoded images.
  static std::string ImageSizeError(int64_t width, int64_t height);
};

}  // namespace engine
