/*
 * Hands actions from other threads to the main thread: QueueOnMainThread stores them and Update
 * runs them. RunAsync goes the other way and starts detached threads. One loom is current at a
 * time, and once it is released or disabled Initialize makes no other, so queued actions are
 * dropped. Where locks nest, currentLock is taken before a queue's lock.
 */
#include "launcher/MurLoom.h"

#include <chrono>
#include <thread>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace KivLauncher::Version {

namespace {

// Guards _current and initialized, which any queuing thread reads and the main thread writes.
std::mutex& currentLock() {
  // A function-local static is built on first use, so it is ready even during static
  // initialization.
  static std::mutex m;
  return m;
}

// Catches per action, so one that throws does not stop those after it.
void RunGuarded(const MurLoom::Action& action) {
  try {
    if (action) action();
  } catch (const std::exception& e) {
    engine::Debug::LogException(e);
  } catch (...) {
    engine::Debug::LogException(std::string_view("MurLoom action failed"));
  }
}

}  // namespace

MurLoom::MurLoom() {
  std::lock_guard<std::mutex> l(currentLock());
  _current = this;
  initialized = true;
}

MurLoom* MurLoom::Current() {
  Initialize();
  std::lock_guard<std::mutex> l(currentLock());
  return _current;
}

void MurLoom::Initialize() {
  {
    std::lock_guard<std::mutex> l(currentLock());
    if (initialized) return;
  }
  // Objects can only be made on the main thread.
  if (!engine::Debug::IsMainThread()) return;
  // The lock is released by now because the constructor takes it again, and std::mutex is not
  // recursive.
  engine::GameObject::Create("_MurLoom")->AddComponent<MurLoom>();
}

void MurLoom::QueueOnMainThread(Action action, float time) {
  Initialize();
  std::lock_guard<std::mutex> l(currentLock());
  MurLoom* loom = _current;  // alive while it is current: clearing it needs this lock
  if (!loom) return;         // released: the action is dropped
  if (time != 0.0f) {
    std::lock_guard<std::mutex> dl(loom->delayedLock_);
    // Queued at time 10 with a delay of 2.5, the action runs in the first Update at 12.5 or later.
    loom->_delayed.push_back(DelayedQueueItem{engine::Time::timeAsDouble() + time, std::move(action)});
  } else {
    std::lock_guard<std::mutex> al(loom->actionsLock_);
    loom->_actions.push_back(std::move(action));
  }
}

void MurLoom::RunAsync(Action action) {
  // Taking a slot is one atomic step, so no more than maxThreads ever run.
  for (;;) {
    // With all slots taken the caller blocks here, trying again about every millisecond.
    int n = numThreads_.load();
    if (n < maxThreads && numThreads_.compare_exchange_weak(n, n + 1)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::thread([a = std::move(action)] {
    try {
      if (a) a();
    } catch (...) {
    }
    numThreads_.fetch_sub(1);
  }).detach();
}

void MurLoom::Release() {
  MurLoom* loom;
  {
    std::lock_guard<std::mutex> l(currentLock());
    loom = _current;
    _current = nullptr;  // from now on queued actions are dropped
  }
  if (!loom) return;
  {
    std::lock_guard<std::mutex> al(loom->actionsLock_);
    loom->_actions.clear();
  }
  {
    std::lock_guard<std::mutex> dl(loom->delayedLock_);
    loom->_delayed.clear();
  }
  if (loom->gameObject()) engine::Object::Destroy(loom->gameObject());
}

void MurLoom::ResetForTests() {
  std::lock_guard<std::mutex> l(currentLock());
  _current = nullptr;
  initialized = false;
}

void MurLoom::OnDisable() {
  std::lock_guard<std::mutex> l(currentLock());
  // A loom that a newer one has replaced must not clear the newer one.
  if (_current == this) _current = nullptr;
}

void MurLoom::Update() {
  {
    std::lock_guard<std::mutex> l(actionsLock_);
    _currentActions.clear();
    // Actions run from the swapped-out list with no lock held, so they can queue more; undelayed
    // ones then wait for the next Update.
    _currentActions.swap(_actions);
  }
  for (const auto& a : _currentActions) RunGuarded(a);
  _currentActions.clear();

  const double now = engine::Time::timeAsDouble();
  {
    std::lock_guard<std::mutex> l(delayedLock_);
    _currentDelayed.clear();
    // Splits the list in one pass and keeps its order: with due times 1, 5, 2 and now 3, the items
    // 1 and 2 run and 5 moves to the front.
    auto keep = _delayed.begin();
    for (auto it = _delayed.begin(); it != _delayed.end(); ++it) {
      if (it->time <= now) {
        _currentDelayed.push_back(std::move(*it));
      } else {
        if (keep != it) *keep = std::move(*it);
        ++keep;
      }
    }
    _delayed.erase(keep, _delayed.end());
  }
  for (const auto& d : _currentDelayed) RunGuarded(d.action);
  _currentDelayed.clear();
}

}  // namespace KivLauncher::Version
