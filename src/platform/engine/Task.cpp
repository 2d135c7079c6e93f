/*
 * Runs coroutine tasks for behaviours, one step at a time. Start gives a task a record, links it
 * to its host and runs it to its first wait; each awaiter stores its condition in the record and
 * queues it through Wait. RunFrameWaits and RunEndOfFrame resume the tasks that are due, and
 * Resume releases the record once the root task is done or a stop was asked for. Records are
 * reused, so queues and Coroutine handles pair a record with its id and ignore it when the ids
 * differ. A per-thread pool keeps freed frame blocks for reuse.
 */
#include "platform/engine/Task.h"

#include <new>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/TaskScheduler.h"
#include "platform/engine/World.h"

namespace engine {
namespace detail {

// ---------------------------------------------------------------- frame pool
namespace {
constexpr std::size_t kFrameGrain = 64;
constexpr std::size_t kFrameClasses = 32;  // pooled up to 2 KiB

// Lives inside the freed block itself, so the free lists need no memory of their own.
struct FreeBlock {
  FreeBlock* next;
};

struct FramePool {
  FreeBlock* heads[kFrameClasses + 1] = {};
  ~FramePool() {
    for (auto*& head : heads) {
      while (head != nullptr) {
        FreeBlock* next = head->next;
        ::operator delete(head);
        head = next;
      }
    }
  }
};

FramePool& Pool() {
  thread_local FramePool pool;
  return pool;
}
}  // namespace

void* AllocateTaskFrame(std::size_t size) {
  // Rounds up to 64-byte classes: 100 bytes give class 2, a 128-byte block; 2048 give class 32,
  // the last pooled one; 2049 give 33 and go straight to operator new.
  std::size_t cls = (size + kFrameGrain - 1) / kFrameGrain;
  if (cls > kFrameClasses) return ::operator new(size);
  FreeBlock*& head = Pool().heads[cls];
  if (head != nullptr) {
    FreeBlock* block = head;
    head = block->next;
    return block;
  }
  return ::operator new(cls* kFrameGrain);
}

// The size must be the one given to AllocateTaskFrame, since it alone decides which list the block
// joins. The block goes to the pool of the freeing thread.
void FreeTaskFrame(void* p, std::size_t size) noexcept {
  if (p == nullptr) return;
  std::size_t cls = (size + kFrameGrain - 1) / kFrameGrain;
  if (cls > kFrameClasses) {
    ::operator delete(p);
    return;
  }
  auto* block = static_cast<FreeBlock*>(p);
  FreeBlock*& head = Pool().heads[cls];
  block->next = head;
  head = block;
}

// ---------------------------------------------------------------- scheduler

TaskScheduler& TaskScheduler::Get() {
  static TaskScheduler* scheduler = new TaskScheduler();  // records must outlive every Coroutine
  return *scheduler;
}

TaskRecord* TaskScheduler::Allocate() {
  if (free_ != nullptr) {
    TaskRecord* rec = free_;
    free_ = rec->nextFree;
    rec->nextFree = nullptr;
    return rec;
  }
  // Records are held by raw pointer in queues, handles and host lists, so storage_ must not move
  // its elements when it grows.
  storage_.emplace_back();
  return &storage_.back();
}

Coroutine TaskScheduler::Start(Behaviour* host, Task task) {
  Task::Handle h = task.release();
  if (!h) return {};
  TaskRecord* rec = Allocate();
  rec->root = h;
  rec->leaf = h;
  rec->host = host;
  rec->id = nextId_++;
  rec->wait = WaitKind::None;
  rec->stopRequested = false;
  rec->prev = nullptr;
  rec->next = host->tasks_;
  if (host->tasks_ != nullptr) host->tasks_->prev = rec;
  host->tasks_ = rec;
  h.promise().rec = rec;
  ++running_;
  // Copied first because Resume may finish the task and release the record, which zeroes its id;
  // the handle returned then reports not running.
  uint64_t id = rec->id;
  Resume(rec);
  return Coroutine(rec, id);
}

void TaskScheduler::Release(TaskRecord* rec) {
  Task::Handle root = rec->root;
  rec->root = {};
  rec->leaf = {};
  if (rec->host != nullptr) {
    if (rec->prev != nullptr)
      rec->prev->next = rec->next;
    else
      rec->host->tasks_ = rec->next;
    if (rec->next != nullptr) rec->next->prev = rec->prev;
  }
  rec->host = nullptr;
  rec->prev = rec->next = nullptr;
  // Makes handles and queue entries for this run stale; they are not searched for, just skipped at
  // the id check.
  rec->id = 0;
  rec->wait = WaitKind::None;
  rec->op = nullptr;
  rec->stopRequested = false;
  // Moved to a local so that the captured objects are destroyed after the record is back in order.
  std::function<bool()> predicate = std::move(rec->predicate);
  rec->predicate = nullptr;
  rec->nextFree = free_;
  free_ = rec;
  --running_;
  // Destroying the frames runs the destructors of the task's locals; do it last, once the
  // record is consistent again.
  if (root) root.destroy();
}

void TaskScheduler::Resume(TaskRecord* rec) {
  // While this is set, Stop and StopAll only leave a request, since a coroutine's frame must not
  // be destroyed while it runs; the request is honoured below, once the step has suspended.
  rec->running = true;
  rec->wait = WaitKind::None;
  rec->leaf.resume();
  rec->running = false;
  if (rec->root.done()) {
    // Taken out before Release destroys the promise that holds it.
    std::exception_ptr error = rec->root.promise().error;
    Release(rec);
    if (error) {
      try {
        std::rethrow_exception(error);
      } catch (...) {
        LogHookException();
      }
    }
  } else if (rec->stopRequested) {
    Release(rec);
  }
}

void TaskScheduler::Stop(TaskRecord* rec, uint64_t id) {
  if (rec == nullptr || id == 0 || rec->id != id) return;
  if (rec->running) {
    rec->stopRequested = true;
  } else {
    Release(rec);
  }
}

void TaskScheduler::StopAll(Behaviour* host) {
  TaskRecord* rec = host->tasks_;
  while (rec != nullptr) {
    // Read before Release, which clears the record's links.
    TaskRecord* next = rec->next;
    if (rec->running) {
      rec->stopRequested = true;
    } else {
      Release(rec);
    }
    rec = next;
  }
}

int32_t TaskScheduler::CountFor(const Behaviour* host) const {
  int32_t n = 0;
  for (TaskRecord* rec = host->tasks_; rec != nullptr; rec = rec->next) {
    if (!rec->stopRequested) ++n;
  }
  return n;
}

void TaskScheduler::Wait(TaskRecord* rec, std::coroutine_handle<> leaf, WaitKind kind) {
  // The innermost suspended coroutine is the one to resume, not the root.
  rec->leaf = leaf;
  rec->wait = kind;
  switch (kind) {
    case WaitKind::NextFrame: next_.push_back({rec, rec->id}); break;
    case WaitKind::EndOfFrame: end_.push_back({rec, rec->id}); break;
    default: poll_.push_back({rec, rec->id}); break;
  }
}

bool TaskScheduler::Ready(TaskRecord* rec) {
  switch (rec->wait) {
    // The small margin keeps rounding in the sums of times from costing an extra frame.
    case WaitKind::Seconds: return Times().time + 1e-9 >= rec->wakeAt;
    case WaitKind::Realtime: return Clock::Instance().Now() + 1e-9 >= rec->wakeAt;
    case WaitKind::Until:
    case WaitKind::While: {
      bool value = true;
      try {
        value = rec->predicate ? rec->predicate() : true;
      } catch (...) {
        // A predicate that throws ends its task like an exception inside the task.
        LogHookException();
        rec->stopRequested = true;
        return true;
      }
      return rec->wait == WaitKind::Until ? value : !value;
    }
    case WaitKind::Async:
      // Waits for a frame after the completing one: an operation completed in frame 10 resumes its
      // task in frame 11 at the earliest.
      return rec->op == nullptr || (rec->op->isDone() && rec->op->completedFrame() < FrameCounter());
    default: return true;
  }
}

void TaskScheduler::RunFrameWaits() {
  if (!next_.empty()) {
    // Swapping first sends a task that waits again to the emptied next_, so it runs at the next
    // call and the loop does not walk a vector that grows.
    nextBatch_.swap(next_);
    for (const Entry& e : nextBatch_) {
      if (e.rec->id == e.id && e.rec->wait == WaitKind::NextFrame) Resume(e.rec);
    }
    nextBatch_.clear();
  }
  // Polled after the next-frame tasks, so a timed or conditional wait they have just begun is
  // already checked in this call.
  if (!poll_.empty()) {
    pollBatch_.swap(poll_);
    for (const Entry& e : pollBatch_) {
      TaskRecord* rec = e.rec;
      if (rec->id != e.id || rec->wait == WaitKind::None) continue;
      if (!Ready(rec)) {
        poll_.push_back(e);
        continue;
      }
      if (rec->stopRequested) {
        Release(rec);
        continue;
      }
      // Frees what the finished wait held before the task goes on to its next one.
      rec->predicate = nullptr;
      rec->op = nullptr;
      Resume(rec);
    }
    pollBatch_.clear();
  }
}

void TaskScheduler::RunEndOfFrame() {
  if (end_.empty()) return;
  endBatch_.swap(end_);
  for (const Entry& e : endBatch_) {
    if (e.rec->id == e.id && e.rec->wait == WaitKind::EndOfFrame) Resume(e.rec);
  }
  endBatch_.clear();
}

void TaskScheduler::Reset() {
  for (TaskRecord& rec : storage_) {
    if (rec.id != 0 && !rec.running) Release(&rec);
  }
  next_.clear();
  nextBatch_.clear();
  poll_.clear();
  pollBatch_.clear();
  end_.clear();
  endBatch_.clear();
}

}  // namespace detail

// ---------------------------------------------------------------- awaiters

namespace {
inline void WaitOn(Task::Handle h, detail::WaitKind kind) {
  detail::TaskRecord* rec = h.promise().rec;
  if (rec != nullptr) detail::TaskScheduler::Get().Wait(rec, h, kind);
}
}  // namespace

std::coroutine_handle<> Task::FinalAwaiter::await_suspend(Handle h) noexcept {
  promise_type& p = h.promise();
  if (p.continuation) {
    // The parent goes on from its co_await at once, without a trip through the scheduler, and is
    // the leaf again.
    if (p.rec != nullptr) p.rec->leaf = p.continuation;
    return p.continuation;
  }
  // A root task has no parent: control goes back to Resume, which finds it done and releases it.
  return std::noop_coroutine();
}

std::coroutine_handle<> Task::await_suspend(Handle parent) noexcept {
  promise_type& child = h_.promise();
  // Handing the record down lets a wait at any depth suspend the whole chain.
  child.rec = parent.promise().rec;
  child.continuation = parent;
  if (child.rec != nullptr) child.rec->leaf = h_;
  return h_;
}

void NextFrame::await_suspend(Task::Handle h) const noexcept { WaitOn(h, detail::WaitKind::NextFrame); }
void EndOfFrame::await_suspend(Task::Handle h) const noexcept { WaitOn(h, detail::WaitKind::EndOfFrame); }

void Seconds::await_suspend(Task::Handle h) const noexcept {
  if (auto* rec = h.promise().rec) rec->wakeAt = detail::Times().time + static_cast<double>(seconds);
  WaitOn(h, detail::WaitKind::Seconds);
}

void SecondsRealtime::await_suspend(Task::Handle h) const noexcept {
  if (auto* rec = h.promise().rec) rec->wakeAt = Clock::Instance().Now() + static_cast<double>(seconds);
  WaitOn(h, detail::WaitKind::Realtime);
}

void WaitUntil::await_suspend(Task::Handle h) noexcept {
  if (auto* rec = h.promise().rec) rec->predicate = std::move(predicate);
  WaitOn(h, detail::WaitKind::Until);
}

void WaitWhile::await_suspend(Task::Handle h) noexcept {
  if (auto* rec = h.promise().rec) rec->predicate = std::move(predicate);
  WaitOn(h, detail::WaitKind::While);
}

void AsyncAwaiter::await_suspend(Task::Handle h) const noexcept {
  if (auto* rec = h.promise().rec) rec->op = op;
  WaitOn(h, detail::WaitKind::Async);
}

void AsyncOperation::Complete() {
  if (done_.load(std::memory_order_acquire)) return;
  progress_.store(1.0f, std::memory_order_relaxed);
  // Stored before done_, so a thread that reads done_ as true with acquire order also sees the
  // frame number that Ready compares.
  completedFrame_.store(detail::FrameCounter(), std::memory_order_release);
  done_.store(true, std::memory_order_release);
}

// ---------------------------------------------------------------- coroutine handles

bool Coroutine::running() const { return rec_ != nullptr && id_ != 0 && rec_->id == id_ && !rec_->stopRequested; }

Coroutine Behaviour::StartCoroutine(Task task) {
  // A destroyed behaviour or an empty task is refused silently, an inactive object with a logged
  // error; both give an empty handle.
  if (destroyed() || !task.valid()) return {};
  GameObject* go = gameObject();
  if (go == nullptr || !go->activeInHierarchy()) {
    Debug::LogError("Coroutine couldn't be started because the game object '" + (go ? go->name() : name()) +
                    "' is inactive!");
    return {};
  }
  return detail::TaskScheduler::Get().Start(this, std::move(task));
}

void Behaviour::StopCoroutine(Coroutine coroutine) {
  // A handle from another behaviour is ignored here; a stale id is caught in Stop.
  if (coroutine.rec_ == nullptr || coroutine.rec_->host != this) return;
  detail::TaskScheduler::Get().Stop(coroutine.rec_, coroutine.id_);
}

void Behaviour::StopAllCoroutines() { detail::TaskScheduler::Get().StopAll(this); }

int32_t Behaviour::runningCoroutines() const { return detail::TaskScheduler::Get().CountFor(this); }

}  // namespace engine
