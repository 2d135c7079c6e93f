#pragma once
// An operation that finishes later (a bundle load, a web request, a scene load). A task can
// `co_await` it; the task resumes in the frame after the operation completes. Completion may
// be signalled from any thread.
#include <atomic>
#include <cstdint>
#include <memory>

namespace engine {

class AsyncOperation {
 public:
  AsyncOperation() = default;
  AsyncOperation(const AsyncOperation&) = delete;
  AsyncOperation& operator=(const AsyncOperation&) = delete;
  virtual ~AsyncOperation() = default;

  bool isDone() const { return done_.load(std::memory_order_acquire); }
  float progress() const { return progress_.load(std::memory_order_relaxed); }
  int32_t priority() const { return priority_; }
  void priority(int32_t value) { priority_ = value; }
  bool allowSceneActivation() const { return allowSceneActivation_; }
  void allowSceneActivation(bool value) { allowSceneActivation_ = value; }

  // Internal: the frame in which it completed (-1 while running).
  int64_t completedFrame() const { return completedFrame_.load(std::memory_order_acquire); }

 protected:
  // For the code that runs the operation.
  void SetProgress(float value) { progress_.store(value, std::memory_order_relaxed); }
  // Marks the operation done (progress 1). Later calls do nothing.
  void Complete();

 private:
  std::atomic<bool> done_{false};
  std::atomic<float> progress_{0.0f};
  std::atomic<int64_t> completedFrame_{-1};
  int32_t priority_ = 0;
  bool allowSceneActivation_ = true;
};

// An operation whose completion the caller triggers; useful for simple producers and tests.
class ManualAsyncOperation : public AsyncOperation {
 public:
  using AsyncOperation::Complete;
  using AsyncOperation::SetProgress;
};

}  // namespace engine
