#pragma once
// The game server's time between two time reports of the server. The scripts set it from a
// server message and read it back; between two settings a background thread adds 100 ms every
// 100 ms of clock time. The thread waits on the engine clock, so under the virtual clock it
// advances only when time does.
//
// Steps are counted from the first setting: the n-th step comes once n x 100 ms
// have passed, so a late wake-up adds its missed steps at once instead of letting the value
// fall behind.
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

class AppClock {
 public:
  static constexpr int32_t kStepMs = 100;

  // Creates the clock once (not running); a second call does nothing.
  static void Initilize();
  // Sets the server time; the first setting also starts the clock thread. Ignored while there
  // is no clock (before Initilize or after Release).
  static void InitilizeServerTime(int64_t timeMs);
  // The server time; 0 while there is no clock.
  static int64_t GetTime();
  // Stops the clock thread and drops the clock.
  static void Release();
  // The clock, or null.
  static AppClock* Instance();

  AppClock();
  ~AppClock();
  AppClock(const AppClock&) = delete;
  AppClock& operator=(const AppClock&) = delete;

  // The same as InitilizeServerTime, on this clock.
  void setServerTime(int64_t timeMs);
  int64_t serverTime() const { return serverTime_.load(std::memory_order_acquire); }
  bool running() const { return running_.load(std::memory_order_acquire); }
  int32_t step() const { return step_; }
  // Steps the thread has added since it started.
  int64_t stepsAdded() const { return steps_.load(std::memory_order_acquire); }

 private:
  void Run(std::stop_token stop, int64_t startNs);
  void Stop();

  std::atomic<int64_t> serverTime_{0};
  std::atomic<bool> running_{false};
  std::atomic<int64_t> steps_{0};
  int32_t step_ = kStepMs;
  std::jthread thread_;
};
