/*
 * Simulates picking an image and loads image files from disk. A pick request is recorded, then
 * answered with the configured permission, and the configured path goes to the callback through
 * the message queue only if permission was granted. Loading is separate and synchronous: it reads
 * the file, decodes it and shrinks it when a size limit asks for that. The mutex covers the
 * settings and request records, not file reading or decoding.
 */
#include "platform/sdk/NativeGallery.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "platform/engine/NativeMessages.h"

namespace sdk {
namespace {

struct State {
  std::mutex mutex;
  Permission permission = Permission::Granted;
  std::optional<std::string> pick;
  bool onWorker = false;
  std::vector<NativeGallery::PickRequest> picks;
  std::vector<NativeGallery::LoadRequest> loads;
};

State& S() {
  static State s;
  return s;
}

// Nearest-pixel scale of the whole texture to the new size.
std::shared_ptr<engine::Texture2D> Scaled(const engine::Texture2D& src, int32_t w, int32_t h) {
  // Four bytes are kept for each pixel, so both buffers are indexed by pixel number times 4.
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
  const auto& in = src.rawData();
  for (int32_t y = 0; y < h; ++y) {
    // Multiplying before dividing keeps the fraction, and 64 bits keep the product from
    // overflowing. With 5 source rows and h = 2, y = 1 gives 1 * 5 / 2 = row 2. As y stays below
    // h, the result stays below the source height.
    const int32_t sy = static_cast<int32_t>(static_cast<int64_t>(y) * src.height() / h);
    for (int32_t x = 0; x < w; ++x) {
      const int32_t sx = static_cast<int32_t>(static_cast<int64_t>(x) * src.width() / w);
      const size_t from = (static_cast<size_t>(sy) * src.width() + sx) * 4;
      std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(from), 4,
                  out.begin() + (static_cast<std::ptrdiff_t>(y) * w + x) * 4);
    }
  }
  auto tex = std::make_shared<engine::Texture2D>(w, h, src.name());
  tex->SetRawData(std::move(out), w, h);
  return tex;
}

}  // namespace

Permission NativeGallery::GetImageFromGallery(MediaPickCallback callback, const std::string& title,
                                              const std::string& mime, int32_t maxSize) {
  Permission permission;
  std::optional<std::string> pick;
  bool onWorker;
  {
    std::lock_guard lock(S().mutex);
    // Recorded before the permission is looked at, so refused requests show up in Picks too.
    S().picks.push_back({title, mime, maxSize});
    permission = S().permission;
    pick = S().pick;
    onWorker = S().onWorker;
  }
  // ShouldAsk ends here just as Denied does: the caller gets the permission back and the callback
  // is not run.
  if (permission != Permission::Granted || !callback) return permission;
  // The pick is captured by value, so a later SetPick does not alter an answer already queued. A
  // cancel still reaches the callback, as nullopt.
  auto deliver = [callback = std::move(callback), pick = std::move(pick)] { callback(pick); };
  if (onWorker) {
    // Joined at once, so the answer is queued before the permission is returned, whichever thread
    // posts it.
    std::thread worker([deliver = std::move(deliver)]() mutable { engine::NativeMessages::Post(std::move(deliver)); });
    worker.join();
  } else {
    engine::NativeMessages::Post(std::move(deliver));
  }
  return permission;
}

std::shared_ptr<engine::Texture2D> NativeGallery::LoadImageAtPath(const std::string& path, int32_t maxSize,
                                                                  bool markTextureNonReadable, bool generateMipmaps) {
  {
    std::lock_guard lock(S().mutex);
    S().loads.push_back({path, maxSize, markTextureNonReadable, generateMipmaps});
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto tex = engine::Texture2D::Decode(path, bytes.data(), bytes.size());
  if (!tex) return nullptr;
  const int32_t longest = std::max(tex->width(), tex->height());
  // Images are only ever shrunk; one that already fits, or a limit of 0 or less, returns the
  // decoded texture itself.
  if (maxSize > 0 && longest > maxSize) {
    const double scale = static_cast<double>(maxSize) / longest;
    // One factor for both sides keeps the proportions: 4000 x 3000 with a limit of 1000 gives
    // 0.25, so 1000 x 750. The floor of 1 matters for thin images: 5000 x 2 with the same limit
    // would give a height of 0.4, cut to 0.
    const int32_t w = std::max(1, static_cast<int32_t>(tex->width() * scale));
    const int32_t h = std::max(1, static_cast<int32_t>(tex->height() * scale));
    return Scaled(*tex, w, h);
  }
  return tex;
}

void NativeGallery::Control::SetPermission(Permission p) {
  std::lock_guard lock(S().mutex);
  S().permission = p;
}
void NativeGallery::Control::SetPick(std::optional<std::string> path) {
  std::lock_guard lock(S().mutex);
  S().pick = std::move(path);
}
void NativeGallery::Control::SetPickOnWorkerThread(bool on) {
  std::lock_guard lock(S().mutex);
  S().onWorker = on;
}
std::vector<NativeGallery::PickRequest> NativeGallery::Control::Picks() {
  std::lock_guard lock(S().mutex);
  return S().picks;
}
std::vector<NativeGallery::LoadRequest> NativeGallery::Control::Loads() {
  std::lock_guard lock(S().mutex);
  return S().loads;
}
// Picks already posted to the queue are not recalled and still reach their callbacks.
void NativeGallery::Control::Reset() {
  std::lock_guard lock(S().mutex);
  S().permission = Permission::Granted;
  S().pick.reset();
  S().onWorker = false;
  S().picks.clear();
  S().loads.clear();
}

}  // namespace sdk
