/*
 * Timers are kept in two pools that a per-frame component drives. Registration takes an id from a
 * shared counter and stores the handler; Update then measures the frame rate, gives the frame
 * handlers their turns and checks the clock-driven timers. A countdown is a deadline entry plus an
 * optional beat entry under the same id, so completion or removal ends both. Handlers may add or
 * remove timers while they run, which is why tables are walked by index, removals during a walk
 * only mark entries, and handlers are called through copies.
 */
#include "core/TimerMgr.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "core/AppLifecycle.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace KivTimer {

namespace {

// Guards g_idCounter, which is the one piece of state here that needs a lock.
std::mutex g_idLock;
int32_t g_idCounter = 0;
// Stands alone and publishes no other data, so relaxed ordering is enough; a reader just gets some
// recent reading.
std::atomic<double> g_lastTime{0.0};

engine::Handle<TimerMgr> g_instance;

// Milliseconds left, cut toward zero to a 32-bit integer. Spans beyond the integer range
// (deadlines more than 24 days away) saturate instead of wrapping into a wrong sign.
int32_t CutToInt(double v) {
  // NaN has to be caught first: it fails both range comparisons below and would reach the cast,
  // where converting it is undefined.
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace

// ---- TimerUtils ----------------------------------------------------------------------------

int32_t TimerUtils::NextId() {
  std::lock_guard lock(g_idLock);
  // Incremented before it is returned, so the first id is 1. That leaves 0 and -1 free to mean no
  // timer, which Remove relies on.
  return ++g_idCounter;
}

double TimerUtils::GetNowTime() {
  double now = static_cast<double>(engine::Clock::Instance().LocalWallClockMs() - kOriginOffsetMs);
  g_lastTime.store(now, std::memory_order_relaxed);
  return now;
}

double TimerUtils::LastTime() { return g_lastTime.load(std::memory_order_relaxed); }

double TimerUtils::GetTime(std::chrono::local_time<std::chrono::milliseconds> when) {
  return static_cast<double>(when.time_since_epoch().count() - kOriginOffsetMs);
}

// The fields are summed as durations, so an hour of 25 runs into the next day. With the origin at
// 08:00, 1970-01-01 08:00 gives 0 and 1970-01-02 00:00 gives 16 hours, or 57600000.
double TimerUtils::GetTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                           int32_t millisecond) {
  using namespace std::chrono;
  local_days date{std::chrono::year(year) / static_cast<unsigned>(month) / static_cast<unsigned>(day)};
  auto when =
      local_time<milliseconds>(date) + hours(hour) + minutes(minute) + seconds(second) + milliseconds(millisecond);
  return GetTime(when);
}

// ---- EveryHandleData -----------------------------------------------------------------------

void EveryHandleData::Call(int32_t id, int32_t time, float elapsed) {
  curTime += elapsed;
  // A maxTime of 0 or less is reached on each beat. With maxTime 3 on the second beat, steps of
  // 1.0, 1.0 and 1.2 bring curTime to 3.2 and cause one call.
  if (curTime < static_cast<float>(maxTime)) return;
  // Start over before the call: the handler may remove this registration (and so this record)
  // while it runs. The call goes through a copy that keeps the handler alive.
  curTime = 0.0f;
  EveryHandler h = handler;
  if (!h) return;
  // An exception stops here and is logged, so one failing handler cannot end the walk over the
  // other entries.
  try {
    h(id, time);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("EveryHandleData Call error=") + e.what());
  } catch (...) {
    engine::Debug::LogError("EveryHandleData Call error=unknown exception");
  }
}

// ---- IdTable -------------------------------------------------------------------------------

