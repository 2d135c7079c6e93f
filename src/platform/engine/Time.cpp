/*
 * Answers time queries from one shared TimeState and a separate atomic frame counter. The getters
 * narrow stored values to float, and the setters filter bad input before storing it. The realtime
 * pair bypasses the state and asks the Clock on each call, so it moves on within a frame.
 */
#include "platform/engine/Time.h"

#include <atomic>

#include "platform/engine/Clock.h"
#include "platform/engine/World.h"

namespace engine {

namespace detail {
// Built on the first call, so code running during static initialisation can already use it.
TimeState& Times() {
  static TimeState state;
  return state;
}
namespace {
// The release store pairs with the acquire load: a thread that sees a new frame number also sees
// what was written before it.
std::atomic<int64_t> g_frame{0};
}
int64_t FrameCounter() { return g_frame.load(std::memory_order_acquire); }
void SetFrameCounter(int64_t frame) { g_frame.store(frame, std::memory_order_release); }
}  // namespace detail

using detail::Times;

float Time::deltaTime() {
  auto& t = Times();
  return static_cast<float>(t.inFixedTimeStep ? t.fixedDeltaTime : t.deltaTime);
}
float Time::smoothDeltaTime() { return static_cast<float>(Times().smoothDeltaTime); }
float Time::unscaledDeltaTime() { return static_cast<float>(Times().unscaledDeltaTime); }
float Time::time() { return static_cast<float>(timeAsDouble()); }
double Time::timeAsDouble() {
  auto& t = Times();
  return t.inFixedTimeStep ? t.fixedTime : t.time;
}
float Time::unscaledTime() { return static_cast<float>(Times().unscaledTime); }
float Time::fixedTime() { return static_cast<float>(Times().fixedTime); }
float Time::realtimeSinceStartup() { return static_cast<float>(Clock::Instance().Now()); }
double Time::realtimeSinceStartupAsDouble() { return Clock::Instance().Now(); }
// Subtracts before narrowing, which keeps small differences accurate when game time is large.
float Time::timeSinceLevelLoad() { return static_cast<float>(Times().time - Times().levelLoadTime); }
int32_t Time::frameCount() { return static_cast<int32_t>(detail::FrameCounter()); }

float Time::fixedDeltaTime() { return static_cast<float>(Times().fixedDeltaTime); }
void Time::fixedDeltaTime(float seconds) {
  // NaN fails this comparison too, so it leaves the old step in place.
  if (seconds > 0.0f) Times().fixedDeltaTime = seconds;
}
float Time::maximumDeltaTime() { return static_cast<float>(Times().maximumDeltaTime); }
void Time::maximumDeltaTime(float seconds) {
  if (seconds > 0.0f) Times().maximumDeltaTime = seconds;
}
float Time::timeScale() { return static_cast<float>(Times().timeScale); }
void Time::timeScale(float scale) { Times().timeScale = scale < 0.0f ? 0.0 : scale; }
bool Time::inFixedTimeStep() { return Times().inFixedTimeStep; }

void Time::Reset() {
  Times() = detail::TimeState{};
  detail::SetFrameCounter(0);
}

}  // namespace engine
