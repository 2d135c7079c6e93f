#pragma once
// Internal to the engine library: the scheduler that resumes per-frame tasks.
#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/engine/Task.h"

namespace engine::detail {

enum class WaitKind : uint8_t { None, NextFrame, EndOfFrame, Seconds, Realtime, Until, While, Async };

// One started task. Records are pooled and never freed while the process runs, so a
// Coroutine can check its record's id safely at any time.
struct TaskRecord {
  Task::Handle root;
  std::coroutine_handle<> leaf;  // the innermost frame, the one to resume
  Behaviour* host = nullptr;
  TaskRecord* prev = nullptr;  // in the host's list
  TaskRecord* next = nullptr;
  TaskRecord* nextFree = nullptr;
  uint64_t id = 0;  // 0 while the record is free
  WaitKind wait = WaitKind::None;
  bool running = false;
  bool stopRequested = false;
  double wakeAt = 0.0;
  std::function<bool()> predicate;
  AsyncOperation* op = nullptr;
};

class TaskScheduler {
 public:
  static TaskScheduler& Get();

  Coroutine Start(Behaviour* host, Task task);
  void Stop(TaskRecord* rec, uint64_t id);
  void StopAll(Behaviour* host);
  int32_t CountFor(const Behaviour* host) const;

  // Called by the awaiters.
  void Wait(TaskRecord* rec, std::coroutine_handle<> leaf, WaitKind kind);

  // Frame stages: tasks waiting for the next frame (and timed, predicate and operation waits),
  // and tasks waiting for the end of the frame.
  void RunFrameWaits();
  void RunEndOfFrame();

  int32_t runningCount() const { return running_; }
  void Reset();

 private:
  struct Entry {
    TaskRecord* rec;
    uint64_t id;
  };
  TaskRecord* Allocate();
  void Resume(TaskRecord* rec);
  void Release(TaskRecord* rec);
  bool Ready(TaskRecord* rec);

  std::deque<TaskRecord> storage_;
  TaskRecord* free_ = nullptr;
  uint64_t nextId_ = 1;
  int32_t running_ = 0;
  std::vector<Entry> next_, nextBatch_;
  std::vector<Entry> poll_, pollBatch_;
  std::vector<Entry> end_, endBatch_;
};

}  // namespace engine::detail
