#pragma once
// The one clock behind all engine time: frame time, time since start-up and the device's local
// wall clock. Virtual (the default, for tests): time moves only when the player steps a frame
// or a test advances it. Real: the steady clock and the system's wall clock.
//
// Worker threads that wait for time wait on the clock (WaitFor, WaitUntil), so under the
// virtual clock a test advances time instead of sleeping; every advance wakes them.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>

namespace engine {

enum class ClockMode { Virtual, Real };

class Clock {
 public:
  using Predicate = std::function<bool()>;

  static Clock& Instance();

  ClockMode mode() const { return mode_.load(); }
  bool isVirtual() const { return mode() == ClockMode::Virtual; }
  // Switching mode restarts the time since start-up at 0.
  void SetMode(ClockMode mode);

  // Seconds since start-up.
  double Now() const;
  int64_t NowMs() const;

  // Virtual mode: moves time (and the wall clock with it) forward and wakes every waiter.
  // Real mode: only wakes the waiters.
  void AdvanceTime(double seconds);
  void AdvanceTimeMs(int64_t ms) { AdvanceTime(static_cast<double>(ms) / 1000.0); }

  // The device's local wall clock: milliseconds since 1970-01-01 00:00 in local time, i.e. the
  // UTC time plus the UTC offset.
  int64_t LocalWallClockMs() const;
  int64_t UtcWallClockMs() const;
  int64_t UtcOffsetMs() const;
  // Sets the local wall clock (and the offset to UTC); time since start-up is untouched.
  void SetWallClock(int64_t localMs, int64_t utcOffsetMs);
  void SetUtcOffsetMs(int64_t utcOffsetMs);
  // Moves only the wall clock (a device clock change), and wakes waiters.
  void AdvanceWallClock(int64_t ms);

  // Blocks until `ms` milliseconds of clock time have passed, `stop` is requested, or `until`
  // (when given) holds. Returns true when the time passed or the predicate held, false when
  // stopped. The predicate is re-checked on every advance and every Notify().
  bool WaitFor(int64_t ms, std::stop_token stop = {}, const Predicate& until = {});
  // Blocks until Now() reaches `seconds`; otherwise like WaitFor.
  bool WaitUntil(double seconds, std::stop_token stop = {}, const Predicate& until = {});
  // Wakes waiters so that they re-check their predicates.
  void Notify();

  // Virtual mode at time 0 with the default wall clock (2024-01-01 12:00 local, UTC+8).
  void Reset();

 private:
  Clock();
  int64_t NowNs() const;

  std::atomic<ClockMode> mode_{ClockMode::Virtual};
  std::atomic<int64_t> virtualNs_{0};
  std::atomic<int64_t> realStartNs_{0};
  std::atomic<int64_t> wallOffsetMs_{0};  // local wall clock = base + offset
  std::atomic<int64_t> utcOffsetMs_{0};
  mutable std::mutex mutex_;
  std::condition_variable_any cv_;
  uint64_t generation_ = 0;  // bumped on every advance or notify, under mutex_
  // Threads inside WaitUntil. Each counts itself (under mutex_) before it reads the time, and
  // an advance stores the time before it reads the count: so either the waiter sees the new
  // time or the advance sees the waiter and wakes it. Without waiters an advance takes no lock.
  std::atomic<int32_t> waiters_{0};
};

}  // namespace engine