namespace detail {

template <class E>
void IdTable<E>::Add(E e) {
  // Ids normally arrive in ascending order and go to the end. The other branch keeps the table
  // sorted when one does not, because Find and Remove use binary search.
  if (v_.empty() || v_.back().id < e.id) {
    v_.push_back(std::move(e));
  } else {
    auto it = std::lower_bound(v_.begin(), v_.end(), e.id, [](const E& a, int32_t id) { return a.id < id; });
    v_.insert(it, std::move(e));
  }
  ++live_;
}

// The pointer is good only until the table next changes, since entries live by value in a vector.
// An entry already marked removed counts as absent.
template <class E>
E* IdTable<E>::Find(int32_t id) {
  auto it = std::lower_bound(v_.begin(), v_.end(), id, [](const E& a, int32_t key) { return a.id < key; });
  if (it == v_.end() || it->id != id || it->removed) return nullptr;
  return &*it;
}

template <class E>
bool IdTable<E>::Remove(int32_t id) {
  auto it = std::lower_bound(v_.begin(), v_.end(), id, [](const E& a, int32_t key) { return a.id < key; });
  // A marked entry answers false, so removing the same id twice during a walk lowers live_ just
  // once.
  if (it == v_.end() || it->id != id || it->removed) return false;
  --live_;
  // Erasing now would shift later entries under the index of the running walk, so the entry is
  // marked and EndWalk drops it.
  if (walking_ > 0) {
    it->removed = true;
    dirty_ = true;
  } else {
    v_.erase(it);
  }
  return true;
}

template <class E>
void IdTable<E>::Clear() {
  // live_ falls to 0 at once even while marked entries remain in v_, so empty() and the counts are
  // right in the middle of a walk.
  live_ = 0;
  if (walking_ > 0) {
    for (auto& e : v_) e.removed = true;
    dirty_ = true;
  } else {
    v_.clear();
  }
}

template <class E>
void IdTable<E>::Compact() {
  // The order of the remaining entries is kept, which the binary searches depend on.
  std::erase_if(v_, [](const E& e) { return e.removed; });
  dirty_ = false;
}

// The member templates are defined in this source file, so each entry type used elsewhere needs
// its own instantiation here.
template class IdTable<DeadlineEntry>;
template class IdTable<BeatEntry>;

}  // namespace detail

// ---- NormalTimerPool -----------------------------------------------------------------------

NormalTimerPool::NormalTimerPool(double now) : lastSecond_(now), lastMill_(now), lastMinute_(now) {}

void NormalTimerPool::AddDeadline(int32_t id, double deadline, CompleteHandler handler) {
  detail::DeadlineEntry e;
  e.id = id;
  e.deadline = deadline;
  e.handler = std::move(handler);
  deadlines_.Add(std::move(e));
}

void NormalTimerPool::AddEvery(Beat beat, int32_t id, EveryHandler handler, int32_t maxTime, const double* deadline) {
  // An entry joining a running beat is credited with the whole of the current step. Added 600 ms
  // into a second, a handler with period 1 is first called about 400 ms later.
  Table& t = table(beat);
  // A beat that was idle starts counting from now; otherwise the entry joins the running beat.
  if (t.empty()) lastCheck(beat) = TimerUtils::GetNowTime();
  detail::BeatEntry e;
  e.id = id;
  if (deadline != nullptr) {
    e.hasDeadline = true;
    // The value is copied, so the caller may pass the address of a local.
    e.deadline = *deadline;
  }
  e.data.handler = std::move(handler);
  e.data.maxTime = maxTime;
  t.Add(std::move(e));
}

// An id can sit in the deadlines and in one beat at once, so all four tables are tried; a table
// without it ignores the call.
void NormalTimerPool::Remove(int32_t id) {
  deadlines_.Remove(id);
  mill_.Remove(id);
  second_.Remove(id);
  minute_.Remove(id);
}

void NormalTimerPool::Clear() {
  deadlines_.Clear();
  second_.Clear();
  mill_.Clear();
  minute_.Clear();
  removal_.clear();
}

bool NormalTimerPool::HasDeadline(int32_t id) { return deadlines_.Find(id) != nullptr; }
bool NormalTimerPool::HasEvery(Beat beat, int32_t id) { return table(beat).Find(id) != nullptr; }

void NormalTimerPool::Check(double t) {
  // Completions go first, so a countdown that ends in this check has lost its periodic entry
  // before the beats run and gets no tick after its completion.
  if (!deadlines_.empty()) CheckComplete(t);

  // A wall clock set back moves the last checks back with it, so the beats go on measuring
  // elapsed time from there instead of stalling until the clock catches up.
  if (t < lastSecond_) {
    lastSecond_ = t;
  } else if (t - lastSecond_ >= 1000.0 && !second_.empty()) {
    // The whole elapsed time is passed on as a fraction of the unit. After a 2500 ms gap each
    // entry receives 2.5 seconds in a single step, not two steps with a remainder.
    RunBeat(second_, t, (t - lastSecond_) / 1000.0, 1000);
    lastSecond_ = t;
  }

  if (t < lastMill_) {
    lastMill_ = t;
  } else if (!mill_.empty()) {
    // This beat has no threshold: it runs on each check, with the milliseconds since the previous
    // one as the step.
    RunBeat(mill_, t, t - lastMill_, 1);
    lastMill_ = t;
  }

  if (t < lastMinute_) {
    lastMinute_ = t;
  } else if (t - lastMinute_ >= 60000.0) {
    if (!minute_.empty()) RunBeat(minute_, t, (t - lastMinute_) / 60000.0, 60000);
    // Moves on even when the table is empty. The second beat does not, but AddEvery resets the
    // reading of an idle beat either way.
    lastMinute_ = t;
  }
}

