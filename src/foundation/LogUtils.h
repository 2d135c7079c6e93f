#pragma once
// LogUtils: the static facade through which the system and the scripts log. Every call goes to
// the ILog plugged in with Register (start-up plugs in MurLog); before that, and with nothing
// plugged in, every member except Register does nothing.
//
//   KivUtils::LogUtils::Log("loaded", count, "files");   // "loaded  ,  3  ,  files"
//   KivUtils::LogUtils::E("bad record", id);
#include <string>

#include "foundation/ILog.h"

namespace KivUtils {

class LogUtils {
 public:
  // Plugs in the logger (nullptr unplugs it).
  static void Register(ILog* log) { _log = log; }
  static ILog* Plugged() { return _log; }

  static void RegisterLogListener(const LogListener& listener) {
    if (_log != nullptr) _log->RegisterLogListener(listener);
  }
  static void RemoveLogListener(const LogListener& listener) {
    if (_log != nullptr) _log->RemoveLogListener(listener);
  }

  template <class... Ts>
  static void Log(const Ts&... values) {
    if (_log != nullptr) _log->Log(LogValues{LogValue(values)...});
  }
  template <class... Ts>
  static void I(const Ts&... values) {
    Log(values...);
  }
  template <class... Ts>
  static void LogWarnning(const Ts&... values) {
    if (_log != nullptr) _log->LogWarnning(LogValues{LogValue(values)...});
  }
  template <class... Ts>
  static void W(const Ts&... values) {
    LogWarnning(values...);
  }
  template <class... Ts>
  static void LogError(const Ts&... values) {
    if (_log != nullptr) _log->LogError(LogValues{LogValue(values)...});
  }
  template <class... Ts>
  static void E(const Ts&... values) {
    LogError(values...);
  }
  // The value-list forms, for callers (the script facade) that already hold a list.
  static void LogList(const LogValues& values) {
    if (_log != nullptr) _log->Log(values);
  }
  static void LogWarnningList(const LogValues& values) {
    if (_log != nullptr) _log->LogWarnning(values);
  }
  static void LogErrorList(const LogValues& values) {
    if (_log != nullptr) _log->LogError(values);
  }

  // Raises the logger's error when the line cannot be written.
  static void WirteFile(const std::string& absPath, const std::string& context) {
    if (_log != nullptr) _log->WirteFile(absPath, context);
  }
  static void Flush() {
    if (_log != nullptr) _log->Flush();
  }
  // Releases the logger; it stays plugged in.
  static void Release() {
    if (_log != nullptr) _log->Release();
  }

 private:
  static inline ILog* _log = nullptr;
};

}  // namespace KivUtils
