#include "core/KivEvent.h"

#include <iterator>
#include <random>

#include "core/AppLifecycle.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"

namespace KivEvent {

namespace {

// The one queue of all maps. It is made once and never replaced or freed, so threads that
// dispatch late in the process still find it.
struct EventQueue {
  std::mutex lock;
  std::vector<KivEventTrigger::Trigger> pending;  // guarded by `lock`
  // Main thread only: the entries a pass has taken out of `pending` and not yet delivered.
  std::vector<KivEventTrigger::Trigger> batch;
  size_t batchPos = 0;
  uint64_t releases = 0;  // main thread only: bumped by Release to end a running pass
};

EventQueue& Queue() {
  static EventQueue* queue = new EventQueue();
  return *queue;
}

// Main thread only.
engine::Handle<KivEventTrigger> g_trigger;

// Puts the undelivered rest of the batch back in front of whatever was queued meanwhile.
void ReturnBatch(EventQueue& q) {
  if (q.batchPos < q.batch.size()) {
    std::lock_guard lock(q.lock);
    q.pending.insert(q.pending.begin(),
                     std::make_move_iterator(q.batch.begin() + static_cast<std::ptrdiff_t>(q.batchPos)),
                     std::make_move_iterator(q.batch.end()));
  }
  q.batch.clear();
  q.batchPos = 0;
}

}  // namespace

// ---- TriggerEventHandler -------------------------------------------------------------------

TriggerEventHandler::TriggerEventHandler(TriggerCallable callable) {
  if (callable) list_ = std::make_shared<const std::vector<TriggerCallable>>(1, std::move(callable));
}

TriggerEventHandler TriggerEventHandler::Combine(const TriggerEventHandler& other) const {
  if (other.empty()) return *this;
  if (empty()) return other;
  auto list = std::make_shared<std::vector<TriggerCallable>>();
  list->reserve(list_->size() + other.list_->size());
  list->insert(list->end(), list_->begin(), list_->end());
  list->insert(list->end(), other.list_->begin(), other.list_->end());
  return TriggerEventHandler(std::shared_ptr<const std::vector<TriggerCallable>>(std::move(list)));
}

TriggerEventHandler TriggerEventHandler::Remove(const TriggerEventHandler& other) const {
  if (empty() || other.empty() || other.size() > size()) return *this;
  const auto& a = *list_;
  const auto& b = *other.list_;
  for (size_t start = a.size() - b.size() + 1; start-- > 0;) {
    bool match = true;
    for (size_t k = 0; k < b.size() && match; ++k) match = a[start + k].SameAs(b[k]);
    if (!match) continue;
    if (a.size() == b.size()) return TriggerEventHandler();
    auto list = std::make_shared<std::vector<TriggerCallable>>();
    list->reserve(a.size() - b.size());
    list->insert(list->end(), a.begin(), a.begin() + static_cast<std::ptrdiff_t>(start));
    list->insert(list->end(), a.begin() + static_cast<std::ptrdiff_t>(start + b.size()), a.end());
    return TriggerEventHandler(std::shared_ptr<const std::vector<TriggerCallable>>(std::move(list)));
  }
  return *this;
}

bool operator==(const TriggerEventHandler& a, const TriggerEventHandler& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!a[i].SameAs(b[i])) return false;
  }
  return true;
}

// ---- TriggerEvent --------------------------------------------------------------------------

void TriggerEvent::AddListener(const std::string& eventName, const TriggerEventHandler& handler) {
  auto it = _delegate.find(eventName);
  if (it == _delegate.end()) {
    _delegate.emplace(eventName, Listeners{handler, std::make_shared<const std::string>(eventName)});
    return;
  }
  TriggerEventHandler& current = it->second.handler;
  if (!current.empty() && !handler.empty()) {
    // A callable with an equal target and the same method counts as registered already.
    TriggerCallable added = handler.last();
    for (size_t i = 0; i < current.size(); ++i) {
      if (current[i].Equivalent(added)) return;
    }
  }
  current = current.Combine(handler);
}

void TriggerEvent::RemoveListener(const std::string& eventName, const TriggerEventHandler& handler) {
  auto it = _delegate.find(eventName);
  if (it == _delegate.end()) return;
  it->second.handler = it->second.handler.Remove(handler);
}

void TriggerEvent::Remove(const std::string& eventName) { _delegate.erase(eventName); }

void TriggerEvent::Dispatch(const std::string& eventName, EventDataPtr args) {
  auto it = _delegate.find(eventName);
  if (it == _delegate.end() || it->second.handler.empty()) return;
  KivEventTrigger::TriggerDelegate(it->second.handler, TriggerEventArgs(it->second.name, std::move(args)));
}

