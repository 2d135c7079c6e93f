#pragma once
// Runs actions on the main thread: actions queued from any thread run in the queue's next
// frame, delayed actions in the first frame whose game time has reached their due time. The
// queue lives on the object "_MurLoom", made on first use; it is not kept across scene loads.
// Each list has its own lock, held only to move items, never while an action runs, so an
// action may queue further actions.
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/engine/Behaviour.h"

namespace KivLauncher::Version {

class MurLoom : public engine::Behaviour {
 public:
  using Action = std::function<void()>;

  struct DelayedQueueItem {
    double time;  // game time in seconds at which the action is due
    Action action;
  };

  static constexpr int maxThreads = 8;

  // The queue's component (made on first use), or nullptr once released.
  static MurLoom* Current();
  static void Initialize();
  static void QueueOnMainThread(Action action) { QueueOnMainThread(std::move(action), 0.0f); }
  // With a non-zero `time`, the action runs once `time` more seconds of game time have passed.
  static void QueueOnMainThread(Action action, float time);
  // Runs the action on a worker thread, at most maxThreads at once (the caller waits for a
  // free slot). Its errors are swallowed.
  static void RunAsync(Action action);
  static int numThreads() { return numThreads_.load(); }
  // Destroys the queue's object; actions still waiting are dropped with it.
  static void Release();
  // Forgets the queue entirely (between tests): the next Current() makes a new one.
  static void ResetForTests();

  MurLoom();
  void Update() override;
  void OnDisable() override;

 private:
  static inline MurLoom* _current = nullptr;
  static inline bool initialized = false;
  static inline std::atomic<int> numThreads_{0};

  int _count = 0;
  std::mutex actionsLock_;
  std::vector<Action> _actions;
  std::mutex delayedLock_;
  std::vector<DelayedQueueItem> _delayed;
  std::vector<DelayedQueueItem> _currentDelayed;
  std::vector<Action> _currentActions;
};

}  // namespace KivLauncher::Version
