/*
 * Provides elapsed time and wall-clock time in two modes: virtual time stands still until
 * AdvanceTime adds to it, real time follows the steady clock. Waiting threads sleep on one
 * condition variable and recheck when generation_ changes, so code that alters the clock bumps
 * generation_ under the mutex and then notifies.
 */
#include "platform/engine/Clock.h"

#include <chrono>
#include <ctime>

namespace engine {
namespace {
constexpr int64_t kDefaultLocalWallMs = 1704110400000;  // 2024-01-01 12:00:00 on the local clock
constexpr int64_t kDefaultUtcOffsetMs = 8 * 3600 * 1000;

int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
int64_t SystemUtcMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}
int64_t SystemUtcOffsetMs() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<int64_t>(local.tm_gmtoff) * 1000;
}
}  // namespace

Clock& Clock::Instance() {
  static Clock* clock = new Clock();  // worker threads may still wait on it during exit
  return *clock;
}

Clock::Clock() { Reset(); }

void Clock::SetMode(ClockMode mode) {
  if (mode == ClockMode::Virtual) {
    // Entering virtual mode also discards the elapsed time, wall clock and UTC offset set before.
    Reset();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    realStartNs_ = SteadyNs();
    utcOffsetMs_ = SystemUtcOffsetMs();
    wallOffsetMs_ = 0;  // adjustment of the system's wall clock
    mode_ = ClockMode::Real;
    ++generation_;
  }
  cv_.notify_all();
}

int64_t Clock::NowNs() const {
  if (mode() == ClockMode::Virtual) return virtualNs_.load(std::memory_order_acquire);
  return SteadyNs() - realStartNs_.load(std::memory_order_relaxed);
}

double Clock::Now() const { return static_cast<double>(NowNs()) / 1e9; }
int64_t Clock::NowMs() const { return NowNs() / 1000000; }

void Clock::AdvanceTime(double seconds) {
  if (mode() == ClockMode::Virtual && seconds > 0.0) {
    // Adding 0.5 rounds to the nearest nanosecond, as a product falling just below a whole number
    // would otherwise lose one.
    virtualNs_.fetch_add(static_cast<int64_t>(seconds * 1e9 + 0.5), std::memory_order_seq_cst);
  }
  // The time is added before the count is read, while a waiter raises the count before reading the
  // time, so at least one side sees the other and no wake-up is lost.
  if (waiters_.load(std::memory_order_seq_cst) == 0) return;  // nobody to wake (see waiters_)
  {
    std::lock_guard lock(mutex_);
    ++generation_;
  }
  cv_.notify_all();
}

int64_t Clock::LocalWallClockMs() const {
  // wallOffsetMs_ is the local reading at virtual time zero here, but a correction to the system
  // clock in real mode.
  if (mode() == ClockMode::Virtual) return wallOffsetMs_.load() + NowMs();
  return SystemUtcMs() + utcOffsetMs_.load() + wallOffsetMs_.load();
}

int64_t Clock::UtcWallClockMs() const { return LocalWallClockMs() - utcOffsetMs_.load(); }
int64_t Clock::UtcOffsetMs() const { return utcOffsetMs_.load(); }

void Clock::SetWallClock(int64_t localMs, int64_t utcOffsetMs) {
  {
    std::lock_guard lock(mutex_);
    utcOffsetMs_ = utcOffsetMs;
    if (mode() == ClockMode::Virtual) {
      // Subtracts the elapsed time so the reading starts at localMs: 1000000 set at 5000 ms stores
      // 995000.
      wallOffsetMs_ = localMs - NowMs();
    } else {
      wallOffsetMs_ = localMs - (SystemUtcMs() + utcOffsetMs);
    }
    ++generation_;
  }
  cv_.notify_all();
}

void Clock::SetUtcOffsetMs(int64_t utcOffsetMs) {
  // The UTC time stays; the local reading moves with the offset.
  int64_t utc = UtcWallClockMs();
  // utc has to be taken first, since this call overwrites the offset it was derived from.
  SetWallClock(utc + utcOffsetMs, utcOffsetMs);
}

void Clock::AdvanceWallClock(int64_t ms) {
  {
    std::lock_guard lock(mutex_);
    wallOffsetMs_.fetch_add(ms);
    ++generation_;
  }
  cv_.notify_all();
}

void Clock::Notify() {
  {
    std::lock_guard lock(mutex_);
    ++generation_;
  }
  cv_.notify_all();
}

bool Clock::WaitFor(int64_t ms, std::stop_token stop, const Predicate& until) {
  return WaitUntil(Now() + static_cast<double>(ms) / 1000.0, std::move(stop), until);
}

// Returns false only for a stop request, which is checked first; true means the predicate held or
// the time came. The predicate runs with mutex_ held.
bool Clock::WaitUntil(double seconds, std::stop_token stop, const Predicate& until) {
  std::unique_lock lock(mutex_);
  waiters_.fetch_add(1, std::memory_order_seq_cst);
  // Declared after the lock, so the count drops on every exit while the mutex is still held.
  struct Leave {
    std::atomic<int32_t>& count;
    ~Leave() { count.fetch_sub(1, std::memory_order_seq_cst); }
  } leave{waiters_};
  // Orders the count before the reads of the time below (see waiters_).
  std::atomic_thread_fence(std::memory_order_seq_cst);
  for (;;) {
    if (stop.stop_requested()) return false;
    if (until && until()) return true;
    if (Now() >= seconds) return true;
    uint64_t seen = generation_;
    auto changed = [&] { return generation_ != seen; };
    if (mode() == ClockMode::Virtual) {
      // No deadline is possible here, since virtual time moves only through calls that notify.
      cv_.wait(lock, stop, changed);
    } else {
      // Turns seconds since the real start into a steady-clock instant; after a timeout the loop
      // rechecks everything.
      auto deadline = std::chrono::steady_clock::time_point(
          std::chrono::nanoseconds(realStartNs_.load() + static_cast<int64_t>(seconds * 1e9)));
      cv_.wait_until(lock, stop, deadline, changed);
    }
  }
}

void Clock::Reset() {
  {
    std::lock_guard lock(mutex_);
    mode_ = ClockMode::Virtual;
    virtualNs_ = 0;
    realStartNs_ = SteadyNs();
    wallOffsetMs_ = kDefaultLocalWallMs;
    utcOffsetMs_ = kDefaultUtcOffsetMs;
    ++generation_;
  }
  cv_.notify_all();
}

}  // namespace engine
