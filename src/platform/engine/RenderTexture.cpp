/*
 * Manages the pixel storage of render textures and a shared pool of temporaries. A texture starts
 * as a mere description; Create allocates the pixels, and Release or destruction frees them. The
 * pool owns a reference to each temporary whether handed out or free, and the in-use flag tells
 * the two apart. Frame numbers stamped on taking and returning let SweepTemporaries drop the idle
 * ones.
 */
#include "platform/engine/RenderTexture.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/DecodeLimits.h"
#include "platform/engine/Handle.h"
#include "platform/engine/World.h"

namespace engine {

namespace {
// Free temporaries unused for this many frames are dropped.
constexpr int64_t kTemporaryKeepFrames = 15;

// Rounds up to a supported depth: 17 gives 24, and anything above 24 gives 32. The pool compares
// these rounded values, so requests for 17 and 24 share textures.
int32_t NormalDepth(int32_t bits) {
  if (bits <= 0) return 0;
  if (bits <= 16) return 16;
  if (bits <= 24) return 24;
  return 32;
}

Handle<RenderTexture>& Active() {
  static Handle<RenderTexture> h;
  return h;
}
}  // namespace

struct RenderTexturePool {
  std::vector<std::shared_ptr<RenderTexture>> all;
  static RenderTexturePool& Get() {
    static RenderTexturePool p;
    return p;
  }
};

RenderTexture::RenderTexture(int32_t width, int32_t height, int32_t depth, RenderTextureFormat format, std::string name)
    : depth_(NormalDepth(depth)), format_(format) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  this->name(std::move(name));
}

RenderTexture::~RenderTexture() = default;

void RenderTexture::OnObjectDestroyed() {
  // Shared owners can outlive the destroy call, so the pixel memory is given up here and not left
  // to the destructor.
  pixels_ = PixelBuffer();
  created_ = false;
}

void RenderTexture::width(int32_t w) {
  if (w == width_) return;
  if (created_) {
    Debug::LogError("Setting the width of already created render texture is not supported!");
    return;
  }
  width_ = std::max(0, w);
}

void RenderTexture::height(int32_t h) {
  if (h == height_) return;
  if (created_) {
    Debug::LogError("Setting the height of already created render texture is not supported!");
    return;
  }
  height_ = std::max(0, h);
}

void RenderTexture::depth(int32_t bits) { depth_ = NormalDepth(bits); }

void RenderTexture::format(RenderTextureFormat f) {
  if (f == format_) return;
  if (created_) {
    Debug::LogError("Setting the format of already created render texture is not supported!");
    return;
  }
  format_ = f;
}

bool RenderTexture::Create() {
  if (destroyed()) return false;
  // A repeated call keeps the pixels as they are; only a fresh allocation is zeroed.
  if (created_) return true;
  if (width_ <= 0 || height_ <= 0) return false;
  if (std::string why = DecodeLimits::ImageSizeError(width_, height_); !why.empty()) {
    Debug::LogError("RenderTexture.Create: " + why);
    return false;
  }
  // Four bytes per pixel whatever the format, so 256 by 256 takes 262144 bytes.
  pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
  created_ = true;
  return true;
}

void RenderTexture::Release() {
  pixels_ = PixelBuffer();
  created_ = false;
}

void RenderTexture::EnsureCreated() {
  if (!created_) Create();
}

RenderTexture* RenderTexture::active() { return Active().get(); }
void RenderTexture::active(RenderTexture* rt) { Active() = rt; }

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int32_t width, int32_t height, int32_t depthBuffer,
                                                           RenderTextureFormat format) {
  if (format == RenderTextureFormat::Default) format = RenderTextureFormat::ARGB32;
  depthBuffer = NormalDepth(depthBuffer);
  width = std::max(1, width);
  height = std::max(1, height);
  if (std::string why = DecodeLimits::ImageSizeError(width, height); !why.empty())
    throw std::length_error("RenderTexture.GetTemporary: " + why);
  auto& pool = RenderTexturePool::Get();
  for (auto& rt : pool.all) {
    // Only an exact match is reused, and it keeps the pixels of its last use, while a new texture
    // starts clear. Callers must not count on either content.
    if (!rt->inUse_ && !rt->destroyed() && rt->width_ == width && rt->height_ == height && rt->depth_ == depthBuffer &&
        rt->format_ == format) {
      rt->inUse_ = true;
      rt->lastUsedFrame_ = detail::FrameCounter();
      rt->EnsureCreated();
      return rt;
    }
  }
  auto rt = std::make_shared<RenderTexture>(width, height, depthBuffer, format, "TempBuffer");
  rt->temporary_ = true;
  rt->inUse_ = true;
  rt->lastUsedFrame_ = detail::FrameCounter();
  rt->Create();
  pool.all.push_back(rt);
  return rt;
}

void RenderTexture::ReleaseTemporary(RenderTexture* rt) {
  if (rt == nullptr || !rt->temporary_ || !rt->inUse_) return;
  rt->inUse_ = false;
  rt->lastUsedFrame_ = detail::FrameCounter();
  // A returned texture may soon go to another caller, so it must not stay the active target.
  if (Active().get() == rt) Active() = nullptr;
}

int32_t RenderTexture::temporariesInUse() {
  int32_t n = 0;
  for (auto& rt : RenderTexturePool::Get().all) n += rt->inUse_ ? 1 : 0;
  return n;
}

int32_t RenderTexture::temporariesFree() {
  return static_cast<int32_t>(RenderTexturePool::Get().all.size()) - temporariesInUse();
}

void RenderTexture::SweepTemporaries() {
  const int64_t now = detail::FrameCounter();
  std::erase_if(RenderTexturePool::Get().all, [now](const std::shared_ptr<RenderTexture>& rt) {
    // A temporary returned in frame 100 survives the sweep of frame 115 and goes in that of frame
    // 116, when the difference of 16 exceeds 15. Destroyed ones go at once, even while handed out.
    return rt->destroyed() || (!rt->inUse_ && now - rt->lastUsedFrame_ > kTemporaryKeepFrames);
  });
}

void RenderTexture::ResetPool() {
  // Temporaries still held by callers live on through their own references, but the pool no longer
  // counts them or hands them out again.
  RenderTexturePool::Get().all.clear();
  Active() = nullptr;
}

}  // namespace engine