void NormalTimerPool::CheckComplete(double t) {
  auto& v = deadlines_.entries();
  const size_t n = v.size();  // entries added by handlers during this check wait for the next
  deadlines_.BeginWalk();
  for (size_t i = 0; i < n && i < v.size(); ++i) {
    // The comparison is strict: a deadline equal to t waits for a later check. Entries are indexed
    // afresh each turn because a handler that adds a timer can reallocate the vector.
    if (v[i].removed || !(t > v[i].deadline)) continue;
    const int32_t id = v[i].id;
    CompleteHandler h = v[i].handler;  // keeps the handler alive through its own removal
    try {
      if (h) h(id);
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("CheckComplete error=") + e.what());
    } catch (...) {
      engine::Debug::LogError("CheckComplete error=unknown exception");
    }
    // Queued whether the handler returned or threw, so a deadline fires once and is not retried.
    removal_.push_back(id);
  }
  // A fired timer leaves every map, so a countdown's periodic companion goes with it. The
  // tables are walked while the ids go so that each is compacted once.
  second_.BeginWalk();
  mill_.BeginWalk();
  minute_.BeginWalk();
  for (int32_t id : removal_) Remove(id);
  removal_.clear();
  minute_.EndWalk();
  mill_.EndWalk();
  second_.EndWalk();
  deadlines_.EndWalk();
}

void NormalTimerPool::RunBeat(Table& table, double t, double elapsed, int32_t unitMs) {
  auto& v = table.entries();
  const size_t n = v.size();
  const float step = static_cast<float>(elapsed);
  table.BeginWalk();
  // Entries removed during the walk are still called when due: the walk covers the
  // registrations as they stood when the check began.
  for (size_t i = 0; i < n && i < v.size(); ++i) {
    detail::BeatEntry& e = v[i];
    int32_t time = 0;
    // Division drops the fraction: 3700 ms left on the second beat reports 3, and 900 ms reports
    // 0. An entry removed during this walk is given 0.
    if (e.hasDeadline && !e.removed) time = CutToInt(e.deadline - t) / unitMs;
    e.data.Call(e.id, time, step);  // `e` may move while the handler runs; Call does not touch it after
  }
  table.EndWalk();
}

// ---- FrameTimerPool ------------------------------------------------------------------------

void FrameTimerPool::Fps(float value) {
  if (value <= 0.0f || value == fps_) return;
  fps_ = value;
  // The budget is one frame's length in whole milliseconds: 60 gives 16 and 30 gives 33.
  timePreFrame_ = static_cast<int32_t>(std::floor(1000.0f / value));
}

std::vector<FixFrameHandle> FrameTimerPool::HandleList() const {
  std::vector<FixFrameHandle> out;
  out.reserve(list_.size());
  for (size_t k = 0; k < list_.size(); ++k) out.push_back(list_[(head_ + k) % list_.size()]);
  return out;
}

// With list_ [a, b, c, d] and head_ 2 the calling order is c, d, a, b. Adding e inserts it at 2
// and moves head_ to 3, so c is still next and e comes last.
void FrameTimerPool::Add(int32_t id, FixFrameHandle handler) {
  // The tail of the ring is just before the head.
  if (head_ == 0) {
    list_.push_back(handler);
  } else {
    list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(head_), handler);
    ++head_;
  }
  if (index_.empty() || index_.back().first < id) {
    index_.emplace_back(id, std::move(handler));
  } else {
    auto it =
        std::lower_bound(index_.begin(), index_.end(), id, [](const auto& p, int32_t key) { return p.first < key; });
    index_.insert(it, {id, std::move(handler)});
  }
}

