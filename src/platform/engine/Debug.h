#pragma once
// The engine's console log. Messages go to standard error (when echo is on) and to every
// registered hook. Hooks run on the main thread: a message logged on another thread is held
// and handed to the hooks when the main thread next pumps the log (once per frame).
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Same order and values as the system's log levels.
enum class LogType : int32_t { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

const char* LogTypeName(LogType type);

struct LogEntry {
  std::string message;
  std::string stackTrace;
  LogType type = LogType::Log;
};

class Debug {
 public:
  using LogCallback = std::function<void(const std::string& message, const std::string& stackTrace, LogType type)>;

  static void Log(std::string_view message);
  static void LogWarning(std::string_view message);
  static void LogError(std::string_view message);
  static void LogAssertion(std::string_view message);
  static void LogException(const std::exception& e);
  static void LogException(std::string_view message);
  static void LogMessage(LogType type, std::string_view message, std::string_view stackTrace = {});

  // Hooks that receive every message on the main thread (the engine's "log message received").
  static int32_t AddLogHandler(LogCallback callback);
  static void RemoveLogHandler(int32_t id);
  static void ClearLogHandlers();

  // Whether messages are echoed to standard error (on by default).
  static void SetConsoleEcho(bool on);
  static bool ConsoleEcho();

  // The thread that counts as the main thread; the player sets it when it starts.
  static void SetMainThread();
  static bool IsMainThread();

  // Hands messages logged on other threads to the hooks. The player calls this every frame.
  static void PumpPending();

  // The most recent messages (at most 4096 are kept), for tests and developer tools.
  static std::vector<LogEntry> Recent();
  static void ClearRecent();
  static bool RecentContains(std::string_view fragment, LogType type);
};

}  // namespace engine
