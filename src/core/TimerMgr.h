#pragma once
// The timer service: deadlines, countdowns, periodic handlers on a millisecond, second or
// minute beat, and per-frame handlers called in turn within a time budget. Everything runs on
// the main thread from the component on "_kivtimer"; only the id counter is shared between
// threads.
//
// The service's clock (GetNowTime) is the device's local wall clock in milliseconds counted
// from 1970-01-01 08:00 local time, so it follows the device clock: moving the device time
// forward makes deadlines fall due early. The asset cache, the pools and the loader read the
// same clock.
//
// Handlers are kiv::Delegate values. A handler keeps alive what it calls into, and it is called
// even when the object that registered it has been destroyed since.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/Delegate.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

namespace KivTimer {

// Called with the timer id when a deadline passes.
using CompleteHandler = kiv::Delegate<void(int32_t id)>;
// Called with the timer id and the time left to the timer's deadline in the unit of its beat
// (0 without a deadline).
using EveryHandler = kiv::Delegate<void(int32_t id, int32_t time)>;
// Called with the frame's duration in seconds.
using FixFrameHandle = kiv::Delegate<void(float deltaTime)>;

class TimerUtils {
 public:
  // The clock origin, 1970-01-01 08:00:00 local, as an offset from 1970-01-01 00:00 local.
  static constexpr int64_t kOriginOffsetMs = 8LL * 3600 * 1000;

  // The next id of the one counter shared by both pools: 1, 2, 3, ... from any thread.
  static int32_t NextId();
  // Milliseconds from the clock origin to the device's local date and time now.
  static double GetNowTime();
  // The reading GetNowTime last returned.
  static double LastTime();
  // Milliseconds from the clock origin to a local date and time.
  static double GetTime(std::chrono::local_time<std::chrono::milliseconds> when);
  static double GetTime(int32_t year, int32_t month, int32_t day, int32_t hour = 0, int32_t minute = 0,
                        int32_t second = 0, int32_t millisecond = 0);
};

// One periodic registration. `maxTime` and `curTime` are in the unit of its beat.
struct EveryHandleData {
  EveryHandler handler;
  int32_t maxTime = 0;
  float curTime = 0.0f;

  // Adds the elapsed time; once `curTime` reaches `maxTime` calls the handler and starts over
  // at 0 (the overshoot is dropped).
  void Call(int32_t id, int32_t time, float elapsed);
};

namespace detail {

// Entries kept in id order (ids only grow, so adding appends). While a check walks a table,
// removals only mark entries; the table is compacted when the walk ends, so an entry's handler
// stays where it is while it runs.
template <class E>
class IdTable {
 public:
  std::vector<E>& entries() { return v_; }
  const std::vector<E>& entries() const { return v_; }
  int32_t live() const { return live_; }
  bool empty() const { return live_ == 0; }

  void Add(E e);
  E* Find(int32_t id);
  bool Remove(int32_t id);
  void Clear();
  void BeginWalk() { ++walking_; }
  void EndWalk() {
    if (--walking_ == 0 && dirty_) Compact();
  }

 private:
  void Compact();
  std::vector<E> v_;
  int32_t live_ = 0;
  int32_t walking_ = 0;
  bool dirty_ = false;
};

struct DeadlineEntry {
  int32_t id = 0;
  bool removed = false;
  double deadline = 0;
  CompleteHandler handler;
};

struct BeatEntry {
  int32_t id = 0;
  bool removed = false;
  bool hasDeadline = false;
  double deadline = 0;  // of the countdown this entry accompanies
  EveryHandleData data;
};

}  // namespace detail

enum class Beat { MillSecond, Second, Minute };

// Deadlines and periodic handlers.
class NormalTimerPool {
 public:
  explicit NormalTimerPool(double now);

  void AddDeadline(int32_t id, double deadline, CompleteHandler handler);
  // A periodic handler on a beat; `deadline` when it accompanies a countdown.
  void AddEvery(Beat beat, int32_t id, EveryHandler handler, int32_t maxTime, const double* deadline = nullptr);
  // Removes the id from the completions, the deadlines and the three beats.
  void Remove(int32_t id);
  void Clear();

  // One check at clock reading t: completions, second beat, millisecond beat, minute beat.
  void Check(double t);

  bool HasDeadline(int32_t id);
  bool HasEvery(Beat beat, int32_t id);
  int32_t DeadlineCount() const { return deadlines_.live(); }
  int32_t EveryCount(Beat beat) const { return table(beat).live(); }
  double lastSecondCheck() const { return lastSecond_; }
  double lastMillSecondCheck() const { return lastMill_; }
  double lastMinuteCheck() const { return lastMinute_; }