void FrameTimerPool::RemoveFromList(const FixFrameHandle& handler) {
  const size_t size = list_.size();
  for (size_t k = 0; k < size; ++k) {
    size_t p = (head_ + k) % size;
    if (list_[p] == handler) {
      list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(p));
      // Erasing before the head shifts the head's handler down by one, so head_ follows it. If the
      // last slot was erased while it was the head, head_ wraps to 0, which also covers an emptied
      // list.
      if (p < head_) --head_;
      if (head_ >= list_.size()) head_ = 0;
      return;
    }
  }
}

// Matches by handler equality and takes out one registration per call, so a handler added twice
// needs two calls.
void FrameTimerPool::Remove(const FixFrameHandle& handler) {
  RemoveFromList(handler);
  auto it = std::find_if(index_.begin(), index_.end(), [&](const auto& p) { return p.second == handler; });
  if (it != index_.end()) index_.erase(it);
}

void FrameTimerPool::Remove(int32_t id) {
  auto it =
      std::lower_bound(index_.begin(), index_.end(), id, [](const auto& p, int32_t key) { return p.first < key; });
  if (it == index_.end() || it->first != id) return;
  FixFrameHandle h = it->second;
  Remove(h);
}

void FrameTimerPool::Clear() {
  list_.clear();
  head_ = 0;
  index_.clear();
}

void FrameTimerPool::Check(float deltaTime) {
  const double start = TimerUtils::GetNowTime();
  const size_t n = list_.size();
  for (size_t turn = 0; turn < n && turn < list_.size(); ++turn) {
    // The budget is tested between handlers, so one slow handler can overrun it. Those left over
    // are first in line next frame, because head_ stays where this frame stopped.
    if (!(TimerUtils::GetNowTime() < start + timePreFrame_)) break;
    FixFrameHandle h = list_[head_];  // a copy: the handler may remove itself
    // Advanced before the call, so that an Add or Remove made by the handler adjusts a head_ that
    // already points at the next turn.
    head_ = (head_ + 1) % list_.size();
    if (!h) continue;
    try {
      h(deltaTime);
    } catch (...) {
      // A failing frame handler stays registered and the frame goes on.
    }
  }
}

// ---- TimerMgr ------------------------------------------------------------------------------

TimerMgr* TimerMgr::Current() { return g_instance.get(); }

// An existing component is still returned while the application quits; only the creation of a new
// one is refused.
TimerMgr* TimerMgr::Instance() {
  if (TimerMgr* t = g_instance.get()) return t;
  if (AppLifecycle::IsQuitting()) return nullptr;
  Initilize();
  return g_instance.get();
}

void TimerMgr::Initilize() {
  if (g_instance.get() != nullptr || AppLifecycle::IsQuitting()) return;
  engine::GameObject* go = engine::GameObject::Find(Tag);
  if (go == nullptr) go = engine::GameObject::Create(Tag);
  TimerMgr* mgr = go->GetComponent<TimerMgr>();
  if (mgr == nullptr) mgr = go->AddComponent<TimerMgr>();
  // A component found on an existing object is reset as well, so the service starts with empty
  // pools and beats measured from now.
  mgr->normal_ = NormalTimerPool(TimerUtils::GetNowTime());
  mgr->frame_ = FrameTimerPool();
  mgr->frameCount_ = 0.0f;
  mgr->lastMeasure_ = engine::Time::realtimeSinceStartup();
  engine::Object::DontDestroyOnLoad(go);
  g_instance = mgr;
}

void TimerMgr::Release() {
  if (TimerMgr* t = g_instance.get()) {
    // At once, so that a registration made right after starts a new, empty service.
    engine::Object::DestroyImmediate(t->gameObject());
  }
  g_instance.reset();
}

void TimerMgr::Awake() { lastMeasure_ = engine::Time::realtimeSinceStartup(); }

void TimerMgr::Update() {
  // Comes first because it may change the budget that frame_.Check uses in this same frame.
  MeasureFrameRate();
  frame_.Check(engine::Time::deltaTime());
  // The clock is read again here, so time spent in the frame handlers counts towards the
  // deadlines.
  normal_.Check(TimerUtils::GetNowTime());
}

void TimerMgr::OnDestroy() {
  normal_.Clear();
  frame_.Clear();
}

