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

}  // namespace engine
