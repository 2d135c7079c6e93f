#include "platform/engine/NativeMessages.h"

#include <any>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"

namespace engine {
namespace {

struct Queue {
  std::mutex mutex;
  std::vector<std::function<void()>> calls;
  // Whether `calls` may hold something: set under the lock with each post, so a frame with
  // nothing posted does not take the lock.
  std::atomic<bool> any{false};
};

Queue& Q() {
  static Queue q;
  return q;
}

void Deliver(const std::string& objectName, const std::string& methodName, const std::string& text) {
  GameObject* target = GameObject::Find(objectName);
  if (target == nullptr) {
    Debug::LogWarning("native message " + methodName + ": no object named \"" + objectName + "\"");
    return;
  }
  target->SendMessage(methodName, std::any(text), SendMessageOptions::RequireReceiver);
}

}  // namespace

void NativeMessages::Send(std::string objectName, std::string methodName, std::string text) {
  Post([o = std::move(objectName), m = std::move(methodName), t = std::move(text)] { Deliver(o, m, t); });
}

void NativeMessages::Post(std::function<void()> call) {
  if (!call) return;
  std::lock_guard lock(Q().mutex);
  Q().calls.push_back(std::move(call));
  Q().any.store(true, std::memory_order_release);
}

void NativeMessages::Pump() {
  if (!Q().any.load(std::memory_order_acquire)) return;
  std::vector<std::function<void()>> due;
  {
    std::lock_guard lock(Q().mutex);
    due.swap(Q().calls);
    Q().any.store(false, std::memory_order_relaxed);
  }
  // Calls queued while these run wait for the next frame.
  for (auto& call : due) CallHook([&] { call(); });
}

size_t NativeMessages::pending() {
  std::lock_guard lock(Q().mutex);
  return Q().calls.size();
}

void NativeMessages::Clear() {
  std::vector<std::function<void()>> dropped;
  {
    std::lock_guard lock(Q().mutex);
    dropped.swap(Q().calls);
  }
}

}  // namespace engine
