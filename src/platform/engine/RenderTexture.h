#pragma once
// Render textures: RGBA8 pixel targets that cameras draw into and image effects read and write,
// bottom row first like Texture2D. A render texture holds pixels only once created (Create, or
// the first time something draws into it); its size and format can change only while it holds
// none, so a texture is resized by Release, new size, Create.
//
// `active` is the target that ReadPixels reads from (null: the screen).
//
// Temporaries come from a pool: GetTemporary hands out a free texture of the same size, depth
// and format or makes one, ReleaseTemporary hands it back. Free temporaries that stay unused for
// a few frames are dropped. `temporariesInUse` is the number handed out and not yet handed back,
// so code that takes one and forgets to give it back shows up.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/Texture.h"

namespace engine {

enum class RenderTextureFormat {
  ARGB32 = 0,
  Depth = 1,
  ARGBHalf = 2,
  Shadowmap = 3,
  RGB565 = 4,
  ARGB4444 = 5,
  ARGB1555 = 6,
  Default = 7,
  ARGB2101010 = 8,
  DefaultHDR = 9,
  ARGBFloat = 11,
  R8 = 16,
};

class RenderTexture : public Texture {
 public:
  RenderTexture(int32_t width, int32_t height, int32_t depth = 0,
                RenderTextureFormat format = RenderTextureFormat::ARGB32, std::string name = std::string());
  ~RenderTexture() override;

  // Changing the size or format of a created texture is refused with an error (release it first).
  void width(int32_t w);
  void height(int32_t h);
  using Texture::height;
  using Texture::width;
  int32_t depth() const { return depth_; }
  // Depth bits: 0, 16, 24 or 32 (other values are taken to the next of these).
  void depth(int32_t bits);
  RenderTextureFormat format() const { return format_; }
  void format(RenderTextureFormat f);
  bool isPowerOfTwo() const { return pot_; }
  void isPowerOfTwo(bool v) { pot_ = v; }
  bool useMipMap() const { return mip_; }
  void useMipMap(bool v) { mip_ = v; }
  int32_t antiAliasing() const { return aa_; }
  void antiAliasing(int32_t v) { aa_ = v < 1 ? 1 : v; }

  // Makes the pixels (clear); true when they exist afterwards. A texture of no size holds none.
  bool Create();
  // Drops the pixels; the object stays and can be created again.
  void Release();
  bool IsCreated() const { return created_; }
  // Creates the pixels when they do not exist yet (drawing into a texture does this).
  void EnsureCreated();
  // Hints kept for callers; nothing to do headless.
  void DiscardContents() {}
  void MarkRestoreExpected() {}

  // RGBA8, bottom row first; width * height * 4 bytes while created, else empty.
  PixelBuffer& pixels() { return pixels_; }
  const PixelBuffer& pixels() const { return pixels_; }
  // Changes made by a camera or a blit since creation (tests and the screen copy read it).
  uint64_t writeCount() const { return writes_; }
  void MarkWritten() { ++writes_; }

  static RenderTexture* active();
  // Null makes the screen the active target. The texture is kept weakly.
  static void active(RenderTexture* rt);

  static std::shared_ptr<RenderTexture> GetTemporary(int32_t width, int32_t height, int32_t depthBuffer = 0,
                                                     RenderTextureFormat format = RenderTextureFormat::Default);
  // Hands a temporary back to the pool; anything else (null, not a temporary, already handed
  // back) is ignored.
  static void ReleaseTemporary(RenderTexture* rt);
  static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& rt) { ReleaseTemporary(rt.get()); }
  static int32_t temporariesInUse();
  // Temporaries kept free in the pool.
  static int32_t temporariesFree();
  // Drops free temporaries that have not been used for some frames; the render stage calls it
  // once a frame.
  static void SweepTemporaries();
  // Drops every pooled temporary and clears `active` (player shutdown, tests).
  static void ResetPool();

 protected:
  void OnObjectDestroyed() override;

 private:
  friend struct RenderTexturePool;
  bool created_ = false;
  bool temporary_ = false;
  bool inUse_ = false;
  bool pot_ = false;
  bool mip_ = false;
  int32_t aa_ = 1;
  int32_t depth_ = 0;
  int64_t lastUsedFrame_ = 0;
  uint64_t writes_ = 0;
  RenderTextureFormat format_ = RenderTextureFormat::ARGB32;
  PixelBuffer pixels_;
};

}  // namespace engine