void TimerMgr::MeasureFrameRate() {
  frameCount_ += 1.0f;
  curTime_ = engine::Time::realtimeSinceStartup();
  // The rate is averaged over a little more than a second of real time, unaffected by wall clock
  // changes, and the divisor cannot be 0. For example, 30 frames in 1.01 s give about 29.7 and a
  // budget of 33 ms.
  if (curTime_ > lastMeasure_ + kMeasureInterval) {
    float rate = frameCount_ / (curTime_ - lastMeasure_);
    if (rate > 0.0f && rate != frame_.Fps()) frame_.Fps(rate);
    frameCount_ = 0.0f;
    lastMeasure_ = curTime_;
  }
}

int32_t TimerMgr::SetDeadLine(double deadline, CompleteHandler complete, EveryHandler every) {
  if (!complete) return -1;
  TimerMgr* mgr = Instance();
  if (mgr == nullptr) return -1;
  int32_t id = TimerUtils::NextId();
  mgr->normal_.AddDeadline(id, deadline, std::move(complete));
  // Sharing the id is what ties the ticks to the deadline: CheckComplete and Remove take both out
  // by that one number.
  if (every) mgr->normal_.AddEvery(Beat::Second, id, std::move(every), 1, &deadline);
  return id;
}

int32_t TimerMgr::SetCountDown(double seconds, CompleteHandler complete, EveryHandler every) {
  // A countdown is stored as an absolute wall clock reading: 2.5 seconds becomes now plus 2500.
  return SetDeadLine(GetNowTime() + seconds * 1000.0, std::move(complete), std::move(every));
}

int32_t TimerMgr::SetCountDownbyStep(double seconds, double step, CompleteHandler complete, EveryHandler every) {
  if (!complete) return -1;
  TimerMgr* mgr = Instance();
  if (mgr == nullptr) return -1;
  double deadline = GetNowTime() + seconds * 1000.0;
  int32_t id = TimerUtils::NextId();
  mgr->normal_.AddDeadline(id, deadline, std::move(complete));
  // The step becomes a period in milliseconds, so 0.5 gives 500. With checks 16 ms apart the
  // handler runs at 512 ms, the first check at or past 500, and counting restarts from 0 there.
  if (every) mgr->normal_.AddEvery(Beat::MillSecond, id, std::move(every), CutToInt(step * 1000.0), &deadline);
  return id;
}

// The period t is in milliseconds, but calls come at most once per check, so a period shorter than
// a frame means once per frame.
int32_t TimerMgr::SetEveryMillSecond(EveryHandler handler, int32_t t) {
  if (!handler) return -1;
  TimerMgr* mgr = Instance();
  if (mgr == nullptr) return -1;
  int32_t id = TimerUtils::NextId();
  mgr->normal_.AddEvery(Beat::MillSecond, id, std::move(handler), t);
  return id;
}

int32_t TimerMgr::SetEverySecond(EveryHandler handler, int32_t t) {
  if (!handler) return -1;
  TimerMgr* mgr = Instance();
  if (mgr == nullptr) return -1;
  int32_t id = TimerUtils::NextId();
  mgr->normal_.AddEvery(Beat::Second, id, std::move(handler), t);
  return id;
}

int32_t TimerMgr::SetEveryMinute(EveryHandler handler, int32_t t) {
  if (!handler) return -1;
  TimerMgr* mgr = Instance();
  if (mgr == nullptr) return -1;
  int32_t id = TimerUtils::NextId();
  mgr->normal_.AddEvery(Beat::Minute, id, std::move(handler), t);
  return id;
}

// An empty handler is accepted and takes up a turn that Check skips; -1 is returned only when
// there is no service.
int32_t TimerMgr::SetFixTimer(FixFrameHandle handler) {
  TimerMgr* mgr = Instance();
  if (mgr == nullptr) return -1;
  int32_t id = TimerUtils::NextId();
  mgr->frame_.Add(id, std::move(handler));
  return id;
}

void TimerMgr::Remove(int32_t id) {
  if (id <= 0) return;
  // Uses Current, not Instance, so removing a timer does not create the service. Ids come from one
  // counter, so both pools can be asked without hitting an unrelated timer.
  TimerMgr* mgr = Current();
  if (mgr == nullptr) return;
  mgr->normal_.Remove(id);
  mgr->frame_.Remove(id);
}

void TimerMgr::RemoveFixTimer(const FixFrameHandle& handler) {
  TimerMgr* mgr = Current();
  if (mgr == nullptr) return;
  mgr->frame_.Remove(handler);
}

}  // namespace KivTimer