TriggerEventHandler TriggerEvent::Get(const std::string& eventName) const {
  auto it = _delegate.find(eventName);
  return it == _delegate.end() ? TriggerEventHandler() : it->second.handler;
}

const std::string& TriggerEventArgs::NoName() {
  static const std::string empty;
  return empty;
}

// ---- argument array pools ------------------------------------------------------------------

namespace detail {
namespace {

// Arrays and blocks beyond these stay with the allocator.
constexpr size_t kMaxPooled = size_t{1} << 17;
constexpr size_t kMaxPooledCapacity = 16;  // longer arrays are not kept
constexpr size_t kBlockBytes = 64;         // every pooled block has this size

struct ArgsPools {
  std::vector<EventData*> arrays;
  std::vector<void*> blocks;
  ArgsPools();
  ~ArgsPools();
};

// The pools of this thread: alive between the thread's first use and its end. Arrays given
// back before or after that (static destructors, say) go straight to the allocator.
enum class PoolState : uint8_t { Unborn, Alive, Gone };
thread_local PoolState t_state = PoolState::Unborn;

ArgsPools::ArgsPools() { t_state = PoolState::Alive; }

ArgsPools::~ArgsPools() {
  t_state = PoolState::Gone;
  for (EventData* d : arrays) delete d;
  for (void* b : blocks) ::operator delete(b);
}

ArgsPools* Pools() {
  if (t_state == PoolState::Gone) return nullptr;
  thread_local ArgsPools pools;
  return &pools;
}

}  // namespace

EventData* TakeArgs() {
  if (ArgsPools* p = Pools(); p != nullptr && !p->arrays.empty()) {
    EventData* d = p->arrays.back();
    p->arrays.pop_back();
    return d;
  }
  return new EventData();
}

void GiveBackArgs(EventData* data) noexcept {
  if (data == nullptr) return;
  data->clear();  // before the pool is touched: a value's destructor may dispatch again
  ArgsPools* p = t_state == PoolState::Gone ? nullptr : Pools();
  if (p == nullptr || data->capacity() > kMaxPooledCapacity || p->arrays.size() >= kMaxPooled) {
    delete data;
    return;
  }
  try {
    p->arrays.push_back(data);
  } catch (...) {
    delete data;
  }
}

void* TakeArgsBlock(size_t bytes) {
  if (bytes > kBlockBytes) return ::operator new(bytes);
  if (ArgsPools* p = Pools(); p != nullptr && !p->blocks.empty()) {
    void* b = p->blocks.back();
    p->blocks.pop_back();
    return b;
  }
  return ::operator new(kBlockBytes);
}

void GiveBackArgsBlock(void* block, size_t bytes) noexcept {
  if (bytes > kBlockBytes) {
    ::operator delete(block);
    return;
  }
  ArgsPools* p = t_state == PoolState::Gone ? nullptr : Pools();
  if (p == nullptr || p->blocks.size() >= kMaxPooled) {
    ::operator delete(block);
    return;
  }
  try {
    p->blocks.push_back(block);
  } catch (...) {
    ::operator delete(block);
  }
}

}  // namespace detail

// ---- BaseObject, BaseWidget ----------------------------------------------------------------

int32_t BaseObject::UniqueID() {
  if (_uniqueId == 0) _uniqueId = EventUtils::UniqueID();
  return _uniqueId;
}

void BaseWidget::DestroyWidget() { engine::Object::Destroy(this); }

void BaseWidget::DestroyGameObject() { engine::Object::Destroy(gameObject()); }

void BaseWidget::Dispatch(const std::string& eventName, EventDataPtr args) {
  _trigger.Dispatch(eventName, MakeArgs(WidgetID(), std::move(args)));
}

// ---- KivEventListener ----------------------------------------------------------------------

std::unique_ptr<KivEventListener> KivEventListener::_Instance;

KivEventListener* KivEventListener::Instance() {
  if (!_Instance) Initilize();
  return _Instance.get();
}

void KivEventListener::Initilize() {
  if (!_Instance) _Instance = std::make_unique<KivEventListener>();
}

void KivEventListener::AddListener(const std::string& eventName, const TriggerEventHandler& handler) {
  Instance()->_mEvent.AddListener(eventName, handler);
}
void KivEventListener::RemoveListener(const std::string& eventName, const TriggerEventHandler& handler) {
  Instance()->_mEvent.RemoveListener(eventName, handler);
}
void KivEventListener::Dispatch(const std::string& eventName, EventDataPtr args) {
  Instance()->_mEvent.Dispatch(eventName, std::move(args));
}
void KivEventListener::Remove(const std::string& eventName) { Instance()->_mEvent.Remove(eventName); }

// ---- KivEventTrigger -----------------------------------------------------------------------

