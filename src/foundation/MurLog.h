#pragma once
// MurLog: the system's one logger. Created once by Initialize with the app configuration's
// level and upload settings, it
// - prints Log, warning and error messages to the engine's console, gated by the level;
// - appends time-stamped lines to files under the log folder (WirteFile, not gated);
// - hooks the engine's console log: errors and exceptions go to the error capture
//   (MurLogThread) and every message goes to the registered listeners;
// - on Android, iPhone and the Windows desktop player only, runs the upload thread, queues the
//   pending-error cache file at start and writes what is still pending to it at quit.
//
// Everything here runs on the main thread; only the capture's pending list is shared with the
// upload thread, under its own lock.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ILog.h"

namespace KivUtils {

// A local log writer hook; its operations do nothing.
class MurLogLocal {
 public:
  static void writeLog(const std::string& /*msg*/) {}
  static void writeLogClean() {}
};

class MurLog : public ILog {
 public:
  class LogLevel {
   public:
    static constexpr int32_t Error = 0;
    static constexpr int32_t Assert = 1;
    static constexpr int32_t Warning = 2;
    static constexpr int32_t Log = 3;
    static constexpr int32_t Exception = 4;
  };

  struct LogSetting {
    bool isdevelop = false;
    std::string clientlog_url;
    std::string clientVersion = "1";
    std::string resVersion = "1";
  };

  // The separator of the values of one message.
  static constexpr const char* kSeparator = "  ,  ";
  static constexpr int32_t kDevelopInterval = 5000;
  static constexpr int32_t kReleaseInterval = 600000;

  // Once per process; later calls do nothing.
  static void Initialize(const std::string& url, const std::string& appTag, const std::string& version, bool isDevelop,
                         int32_t logLevel, const std::string& logFile);
  // The logger, or nullptr before Initialize.
  static ILog* GetLogPlugin();
  static MurLog* Instance() { return _instance.get(); }
  // The app tag and version that later uploads send; nothing without an upload thread.
  static void ReSetInfo(const std::string& appTag, const std::string& version);

  // The log folder that WirteFile writes under. Start-up points it at the app's log path; until
  // then it is the persistent data folder.
  static void SetLogPathProvider(std::function<std::string()> provider);
  static std::string LogPath();

  // Back to the state before Initialize: the upload thread is stopped without saving, the
  // console hook removed and the logger destroyed. For tests and tools that start over within
  // one process.
  static void Reset();

  // The message text of a value list: the values' texts joined by "  ,  ".
  static std::string Obj2String(const LogValues& values);
  // The console hook: captures errors and exceptions, then calls the listeners in order.
  void LogCallback(const std::string& condition, const std::string& stackTrace, engine::LogType type);
  bool _CanOutPut(int32_t lv) const { return _LogLevel >= lv; }
  void _UpLoadLogs(const std::vector<std::string>& logs);

  void RegisterLogListener(const LogListener& listener) override;
  void RemoveLogListener(const LogListener& listener) override;
  void Log(const LogValues& values) override;
  void LogWarnning(const LogValues& values) override;
  void LogError(const LogValues& values) override;
  // `absPath` is relative to the log folder, or rooted; either way it must name a file inside
  // the log folder once symbolic links are resolved. Throws std::invalid_argument for a name
  // that leaves the folder, and std::runtime_error when the file cannot be opened or written.
  void WirteFile(const std::string& absPath, const std::string& context) override;
  void Flush() override {}
  // Writes the pending errors to the cache file, then ends the upload thread.
  void Release() override;

  bool isDevelop() const { return _isDevelop; }
  int32_t logLevel() const { return _LogLevel; }
  const std::string& logFile() const { return _logFile; }
  size_t listenerCount() const { return handler.size(); }

  ~MurLog() override;

 private:
  MurLog() = default;
  void _UpLoadCache();
  void _SaveToCache();

  static std::unique_ptr<MurLog> _instance;
  std::vector<LogListener> handler;
  bool _isDevelop = false;
  int32_t _LogLevel = 0;
  std::string _logFile;
  int32_t hookId_ = 0;
};

}  // namespace KivUtils
