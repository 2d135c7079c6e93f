#pragma once
// Named events with argument arrays, delivered later on the main thread.
//
// A listener registers a handler for an event name on an event map (TriggerEvent). Dispatching
// a name does not call the handlers at once: it queues the handlers registered at that moment,
// with the arguments, on one process-wide queue. The component on "_KivEvent" empties the queue
// on the main thread, in queue order across all maps, in at most one pass per frame and only
// once at least 10 ms have passed since the start of its last complete pass. A pass also
// delivers what handlers dispatch while it runs, up to 10,000 events beyond those queued when
// it began; the rest wait for the next frame, so a handler that keeps dispatching cannot hold
// the frame.
//
// Any thread may dispatch on a map the main thread is not changing at that moment; the queue
// is the only state shared between threads and is guarded by its lock. Handlers are always
// called with the lock released, so a handler may dispatch again.
#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Delegate.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

namespace KivEvent {

// An argument array: boxed values. Values dispatched by the system keep their own types
// (int32_t, float, int16_t, std::string, callables, byte buffers); values from scripts arrive
// as the binding layer converts them (numbers as double).
using EventData = std::vector<std::any>;
using EventDataPtr = std::shared_ptr<EventData>;
// The callable without arguments that some events carry.
using Action = std::function<void()>;

namespace detail {
// Argument arrays and their shared-pointer blocks are recycled per thread, so that dispatching
// with arguments allocates nothing once the pools hold as many as were ever alive at once (up
// to a bound). An array given back is emptied first: its values end then, not later.
EventData* TakeArgs();
void GiveBackArgs(EventData* data) noexcept;
void* TakeArgsBlock(size_t bytes);
void GiveBackArgsBlock(void* block, size_t bytes) noexcept;

struct ArgsDeleter {
  void operator()(EventData* data) const noexcept { GiveBackArgs(data); }
};

template <class T>
struct ArgsBlockAllocator {
  using value_type = T;
  ArgsBlockAllocator() = default;
  template <class U>
  ArgsBlockAllocator(const ArgsBlockAllocator<U>&) noexcept {}  // NOLINT: rebinding
  T* allocate(size_t n) { return static_cast<T*>(TakeArgsBlock(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { GiveBackArgsBlock(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const ArgsBlockAllocator<U>&) const noexcept {
    return true;
  }
};
}  // namespace detail

// Builds an argument array from values: MakeArgs(int32_t{0}, std::string()).
template <class... T>
EventDataPtr MakeArgs(T&&... values) {
  EventDataPtr data(detail::TakeArgs(), detail::ArgsDeleter{}, detail::ArgsBlockAllocator<EventData>{});
  data->reserve(sizeof...(T));
  (data->emplace_back(std::forward<T>(values)), ...);
  return data;
}

class TriggerEventArgs {
 public:
  TriggerEventArgs() = default;
  TriggerEventArgs(std::string eventName, EventDataPtr data)
      : _eventName(std::make_shared<const std::string>(std::move(eventName))), _data(std::move(data)) {}
  // The name shared with the map that dispatches it: an event copies no text.
  TriggerEventArgs(std::shared_ptr<const std::string> eventName, EventDataPtr data)
      : _eventName(std::move(eventName)), _data(std::move(data)) {}

  const std::string& EventName() const { return _eventName ? *_eventName : NoName(); }
  // The array exactly as the dispatcher passed it (the same array, not a copy); may be null.
  const EventDataPtr& Data() const { return _data; }
  int32_t Length() const { return _data ? static_cast<int32_t>(_data->size()) : 0; }

  // The element at a zero-based index; an empty value when there is no array or the index is
  // outside it.
  std::any GetData(int32_t index) const {
    if (!_data || index < 0 || index >= Length()) return {};
    return (*_data)[static_cast<size_t>(index)];
  }
  // The element taken as a T; nothing when there is no array, the index is outside it or the
  // element is empty. An element of another type throws std::bad_any_cast.
  template <class T>
  std::optional<T> GetData(int32_t index) const {
    if (!_data || index < 0 || index >= Length()) return std::nullopt;
    const std::any& v = (*_data)[static_cast<size_t>(index)];
    if (!v.has_value()) return std::nullopt;
    return std::any_cast<T>(v);
  }
  // The last element that is a T, or T's default when none is (or there is no array).
  template <class T>
  T GetData() const {
    if (_data) {
      for (auto it = _data->rbegin(); it != _data->rend(); ++it) {
        if (const T* p = std::any_cast<T>(&*it)) return *p;
      }
    }
    return T{};
  }

  std::shared_ptr<const std::string> _eventName;
  EventDataPtr _data;

 private:
  static const std::string& NoName();
};

// One callable of a handler value.
using TriggerCallable = kiv::Delegate<void(const TriggerEventArgs&)>;

// A handler value: one or more callables, called in the order in which they were combined.
// Values are immutable; combining or removing makes a new value, so a value queued with an
// event is never changed by later registrations.
class TriggerEventHandler {
 public:
  TriggerEventHandler() = default;
  TriggerEventHandler(std::nullptr_t) {}          // NOLINT
  TriggerEventHandler(TriggerCallable callable);  // NOLINT: a single callable is a handler
  template <class F>
    requires(std::is_invocable_v<F&, const TriggerEventArgs&> &&
             !std::is_same_v<std::remove_cvref_t<F>, TriggerEventHandler> &&
             !std::is_same_v<std::remove_cvref_t<F>, TriggerCallable> &&
             !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t>)
  TriggerEventHandler(F&& f)  // NOLINT
      : TriggerEventHandler(TriggerCallable(std::forward<F>(f))) {}

  bool empty() const { return !list_ || list_->empty(); }
  explicit operator bool() const { return !empty(); }
  size_t size() const { return list_ ? list_->size() : 0; }
  const TriggerCallable& operator[](size_t i) const { return (*list_)[i]; }
  // The last callable (the one whose target and method name the value); null when empty.
  TriggerCallable last() const { return empty() ? TriggerCallable() : list_->back(); }

  // This value with `other`'s callables appended.
  TriggerEventHandler Combine(const TriggerEventHandler& other) const;
  // This value without the last occurrence of `other`'s callables (matched by target identity
  // and method); unchanged when they do not occur.
  TriggerEventHandler Remove(const TriggerEventHandler& other) const;

  // Calls every callable in order; an exception stops the rest.
  void operator()(const TriggerEventArgs& args) const {
    if (!list_) return;
    for (const auto& c : *list_) c(args);
  }

  // The same callables in the same order.
  friend bool operator==(const TriggerEventHandler& a, const TriggerEventHandler& b);

 private:
  explicit TriggerEventHandler(std::shared_ptr<const std::vector<TriggerCallable>> list) : list_(std::move(list)) {}
  std::shared_ptr<const std::vector<TriggerCallable>> list_;
};

// An event map: event name (exact, case-sensitive) to handler value.
class TriggerEvent {
 public:
  void AddListener(const std::string& eventName, const TriggerEventHandler& handler);
  void RemoveListener(const std::string& eventName, const TriggerEventHandler& handler);
  void Remove(const std::string& eventName);
  void Dispatch(const std::string& eventName, EventDataPtr args = nullptr);

  // The handler value registered for a name; empty when none.
  TriggerEventHandler Get(const std::string& eventName) const;
  bool Has(const std::string& eventName) const { return !Get(eventName).empty(); }

  // One name's handlers, with the name that their events share.
  struct Listeners {
    TriggerEventHandler handler;
    std::shared_ptr<const std::string> name;
  };
  std::unordered_map<std::string, Listeners> _delegate;
};

class IObject {
 public:
  virtual ~IObject() = default;
  virtual int32_t UniqueID() = 0;
};

class IEvent {
 public:
  virtual ~IEvent() = default;
  virtual TriggerEvent& Trigger() = 0;
  virtual void AddListener(const std::string& eventName, const TriggerEventHandler& handler) = 0;
  virtual void RemoveListener(const std::string& eventName, const TriggerEventHandler& handler) = 0;
  virtual void Remove(const std::string& eventName) = 0;
  virtual void Dispatch(const std::string& eventName, EventDataPtr args = nullptr) = 0;
};

class IWidget {
 public:
  virtual ~IWidget() = default;
  virtual int32_t WidgetID() = 0;
  virtual void DestroyWidget() = 0;
  virtual void DestroyGameObject() = 0;
};

// A plain object with its own event map and a lazily taken id.
class BaseObject : public IObject, public IEvent {
 public:
  ~BaseObject() override = default;

  int32_t UniqueID() override;
  TriggerEvent& Trigger() override { return _event; }
  void AddListener(const std::string& eventName, const TriggerEventHandler& handler) override {
    _event.AddListener(eventName, handler);
  }
  void RemoveListener(const std::string& eventName, const TriggerEventHandler& handler) override {
    _event.RemoveListener(eventName, handler);
  }
  void Remove(const std::string& eventName) override { _event.Remove(eventName); }
  void Dispatch(const std::string& eventName, EventDataPtr args = nullptr) override {
    _event.Dispatch(eventName, std::move(args));
  }

 protected:
  BaseObject() = default;

  int32_t _uniqueId = 0;
  TriggerEvent _event;
};

// A component with its own event map; its dispatches carry its id.
class BaseWidget : public engine::Behaviour, public IWidget, public IEvent {
 public:
  ~BaseWidget() override = default;

  // The engine's instance id of the component.
  int32_t WidgetID() override { return GetInstanceID(); }
  void DestroyWidget() override;
  void DestroyGameObject() override;

  TriggerEvent& Trigger() override { return _trigger; }
  void AddListener(const std::string& eventName, const TriggerEventHandler& handler) override {
    _trigger.AddListener(eventName, handler);
  }
  void RemoveListener(const std::string& eventName, const TriggerEventHandler& handler) override {
    _trigger.RemoveListener(eventName, handler);
  }
  void Remove(const std::string& eventName) override { _trigger.Remove(eventName); }
  // Dispatches the two elements (widget id as int32_t, the caller's whole array as one
  // EventDataPtr element).
  void Dispatch(const std::string& eventName, EventDataPtr args = nullptr) override;

 protected:
  BaseWidget() = default;
  BaseWidget(const BaseWidget& other) : engine::Behaviour(other) {}  // a copy starts with no listeners

  TriggerEvent _trigger;
};

// A general-purpose global bus.
class KivEventListener {
 public:
  static KivEventListener* Instance();
  static void Initilize();

  TriggerEvent& Trigger() { return _mEvent; }
  static void AddListener(const std::string& eventName, const TriggerEventHandler& handler);
  static void RemoveListener(const std::string& eventName, const TriggerEventHandler& handler);
  static void Dispatch(const std::string& eventName, EventDataPtr args = nullptr);
  static void Remove(const std::string& eventName);

  TriggerEvent _mEvent;

 private:
  static std::unique_ptr<KivEventListener> _Instance;
};

// The component on "_KivEvent" that delivers the queue.
class KivEventTrigger : public engine::Behaviour {
 public:
  static constexpr const char* Tag = "_KivEvent";
  // The least time in milliseconds between two deliveries.
  static constexpr double PreInterval = 10.0;
  // How many events a pass delivers beyond those queued when it began.
  static constexpr size_t kMaxExtraPerPass = 10000;

  // One pending delivery: the handler value as it was at dispatch time, and the arguments.
  struct Trigger {
    TriggerEventHandler Handler;
    TriggerEventArgs Args;
  };

  // The live component, created when missing (or when the previous one was destroyed); null
  // once quit has begun and the component is gone, when main-thread dispatches are dropped.
  // Main thread only.
  static KivEventTrigger* Instance();
  static void Initilize();
  // Drops the pending deliveries without calling them and destroys the object (when there is one).
  static void Release();
  // The live component or null; never creates one.
  static KivEventTrigger* Current();

  // Queues one delivery; any thread. On the main thread it also creates the component when
  // missing; other threads only queue (deliveries wait until the main thread has one).
  static void TriggerDelegate(const TriggerEventHandler& handler, TriggerEventArgs args);
  // Pending deliveries (any thread).
  static size_t PendingCount();

  void Update() override;

  // Milliseconds of the never-backwards clock (time since start-up).
  static double GetTime();
  double lastMillSecond() const { return _mlastMillSecond; }
  double nowMillSecond() const { return _mNowMillSecond; }

 private:
  void init();

  double _mlastMillSecond = 0;
  double _mNowMillSecond = 0;
};

struct EventUtils {
  // A new id on each read: the first four characters of a random GUID's lower-case text read
  // as a little-endian 32-bit integer (65,536 distinct values, so ids may repeat).
  static int32_t UniqueID();
};

// The loading-screen event names.
struct LoadingCmd {
  static constexpr const char* Loading_Progress = "Loading_onProgress";
  static constexpr const char* Loading_Tips = "Loading_onTips";
  static constexpr const char* Loading_Warning = "Loading_onWarning";
  static constexpr const char* Loading_Close = "Loading_onClose";
};

}  // namespace KivEvent
