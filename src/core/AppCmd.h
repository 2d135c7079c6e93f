#pragma once
// App event names on the app event bus (AppEventDispatcher). The localised labels listen to
// App_LanguageChange, which only scripts send; the others are names the scripts may use among
// themselves.
#include <string>

class AppCmd {
 public:
  static constexpr const char* App_LoginSceneLoadComplete = "App_LoginSceneLoadComplete";
  static constexpr const char* App_GameLeveLoadingComplete = "App_GameLeveLoadingComplete";
  static constexpr const char* App_onCreateMainPlayer = "App_onCreateMainPlayer";
  static constexpr const char* App_onCreateMainPlayerComplete = "App_onCreateMainPlayerComplete";
  static constexpr const char* App_LanguageChange = "App_LanguageChange";
  static constexpr const char* Lua_Protocol = "Lua_Protocol";
  static constexpr const char* App_LinkAction = "App_LinkAction";
  static constexpr const char* Role_Mount = "Role_Mount";
  static constexpr const char* Role_DisMount = "Role_DisMount";
  static constexpr const char* SelectTarget = "SelectTarget";

  // Values that scripts may read and change.
  static inline std::string App_Loading_Progress = "Loading_Progress";
  static inline std::string Loading_Close = "Loading_Close";
  static inline std::string LoginUI_Close = "LoginUI_Close";
};