double KivEventTrigger::GetTime() { return engine::Clock::Instance().Now() * 1000.0; }

KivEventTrigger* KivEventTrigger::Current() { return g_trigger.get(); }

KivEventTrigger* KivEventTrigger::Instance() {
  if (KivEventTrigger* t = g_trigger.get()) return t;
  if (AppLifecycle::IsQuitting()) return nullptr;
  Initilize();
  return g_trigger.get();
}

void KivEventTrigger::Initilize() {
  if (g_trigger.get() != nullptr || AppLifecycle::IsQuitting()) return;
  engine::GameObject* go = engine::GameObject::Find(Tag);
  if (go == nullptr) go = engine::GameObject::Create(Tag);
  KivEventTrigger* t = go->GetComponent<KivEventTrigger>();
  if (t == nullptr) t = go->AddComponent<KivEventTrigger>();
  engine::Object::DontDestroyOnLoad(go);
  t->init();
  g_trigger = t;
}

void KivEventTrigger::init() {
  _mlastMillSecond = GetTime();
  _mNowMillSecond = _mlastMillSecond;
}

void KivEventTrigger::Release() {
  KivEventTrigger* t = g_trigger.get();
  g_trigger.reset();
  // The queue is emptied even when the component is already gone (its object was destroyed
  // with a scene, say), so no delivery outlives a release.
  EventQueue& q = Queue();
  {
    std::lock_guard lock(q.lock);
    q.pending.clear();
  }
  q.batch.clear();
  q.batchPos = 0;
  ++q.releases;
  // At once, so that the next dispatch finds no "_KivEvent" and starts a new one.
  if (t != nullptr) engine::Object::DestroyImmediate(t->gameObject());
}

void KivEventTrigger::TriggerDelegate(const TriggerEventHandler& handler, TriggerEventArgs args) {
  // Once quit has begun nothing would deliver it: the event is dropped.
  if (engine::Debug::IsMainThread() && AppLifecycle::IsQuitting()) return;
  if (engine::Debug::IsMainThread() && g_trigger.get() == nullptr) Initilize();
  EventQueue& q = Queue();
  std::lock_guard lock(q.lock);
  q.pending.push_back(Trigger{handler, std::move(args)});
}

size_t KivEventTrigger::PendingCount() {
  EventQueue& q = Queue();
  // Entries a running pass has taken out count too; only the main thread can see them.
  size_t taken = engine::Debug::IsMainThread() ? q.batch.size() - q.batchPos : 0;
  std::lock_guard lock(q.lock);
  return q.pending.size() + taken;
}

void KivEventTrigger::Update() {
  _mNowMillSecond = GetTime();
  if (_mNowMillSecond - _mlastMillSecond < PreInterval) return;

  EventQueue& q = Queue();
  size_t budget;
  {
    std::lock_guard lock(q.lock);
    budget = q.pending.size() + kMaxExtraPerPass;
  }
  const uint64_t releases = q.releases;
  size_t delivered = 0;
  bool emptied = false;
  for (;;) {
    if (q.batchPos == q.batch.size()) {
      q.batch.clear();
      q.batchPos = 0;
      std::lock_guard lock(q.lock);
      if (q.pending.empty()) {
        emptied = true;
        break;
      }
      // Take everything queued so far in one go; the emptied batch buffer becomes the queue.
      std::swap(q.batch, q.pending);
    }
    if (delivered == budget) {
      ReturnBatch(q);
      break;
    }
    Trigger entry = std::move(q.batch[q.batchPos++]);
    ++delivered;
    try {
      entry.Handler(entry.Args);
    } catch (...) {
      // The failed entry is gone; the rest stay queued and the next frame starts with them
      // at once, since the last delivery time did not move. The engine logs the exception.
      if (q.releases == releases) ReturnBatch(q);
      throw;
    }
    if (q.releases != releases) return;  // a handler released the trigger
  }
  // A pass that stopped at its bound is not complete, so the next frame goes on at once.
  if (emptied) _mlastMillSecond = _mNowMillSecond;
}

// ---- EventUtils ----------------------------------------------------------------------------

int32_t EventUtils::UniqueID() {
  // The first four characters of a random GUID's text are the lower-case hexadecimal digits of
  // its first two random bytes; read as UTF-8 bytes, little-endian.
  thread_local std::mt19937 rng{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  uint32_t bits = rng() & 0xffffu;
  uint32_t id = 0;
  for (int i = 0; i < 4; ++i) {
    uint32_t nibble = (bits >> (12 - 4 * i)) & 0xfu;
    id |= static_cast<uint32_t>(static_cast<unsigned char>(kHex[nibble])) << (8 * i);
  }
  return static_cast<int32_t>(id);
}

}  // namespace KivEvent