 private:
  using Table = detail::IdTable<detail::BeatEntry>;
  Table& table(Beat beat) { return beat == Beat::Second ? second_ : beat == Beat::MillSecond ? mill_ : minute_; }
  const Table& table(Beat beat) const {
    return beat == Beat::Second ? second_ : beat == Beat::MillSecond ? mill_ : minute_;
  }
  double& lastCheck(Beat beat) {
    return beat == Beat::Second ? lastSecond_ : beat == Beat::MillSecond ? lastMill_ : lastMinute_;
  }
  void CheckComplete(double t);
  void RunBeat(Table& table, double t, double elapsed, int32_t unitMs);

  double lastSecond_, lastMill_, lastMinute_;
  detail::IdTable<detail::DeadlineEntry> deadlines_;
  Table second_, mill_, minute_;
  std::vector<int32_t> removal_;  // reused by every completion check
};

// Per-frame handlers, called in round-robin order within a time budget per frame.
class FrameTimerPool {
 public:
  float Fps() const { return fps_; }
  // Ignored for 0 or less and for the current value; otherwise also sets the budget.
  void Fps(float value);
  int32_t TimePreFrame() const { return timePreFrame_; }

  // The handlers in calling order (the head is called next).
  std::vector<FixFrameHandle> HandleList() const;
  // Id to handler, in registration order.
  const std::vector<std::pair<int32_t, FixFrameHandle>>& IndexDict() const { return index_; }
  int32_t Count() const { return static_cast<int32_t>(list_.size()); }

  void Add(int32_t id, FixFrameHandle handler);
  void Remove(const FixFrameHandle& handler);
  void Remove(int32_t id);
  void Clear();

  // Calls up to one turn per handler while the clock stays within the budget.
  void Check(float deltaTime);

 private:
  void RemoveFromList(const FixFrameHandle& handler);

  float fps_ = 60.0f;
  int32_t timePreFrame_ = 16;
  std::vector<FixFrameHandle> list_;  // a ring: the logical head is list_[head_]
  size_t head_ = 0;
  std::vector<std::pair<int32_t, FixFrameHandle>> index_;
};

class TimerMgr : public engine::Behaviour {
 public:
  static constexpr const char* Tag = "_kivtimer";

  // id, or -1 without a completion handler. `every` (optional) runs on the second beat with
  // period 1, reporting the whole seconds left.
  static int32_t SetDeadLine(double deadline, CompleteHandler complete, EveryHandler every = nullptr);
  static int32_t SetCountDown(double seconds, CompleteHandler complete, EveryHandler every = nullptr);
  // `every` runs on the millisecond beat every `step` seconds, reporting the milliseconds left.
  static int32_t SetCountDownbyStep(double seconds, double step, CompleteHandler complete,
                                    EveryHandler every = nullptr);
  // id, or -1 without a handler.
  static int32_t SetEveryMillSecond(EveryHandler handler, int32_t t);
  static int32_t SetEverySecond(EveryHandler handler, int32_t t);
  static int32_t SetEveryMinute(EveryHandler handler, int32_t t);
  // Always an id; a registration without a handler does nothing on its turns.
  static int32_t SetFixTimer(FixFrameHandle handler);
  // Ignored for ids of 0 or less and while the service has no live component.
  static void Remove(int32_t id);
  static void RemoveFixTimer(const FixFrameHandle& handler);

  static double GetNowTime() { return TimerUtils::GetNowTime(); }
  static double GetTime(std::chrono::local_time<std::chrono::milliseconds> when) { return TimerUtils::GetTime(when); }

  // The live component, created when missing (also after the previous one was destroyed);
  // null once quit has begun and the service is gone, and the Set* calls then answer -1.
  static TimerMgr* Instance();
  static void Initilize();
  // Destroys the component's object now; every registration ends with it.
  static void Release();
  // The live component or null; never creates one.
  static TimerMgr* Current();

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  NormalTimerPool& normalPool() { return normal_; }
  FrameTimerPool& framePool() { return frame_; }

 private:
  void MeasureFrameRate();

  NormalTimerPool normal_{TimerUtils::GetNowTime()};
  FrameTimerPool frame_;
  float frameCount_ = 0.0f;
  float lastMeasure_ = 0.0f;
  float curTime_ = 0.0f;
  static constexpr float kMeasureInterval = 1.0f;
};

}  // namespace KivTimer
