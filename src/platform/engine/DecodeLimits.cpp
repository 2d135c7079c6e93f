/*
 * Holds one process-wide set of bounds behind a mutex and checks image sizes against it. Readers
 * get a copy, so one check sees a consistent set even while another thread replaces it.
 */
#include "platform/engine/DecodeLimits.h"

#include <mutex>

namespace engine {

namespace {
std::mutex& LimitsMutex() {
  static std::mutex m;
  return m;
}
DecodeLimits& Current() {
  static DecodeLimits limits;
  return limits;
}
}  // namespace

DecodeLimits DecodeLimits::Get() {
  std::lock_guard<std::mutex> lock(LimitsMutex());
  return Current();
}

void DecodeLimits::Set(const DecodeLimits& limits) {
  std::lock_guard<std::mutex> lock(LimitsMutex());
  Current() = limits;
}

void DecodeLimits::Reset() { Set(DecodeLimits{}); }

std::string DecodeLimits::ImageSizeError(int64_t width, int64_t height) {
  const DecodeLimits limits = Get();
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width < 0 || height < 0) return "image " + size + " has a negative side";
  if (width > limits.maxImageSide || height > limits.maxImageSide)
    return "image " + size + " is wider or taller than " + std::to_string(limits.maxImageSide) + " pixels";
  // The side checks come first, so both factors fit in 32 bits and the product cannot overflow.
  // With the defaults 16384 x 4096 just passes and 16384 x 4097 is refused.
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > limits.maxImagePixels)
    return "image " + size + " has more than " + std::to_string(limits.maxImagePixels) + " pixels";
  return {};
}

}  // namespace engine
