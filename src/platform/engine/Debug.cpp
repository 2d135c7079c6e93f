/*
 * Sends each message to standard error, a bounded history and the registered hooks, all from one
 * state behind one mutex. LogMessage records the entry under the lock, then delivers it at once on
 * the main thread; entries from other threads queue until PumpPending delivers them. Hooks run
 * with the lock released, so they can call back into the log.
 */
#include "platform/engine/Debug.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace engine {
namespace {

struct Handler {
  int32_t id;
  Debug::LogCallback callback;
};

struct LogState {
  std::mutex mutex;  // guards everything below
  std::vector<Handler> handlers;
  int32_t nextId = 1;
  std::deque<LogEntry> recent;
  std::vector<LogEntry> pending;  // logged off the main thread, not yet handed to hooks
  // Whether `pending` may hold something: set under the lock with each entry, so a frame with
  // nothing logged off the main thread does not take the lock.
  std::atomic<bool> anyPending{false};
  bool echo = true;
  // Until SetMainThread is called, the thread that first touches the log counts as the main one.
  std::thread::id mainThread = std::this_thread::get_id();
};

LogState& State() {
  static LogState* state = new LogState();  // never destroyed: logging may happen during exit
  return *state;
}

constexpr size_t kRecentMax = 4096;

void Deliver(const LogEntry& entry) {
  // Hooks are called from a copy, so one that adds or removes hooks does not disturb this loop. A
  // hook removed during delivery can still receive the current message.
  std::vector<Handler> handlers;
  {
    std::lock_guard lock(State().mutex);
    handlers = State().handlers;
  }
  for (auto& h : handlers) {
    try {
      h.callback(entry.message, entry.stackTrace, entry.type);
    } catch (...) {
      // A hook that throws must not take the logger down with it.
    }
  }
}

}  // namespace

const char* LogTypeName(LogType type) {
  switch (type) {
    case LogType::Error: return "Error";
    case LogType::Assert: return "Assert";
    case LogType::Warning: return "Warning";
    case LogType::Log: return "Log";
    case LogType::Exception: return "Exception";
  }
  // Reached only when the value is outside the enum, such as one cast from an integer.
  return "Log";
}

void Debug::Log(std::string_view m) { LogMessage(LogType::Log, m); }
void Debug::LogWarning(std::string_view m) { LogMessage(LogType::Warning, m); }
void Debug::LogError(std::string_view m) { LogMessage(LogType::Error, m); }
void Debug::LogAssertion(std::string_view m) { LogMessage(LogType::Assert, m); }
void Debug::LogException(const std::exception& e) { LogMessage(LogType::Exception, e.what()); }
void Debug::LogException(std::string_view m) { LogMessage(LogType::Exception, m); }

void Debug::LogMessage(LogType type, std::string_view message, std::string_view stackTrace) {
  LogEntry entry{std::string(message), std::string(stackTrace), type};
  bool main;
  {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.echo) {
      // The explicit length is needed because a string_view need not end in a null character.
      std::fprintf(stderr, "[%s] %.*s\n", LogTypeName(type), static_cast<int>(message.size()), message.data());
    }
    s.recent.push_back(entry);
    // Each call adds one entry, so dropping one is enough to hold the bound: the 4097th message
    // pushes out the oldest.
    if (s.recent.size() > kRecentMax) s.recent.pop_front();
    main = std::this_thread::get_id() == s.mainThread;
    if (!main) {
      s.pending.push_back(entry);
      s.anyPending.store(true, std::memory_order_release);
    }
  }
  // Must stay outside the locked block: the mutex is not recursive, and Deliver locks it again.
  if (main) Deliver(entry);
}

int32_t Debug::AddLogHandler(LogCallback callback) {
  std::lock_guard lock(State().mutex);
  // Ids count up from 1 and are not handed out again after removal, so removing an old id leaves
  // newer hooks alone.
  int32_t id = State().nextId++;
  State().handlers.push_back({id, std::move(callback)});
  return id;
}

void Debug::RemoveLogHandler(int32_t id) {
  std::lock_guard lock(State().mutex);
  auto& hs = State().handlers;
  std::erase_if(hs, [id](const Handler& h) { return h.id == id; });
}

void Debug::ClearLogHandlers() {
  std::lock_guard lock(State().mutex);
  State().handlers.clear();
}

void Debug::SetConsoleEcho(bool on) {
  std::lock_guard lock(State().mutex);
  State().echo = on;
}

bool Debug::ConsoleEcho() {
  std::lock_guard lock(State().mutex);
  return State().echo;
}

void Debug::SetMainThread() {
  std::lock_guard lock(State().mutex);
  State().mainThread = std::this_thread::get_id();
}

bool Debug::IsMainThread() {
  std::lock_guard lock(State().mutex);
  return std::this_thread::get_id() == State().mainThread;
}

void Debug::PumpPending() {
  if (!State().anyPending.load(std::memory_order_acquire)) return;
  std::vector<LogEntry> pending;
  {
    std::lock_guard lock(State().mutex);
    // Cleared under the same lock that guards the queue. A message logged after this block sets
    // the flag again and is picked up by the next pump.
    State().anyPending.store(false, std::memory_order_relaxed);
    if (State().pending.empty()) return;
    // Swapping empties the shared queue in one step and keeps the order of logging; delivery then
    // works on the local list without the lock.
    pending.swap(State().pending);
  }
  for (auto& e : pending) Deliver(e);
}

std::vector<LogEntry> Debug::Recent() {
  std::lock_guard lock(State().mutex);
  return {State().recent.begin(), State().recent.end()};
}

void Debug::ClearRecent() {
  std::lock_guard lock(State().mutex);
  State().recent.clear();
}

bool Debug::RecentContains(std::string_view fragment, LogType type) {
  std::lock_guard lock(State().mutex);
  for (auto& e : State().recent) {
    // The type must match exactly, so an Exception does not count as an Error. An empty fragment
    // matches any message of the type.
    if (e.type == type && e.message.find(fragment) != std::string::npos) return true;
  }
  return false;
}

}  // namespace engine
