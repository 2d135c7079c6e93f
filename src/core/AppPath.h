#pragma once
// The resolved working folders, filled once by AppSetting from the core configuration; each is
// "" until then. They keep their values after AppSetting is released.
#include <string>

class AppPath {
 public:
  static inline std::string RootPath;
  static inline std::string ScriptPath;
  static inline std::string LogPath;
  static inline std::string UserCfgPath;
  static inline std::string ClientTrace;
  static inline std::string ResPath;
  static inline std::string ConfigPath;
  static inline std::string MapNavConfigPath;
  static inline std::string MapAreaConfigPath;

  // Back to "" (tests and tools).
  static void Clear() {
    RootPath = ScriptPath = LogPath = UserCfgPath = ClientTrace = ResPath = ConfigPath = MapNavConfigPath =
        MapAreaConfigPath = std::string();
  }
};
