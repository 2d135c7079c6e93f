#include "core/AppClock.h"

#include "platform/engine/Clock.h"

namespace {
// Set and read on the main thread only; the clock thread never touches it.
std::unique_ptr<AppClock> g_clock;
}  // namespace

void AppClock::Initilize() {
  if (!g_clock) g_clock = std::make_unique<AppClock>();
}

void AppClock::InitilizeServerTime(int64_t timeMs) {
  if (g_clock) g_clock->setServerTime(timeMs);
}

int64_t AppClock::GetTime() { return g_clock ? g_clock->serverTime() : 0; }

void AppClock::Release() {
  if (!g_clock) return;
  g_clock->Stop();
  g_clock.reset();
}

AppClock* AppClock::Instance() { return g_clock.get(); }

AppClock::AppClock() = default;

AppClock::~AppClock() { Stop(); }

void AppClock::setServerTime(int64_t timeMs) {
  // One atomic store: a step the thread adds right after lands on the new value.
  serverTime_.store(timeMs, std::memory_order_release);
  if (!running_.exchange(true, std::memory_order_acq_rel)) {
    // Steps count from the setting itself, not from whenever the new thread gets going.
    const int64_t startNs = engine::Clock::Instance().NowMs() * 1000000;
    thread_ = std::jthread([this, startNs](std::stop_token stop) { Run(std::move(stop), startNs); });
  }
}

void AppClock::Stop() {
  running_.store(false, std::memory_order_release);
  if (thread_.joinable()) {
    thread_.request_stop();
    engine::Clock::Instance().Notify();
    thread_.join();
  }
}

void AppClock::Run(std::stop_token stop, int64_t startNs) {
  engine::Clock& clock = engine::Clock::Instance();
  // Deadlines in whole nanoseconds, converted the way the clock converts its own reading, so
  // a virtual advance of exactly one step always reaches the deadline.
  int64_t n = 0;
  while (running_.load(std::memory_order_acquire)) {
    const int64_t targetNs = startNs + (n + 1) * static_cast<int64_t>(step_) * 1000000;
    if (!clock.WaitUntil(static_cast<double>(targetNs) / 1e9, stop)) break;
    if (!running_.load(std::memory_order_acquire)) break;
    serverTime_.fetch_add(step_, std::memory_order_acq_rel);
    ++n;
    steps_.store(n, std::memory_order_release);
  }
}
