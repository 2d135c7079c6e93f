#pragma once
// Per-frame tasks as C++20 coroutines. A function returning engine::Task is a task; start it on
// a component with Behaviour::StartCoroutine. Inside, wait with
//   co_await NextFrame{};            // the next frame, after Update
//   co_await EndOfFrame{};           // the end of this frame, after rendering and GUI
//   co_await Seconds{1.5f};          // game time (scaled by Time::timeScale)
//   co_await SecondsRealtime{1.5f};  // unscaled real time
//   co_await WaitUntil{[&] { return ready; }};   // checked once per frame, after Update
//   co_await WaitWhile{[&] { return busy; }};
//   co_await operation;              // an AsyncOperation (reference or shared_ptr)
//   co_await OtherTask();            // a nested task; its exception reaches the awaiting task
// An exception that escapes a task is logged as an exception and ends that task.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/engine/AsyncOperation.h"

namespace engine {

class Behaviour;

namespace detail {
struct TaskRecord;
class TaskScheduler;
void* AllocateTaskFrame(std::size_t size);
void FreeTaskFrame(void* p, std::size_t size) noexcept;

template <class A>
struct IsSharedOperation : std::false_type {};
template <class Op>
struct IsSharedOperation<std::shared_ptr<Op>> : std::is_base_of<AsyncOperation, Op> {};
template <class A>
concept PlainAwaitable =
    !std::is_base_of_v<AsyncOperation, std::remove_cvref_t<A>> && !IsSharedOperation<std::remove_cvref_t<A>>::value;
}  // namespace detail

// A running task, as StartCoroutine returns it. Empty when nothing started.
class Coroutine {
 public:
  Coroutine() = default;
  // Whether the task is still running.
  bool running() const;
  uint64_t id() const { return id_; }
  explicit operator bool() const { return rec_ != nullptr; }
  friend bool operator==(const Coroutine& a, const Coroutine& b) { return a.id_ == b.id_; }

 private:
  friend class Behaviour;
  friend class detail::TaskScheduler;
  Coroutine(detail::TaskRecord* rec, uint64_t id) : rec_(rec), id_(id) {}
  detail::TaskRecord* rec_ = nullptr;
  uint64_t id_ = 0;
};

struct AsyncAwaiter;

class [[nodiscard]] Task {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    detail::TaskRecord* rec = nullptr;     // the started task this frame belongs to
    std::coroutine_handle<> continuation;  // the awaiting task, for nested tasks
    std::exception_ptr error;

    Task get_return_object() noexcept { return Task(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    // Coroutine frames come from a pool, so starting and ending tasks does not touch the heap
    // once the pool is warm.
    static void* operator new(std::size_t size) { return detail::AllocateTaskFrame(size); }
    static void operator delete(void* p, std::size_t size) noexcept { detail::FreeTaskFrame(p, size); }

    AsyncAwaiter await_transform(AsyncOperation& op) noexcept;
    template <class Op>
      requires std::is_base_of_v<AsyncOperation, Op> AsyncAwaiter await_transform(const std::shared_ptr<Op>& op)
    noexcept;
    template <detail::PlainAwaitable A>
    A&& await_transform(A&& awaitable) const noexcept {
      return std::forward<A>(awaitable);
    }
  };

  Task() = default;
  Task(Task&& other) noexcept : h_(std::exchange(other.h_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      if (h_) h_.destroy();
      h_ = std::exchange(other.h_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() {
    if (h_) h_.destroy();
  }

  bool valid() const { return static_cast<bool>(h_); }

  // Awaiting a task from another task runs it at once, inside the awaiting task.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept;
  void await_resume() const {
    if (h_ && h_.promise().error) std::rethrow_exception(h_.promise().error);
  }

  // Internal: hands the coroutine over to the scheduler.
  Handle release() noexcept { return std::exchange(h_, {}); }

 private:
  explicit Task(Handle h) : h_(h) {}
  Handle h_;
};

// Waits: each suspends the task and tells the scheduler when to resume it.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

struct Seconds {
  float seconds = 0.0f;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

struct SecondsRealtime {
  float seconds = 0.0f;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

struct WaitUntil {
  std::function<bool()> predicate;
  bool await_ready() const { return !predicate || predicate(); }
  void await_suspend(Task::Handle h) noexcept;
  void await_resume() const noexcept {}
};

struct WaitWhile {
  std::function<bool()> predicate;
  bool await_ready() const { return !predicate || !predicate(); }
  void await_suspend(Task::Handle h) noexcept;
  void await_resume() const noexcept {}
};

struct AsyncAwaiter {
  AsyncOperation* op = nullptr;
  std::shared_ptr<AsyncOperation> keep;  // keeps a shared operation alive while waited on
  bool await_ready() const noexcept { return op == nullptr || op->isDone(); }
  void await_suspend(Task::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

inline AsyncAwaiter Task::promise_type::await_transform(AsyncOperation& op) noexcept { return {&op, nullptr}; }

template <class Op>
  requires std::is_base_of_v<AsyncOperation, Op> AsyncAwaiter
  Task::promise_type::await_transform(const std::shared_ptr<Op>& op)
noexcept { return {op.get(), std::static_pointer_cast<AsyncOperation>(op)}; }

}  // namespace engine
